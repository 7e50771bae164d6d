// The table that turns a failed libcurl transfer into the failure the user is shown.
#pragma once

#include "api/Endpoint.h"
#include "api/ExchangeError.h"
#include "api/ReplyFraming.h"

#include <QString>
#include <curl/curl.h>
#include <string>

// What the transport's own callbacks saw go wrong in a transfer, besides libcurl's result.
struct TransferFaults {
    bool cancelled = false;                 // the monitor asked to stop
    bool replyTooLarge = false;             // the body grew past kMaxReplyBytes
    bool lengthRefused = false;             // the header block stated conflicting or malformed lengths
    LineFault lineFault = LineFault::None;  // the header block held a line that could be read two ways
    bool noSharedSuite = false;             // the server refused the client hello's cipher suites
    bool replyTimedOut = false;             // the reply did not end within the endpoint's reply bound
};

// The failure of a transfer that failed with `code`. `host` is the one its certificate had to name; the text quotes
// libcurl's detail, with anything of the query of `url` in it masked.
ExchangeError TransferFailure(CURLcode code, const char* errorBuffer, CURL* handle, const TransferFaults& faults,
                              const std::string& host, const Endpoint& endpoint, const std::string& url);
