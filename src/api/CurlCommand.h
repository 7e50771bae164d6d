// A logged request as a command for bash and POSIX sh that sends it again with curl, the token taken from
// $ACCESS_TOKEN.
#pragma once

#include "api/RequestRecord.h"

#include <QString>
#include <string>

// `value` as one word for the shell: between single quotes, each "'" written as '\''. Nothing inside is expanded,
// by an interactive shell's history expansion neither.
std::string ShellQuote(std::string_view value);

// A value for curl's -F syntax: between double quotes, with '"' and '\' escaped by a backslash, so that ';' and ','
// stay part of it.
std::string FormQuote(std::string_view value);

// Bodies larger than this go through a here-document instead of an argument (Linux caps one at 128 KiB).
constexpr size_t kLargestBodyArgument = size_t{32} * 1024;

// The command: a comment on how to get a token, then curl with the record's method, URL (the token from
// "${ACCESS_TOKEN:?…}", which stops the command before anything is sent while the variable is unset), the headers
// the tool set and its body: --data-binary for a JSON POST, -F 'media=@"PATH";filename="…";type=…' for an upload
// with the file name exactly as its part header held it. Ends in a line break.
std::string CurlCommand(const RequestRecord& record);
