// The one URL and JSON document of the exchange being made.
#include "api/CurrentExchange.h"

QString RequestUrl;
std::shared_ptr<JsonDocument> JsonDoc;
