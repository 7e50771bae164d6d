#pragma once

#include <string>

// The server every request goes to, which roots it must chain to, and how long an exchange may wait.
// Production uses ApiBaseUrl and the system's roots; tests point it at their own TLS peer and CA.
struct Endpoint {
    std::string baseUrl;
    std::string caFile;  // extra trusted roots as a PEM file; empty for none
    std::string caPath;  // OpenSSL hashed directory of trusted roots; empty for none
    long connectTimeoutSeconds = 20;
    long stallTimeoutSeconds = 30;   // no byte moved in either direction for this long
    long replyTimeoutSeconds = 120;  // from the last request byte sent to the last reply byte

    static Endpoint Production();
};

// Scheme and host of the open-API server, fixed when the tool is built.
extern const char* const ApiBaseUrl;
