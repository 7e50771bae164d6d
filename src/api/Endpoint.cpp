// The production endpoint: the address fixed at build time and the system's trusted roots.
#include "api/Endpoint.h"

#include "ConfiguredBaseUrl.h"

const char* const ApiBaseUrl = kConfiguredBaseUrl;

Endpoint Endpoint::Production()
{
    Endpoint endpoint;
    endpoint.baseUrl = ApiBaseUrl;
    // The hashed directory lets OpenSSL load only the root a chain needs; the bundle file would be parsed whole
    // (about 140 certificates) for every exchange.
    endpoint.caPath = "/etc/ssl/certs";
    return endpoint;
}
