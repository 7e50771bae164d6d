// The JSON text of request bodies: the document type and the compact writer with its fixed escaping.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <string>

// A JSON document whose members keep the order in which they were first set. Its strings hold the UTF-16 text
// of the window as generalised UTF-8 (see EncodeWtf8), so lone surrogates survive until they are written.
using JsonDocument = nlohmann::ordered_json;

// A string value for a document, from window text.
std::string JsonString(const QString& text);

// The compact text of a request body: no white space, members in document order, strings escaped one UTF-16 code
// unit at a time: \" \\ \b \t \n \f \r, \uXXXX (upper-case) for the other controls and for U+0100 and up, every other
// unit (U+0020..U+00FF, "/" included) as itself, so that the UTF-8 text holds non-ASCII bytes only for U+0080..U+00FF.
std::string WriteCompactJson(const JsonDocument& doc);
