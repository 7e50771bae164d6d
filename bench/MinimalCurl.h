/* The reference client of the exchange benchmark. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* One HTTPS exchange the plainest way libcurl allows: a new easy handle, hence a new connection, trusting only
 * caFile. A POST of jsonBody when it is not NULL, a GET otherwise. The request carries the same headers as
 * Corvina's. Returns the HTTP status, or -1 when the exchange failed. */
long MinimalExchange(const char* url, const char* caFile, const char* jsonBody);

/* The TLS version an exchange with these settings negotiates, e.g. "TLSv1.3". */
const char* MinimalTlsVersion(const char* url, const char* caFile);

#ifdef __cplusplus
}
#endif
