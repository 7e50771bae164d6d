// The text and image message requests.
#include "operations/Messages.h"

namespace {

// The two messages are twins: a chat id, the message type, and an object of that type's name with one member.
OperationRequest MessageRequest(const QString& chatId, const char* type, const char* member, const QString& value,
                                const QString& caption)
{
    auto doc = std::make_shared<JsonDocument>(JsonDocument::object());
    (*doc)["chatid"] = JsonString(chatId);
    (*doc)["msgtype"] = type;
    (*doc)[type][member] = JsonString(value);
    return {.shape = OperationRequest::Shape::PostJson,
            .pathTemplate = "/chat/send?access_token=%t",
            .body = std::move(doc),
            .caption = caption};
}

}  // namespace

OperationRequest TextMessageRequest(const QString& chatId, const QString& text)
{
    return MessageRequest(chatId, "text", "content", text, QStringLiteral("发送群消息(文本)"));
}

OperationRequest ImageMessageRequest(const QString& chatId, const QString& mediaId)
{
    return MessageRequest(chatId, "image", "media_id", mediaId, QStringLiteral("发送群消息(图片)"));
}
