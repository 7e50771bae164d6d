#pragma once

#include "api/JsonText.h"

#include <QString>

// The "access_token" of a token reply: a string unchanged, a number as its decimal text; empty when the document is
// not an object, has no such member, or holds anything else there.
QString TokenFromReply(const JsonDocument& reply);
