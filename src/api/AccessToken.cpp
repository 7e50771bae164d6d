#include "api/AccessToken.h"

QString TokenFromReply(const JsonDocument& reply)
{
    if (!reply.is_object())
        return {};
    const auto member = reply.find("access_token");
    if (member == reply.end())
        return {};
    if (member->is_string())
        return QString::fromStdString(member->get_ref<const std::string&>());
    if (member->is_number_unsigned())
        return QString::number(member->get<std::uint64_t>());
    if (member->is_number_integer())
        return QString::number(member->get<std::int64_t>());
    if (member->is_number_float())
        return QString::fromStdString(member->dump());
    return {};
}
