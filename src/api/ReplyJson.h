// Reply text read as a JSON document.
#pragma once

#include "api/JsonText.h"

#include <QString>
#include <memory>

// Reads reply text as JSON, all of it (a NUL or anything after the value is a fault); values nested more than 256
// levels deep are checked but not kept. Empty text reads as an empty
// object. Throws ExchangeError with a message naming the line and column of the fault.
std::shared_ptr<JsonDocument> ParseReplyJson(const QString& replyText);
