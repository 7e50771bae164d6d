// The URL and the JSON document of the exchange being made, one of each per program: every operation overwrites
// both, and none reads them across operations.
#pragma once

#include "api/JsonText.h"

#include <QString>
#include <memory>

// The URL of the request being made; overwritten before every request, the token request included.
extern QString RequestUrl;

// The JSON document being built for a request or read from a reply; no document until the first use.
extern std::shared_ptr<JsonDocument> JsonDoc;
