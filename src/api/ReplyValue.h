// A reply value as the text the tool takes from it: the token, a media id.
#pragma once

#include "api/JsonText.h"

#include <QString>

// A string unchanged, a number as its decimal text (one with a fraction or an exponent as the library writes it);
// empty for anything else.
QString ValueText(const JsonDocument& value);
