// A logged request as a command for bash, dash, mksh and zsh that sends it again with curl, the token taken from
// $ACCESS_TOKEN. Pasted into a terminal, run from a script or fed to a shell, it runs the same and nothing of its
// values.
#pragma once

#include "api/RequestRecord.h"

#include <QString>
#include <string>

// `value` as one word for the shell: between single quotes, each "'" written as '\''. Nothing inside is expanded,
// by an interactive shell's history expansion neither. A pasted word passes a terminal and a line editor first, so
// it holds no byte they act on: each run of control bytes (C0 other than LF, DEL, C1) is made by the shell as it
// runs, spliced in as "$(printf '\177')", and a long word is broken into lines of about 1000 bytes by a backslash
// and a line break between two quoted parts, which the shell takes out.
std::string ShellQuote(std::string_view value);

// A value for curl's -F syntax: between double quotes, with '"' and '\' escaped by a backslash, so that ';' and ','
// stay part of it.
std::string FormQuote(std::string_view value);

// Bodies and URLs larger than this go to curl on standard input instead of in an argument (Linux caps one at
// 128 KiB), and so does a body with more runs of control bytes than kMostControlRuns (dash fails on a word or
// here-document with some thousand command substitutions).
constexpr size_t kLargestBodyArgument = size_t{32} * 1024;
constexpr size_t kLargestUrlArgument = kLargestBodyArgument;
constexpr size_t kMostControlRuns = 64;
// The longest URL curl 7.88 reads from a line of its config file (it refuses a line of more than 100 KiB).
constexpr size_t kLongestConfigUrl = size_t{100} * 1024 - 16;
// libcurl 7.88 sends no request head of a request without body longer than twice its upload buffer, which the curl
// program leaves at 64 KiB: a GET whose URL, with the rest of its head, exceeds 128 KiB never goes out whole.
constexpr size_t kLongestCurlGetUrl = size_t{128} * 1024 - 512;

// The command: a note (":" lines) on how to get a token, then curl with the record's method, URL (the token from
// "${ACCESS_TOKEN:?…}", which stops the command before anything is sent while the variable is unset), the headers
// the tool set and its body: --data-binary for a JSON POST, -F 'media=@"PATH";filename="…";type=…' for an upload
// with the file name exactly as its part header held it. A large body, or a long URL of a GET, goes to curl on
// standard input from printf commands. Ends in a line break.
std::string CurlCommand(const RequestRecord& record);
