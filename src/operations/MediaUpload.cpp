#include "operations/MediaUpload.h"

#include <algorithm>
#include <string_view>

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

}  // namespace

QString MediaIdOf(const JsonDocument& reply)
{
    if (!reply.is_object())
        return {};
    for (auto member = reply.begin(); member != reply.end(); ++member) {
        if (!EqualsIgnoringAsciiCase(member.key(), "media_id"))
            continue;
        const JsonDocument& value = member.value();
        if (value.is_string())
            return QString::fromStdString(value.get_ref<const std::string&>());
        if (value.is_number_unsigned())
            return QString::number(value.get<std::uint64_t>());
        if (value.is_number_integer())
            return QString::number(value.get<std::int64_t>());
        if (value.is_number_float())
            return QString::fromStdString(value.dump());
        return {};
    }
    return {};
}

OperationRequest MediaUploadRequest(const QString& token, const QString& filePath, MediaIdTarget target)
{
    return {.shape = OperationRequest::Shape::PostFile,
            .pathTemplate = "/media/upload?access_token=%s&type=%s",
            .values = {token, QStringLiteral("image")},
            .fieldName = QStringLiteral("media"),
            .filePath = filePath,
            .logHeader = target == MediaIdTarget::ChatIcon ? QStringLiteral("上传头像：\r\n")
                                                           : QStringLiteral("上传媒体文件：\r\n"),
            .mediaIdTarget = target};
}
