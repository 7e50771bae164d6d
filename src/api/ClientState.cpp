/*
 * Storage for the request URL and shared JSON document, initially null.
 */
#include "api/ClientState.h"

QString RequestUrl;
std::shared_ptr<JsonDocument> JsonDoc;
