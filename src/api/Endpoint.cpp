#include "api/Endpoint.h"

const char* const ApiBaseUrl = CORVINA_API_BASE_URL;

Endpoint Endpoint::Production()
{
    Endpoint endpoint;
    endpoint.baseUrl = ApiBaseUrl;
    // The hashed directory lets OpenSSL load only the root a chain needs; the bundle file would be parsed whole
    // (about 140 certificates) for every exchange.
    endpoint.caPath = "/etc/ssl/certs";
    return endpoint;
}
