/* The reference client of the exchange benchmark: libcurl used the plainest way, in C. */
#include "MinimalCurl.h"

#include <curl/curl.h>
#include <string.h>

/* Makes plain HTTPS requests, each on a new easy handle, and finds the TLS version in libcurl's
   verbose text. MinimalExchange lets Discard count the body and returns the status, while
   MinimalTlsVersion lets OnDebug copy the version into this static buffer. Callers receive a
   pointer to that buffer, so a later match overwrites the text they hold; until the first match it
   keeps the initial wording. */
static char negotiated[64] = "TLS version unknown";

static size_t Discard(char* data, size_t size, size_t count, void* user)
{
    (void)data;
    *(size_t*)user += size * count;
    /* libcurl takes any other count as a write error and aborts the transfer. */
    return size * count;
}

long MinimalExchange(const char* url, const char* caFile, const char* jsonBody)
{
    size_t received = 0;
    /* Stays -1 unless the transfer completes; an HTTP error such as 404 still counts as completed
       and is returned as 404. */
    long status = -1;
    struct curl_slist* headers = NULL;
    CURL* handle = curl_easy_init();
    if (!handle)
        return -1;
    if (jsonBody)
        headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept-Encoding: identity");
    /* A name without a value removes the header, so a larger POST does not wait for "100
       Continue". */
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle, CURLOPT_CAINFO, caFile);
    curl_easy_setopt(handle, CURLOPT_CAPATH, NULL);
    curl_easy_setopt(handle, CURLOPT_PROXY, ""); /* loopback only, whatever the environment says */
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    if (jsonBody) {
        /* Also turns the request into a POST. libcurl keeps the pointer without copying, so
           jsonBody must outlive the transfer. */
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, jsonBody);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)strlen(jsonBody));
    }
    if (curl_easy_perform(handle) == CURLE_OK)
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    return status;
}

/* libcurl reports the protocol version in its informational text, e.g. "SSL connection using TLSv1.3 / ...". */
static int OnDebug(CURL* handle, curl_infotype type, char* text, size_t size, void* user)
{
    static const char prefix[] = "SSL connection using ";
    (void)handle;
    (void)user;
    if (type == CURLINFO_TEXT && size > sizeof prefix - 1 && memcmp(text, prefix, sizeof prefix - 1) == 0) {
        size_t length = 0;
        text += sizeof prefix - 1;
        size -= sizeof prefix - 1;
        /* The text is not NUL-terminated, hence the bound by size. "TLSv1.3 / ..." stops at the
           space with length 7; at most 63 characters are copied, leaving room for the terminator. */
        while (length < size && length < sizeof negotiated - 1 && text[length] != ' ' && text[length] != '\n')
            ++length;
        memcpy(negotiated, text, length);
        negotiated[length] = 0;
    }
    return 0;
}

const char* MinimalTlsVersion(const char* url, const char* caFile)
{
    CURL* handle = curl_easy_init();
    if (!handle)
        return negotiated;
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle, CURLOPT_CAINFO, caFile);
    curl_easy_setopt(handle, CURLOPT_CAPATH, NULL);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    /* libcurl calls the debug function only while verbose is on. */
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return negotiated;
}
