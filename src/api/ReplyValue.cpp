// Reading one reply value as text.
#include "api/ReplyValue.h"

#include <cstdint>

// Converts a JSON value by its stored kind; null, booleans, arrays and objects fall through to the
// empty text.
QString ValueText(const JsonDocument& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    // Tested before the integer kind, which unsigned numbers also satisfy: 18446744073709551615
    // would read as -1 there.
    if (value.is_number_unsigned())
        return QString::number(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return QString::number(value.get<std::int64_t>());
    if (value.is_number_float())
        return QString::fromStdString(value.dump());
    return {};
}
