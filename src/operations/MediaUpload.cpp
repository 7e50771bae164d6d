// The media upload's request and the media id its reply carries.
#include "operations/MediaUpload.h"

#include "api/AsciiText.h"
#include "api/ReplyValue.h"

// Describes an image upload and later reads the id out of its reply, scanning the top-level
// members and returning the text of the first match.
QString MediaIdOf(const JsonDocument& reply)
{
    if (!reply.is_object())
        return {};
    // Keys are compared one by one because a lookup by name would find a single spelling:
    // "Media_ID" has to match as well.
    for (auto member = reply.begin(); member != reply.end(); ++member)
        if (EqualsIgnoringAsciiCase(member.key(), "media_id"))
            return ValueText(member.value());
    return {};
}

OperationRequest MediaUploadRequest(const QString& filePath, MediaIdTarget target)
{
    return {.shape = OperationRequest::Shape::PostFile,
            .pathTemplate = "/media/upload?access_token=%t&type=image",
            .fieldName = QStringLiteral("media"),
            .filePath = filePath,
            .caption = target == MediaIdTarget::ChatIcon ? QStringLiteral("上传头像") : QStringLiteral("上传媒体文件"),
            .mediaIdTarget = target,
            .parsesReply = true};
}
