#include "TForm1.h"

#include "api/ClientState.h"
#include "api/JsonText.h"
#include "api/Transport.h"

namespace {

// The two messages are twins: a chat id, the message type, and an object of that type's name with one member.
std::shared_ptr<JsonDocument> MessageBody(const QString& chatId, const char* type, const char* member,
                                          const QString& value)
{
    auto doc = std::make_shared<JsonDocument>(JsonDocument::object());
    (*doc)["chatid"] = JsonString(chatId);
    (*doc)["msgtype"] = type;
    (*doc)[type][member] = JsonString(value);
    return doc;
}

}  // namespace

void TForm1::SendTextMessage()
{
    if (!EnsureAccessToken())
        return;
    RequestUrl = ApiUrl("/chat/send?access_token=%s", {AccessToken});
    JsonDoc = MessageBody(edchatid->text(), "text", "content", edmsg->text());
    const QString reply = HttpPostJson(endpoint_, RequestUrl, WriteCompactJson(*JsonDoc));
    AppendLogEntry(QStringLiteral("发送群消息(文本)：\r\n"), reply);
}

void TForm1::SendImageMessage()
{
    if (!EnsureAccessToken())
        return;
    RequestUrl = ApiUrl("/chat/send?access_token=%s", {AccessToken});
    JsonDoc = MessageBody(edchatid2->text(), "image", "media_id", edmedia_id->text());
    const QString reply = HttpPostJson(endpoint_, RequestUrl, WriteCompactJson(*JsonDoc));
    AppendLogEntry(QStringLiteral("发送群消息(图片)：\r\n"), reply);
}
