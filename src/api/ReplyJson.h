// Reply text read as a JSON document.
#pragma once

#include "api/JsonText.h"

#include <QString>
#include <memory>

// Reads reply text as JSON by the rule of JsonCheck.h, all of it (a NUL or anything after the value is a fault);
// values nested more than 256 levels deep are checked but not kept. On top of the rule, empty text reads as an empty
// object: a reply that must be read and holds nothing holds no fields. Throws ExchangeError (NotJson) with a message
// naming the line and column of the fault.
std::shared_ptr<JsonDocument> ParseReplyJson(const QString& replyText);
