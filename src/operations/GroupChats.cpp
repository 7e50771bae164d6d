// The chat creation, update and lookup requests, and the settings they share.
#include "operations/GroupChats.h"

#include "operations/MemberLists.h"

void AddChatSettings(JsonDocument& doc, const ChatSettings& settings)
{
    const struct {
        const char* member;
        std::optional<int> ChatSettings::*value;
    } rows[] = {
        {"showHistoryType", &ChatSettings::showHistoryType},
        {"searchable", &ChatSettings::searchable},
        {"validationType", &ChatSettings::validationType},
        {"mentionAllAuthority", &ChatSettings::mentionAllAuthority},
        {"chatBannedType", &ChatSettings::chatBannedType},
        {"managementType", &ChatSettings::managementType},
    };
    for (const auto& row : rows) {
        if (const std::optional<int>& index = settings.*row.value)
            doc[row.member] = std::int64_t(*index);
    }
}

OperationRequest CreateChatRequest(const NewChat& chat)
{
    auto doc = std::make_shared<JsonDocument>(JsonDocument::object());
    (*doc)["name"] = JsonString(chat.name);
    (*doc)["owner"] = JsonString(chat.owner);
    AddMemberList(*doc, "useridlist", chat.members);
    AddChatSettings(*doc, chat.settings);
    return {.shape = OperationRequest::Shape::PostJson,
            .pathTemplate = "/chat/create?access_token=%t",
            .body = std::move(doc),
            .caption = QStringLiteral("创建会话")};
}

OperationRequest UpdateChatRequest(const ChatChanges& changes)
{
    auto doc = std::make_shared<JsonDocument>(JsonDocument::object());
    (*doc)["chatid"] = JsonString(changes.chatId);
    // An empty field keeps what the chat has; a field of blanks is a value the user typed and goes out as it is.
    if (!changes.name.isEmpty())
        (*doc)["name"] = JsonString(changes.name);
    if (!changes.owner.isEmpty())
        (*doc)["owner"] = JsonString(changes.owner);
    AddMemberList(*doc, "add_useridlist", changes.addedMembers);
    AddMemberList(*doc, "del_useridlist", changes.removedMembers);
    if (!changes.icon.isEmpty())
        (*doc)["icon"] = JsonString(changes.icon);
    AddChatSettings(*doc, changes.settings);
    return {.shape = OperationRequest::Shape::PostJson,
            .pathTemplate = "/chat/update?access_token=%t",
            .body = std::move(doc),
            .caption = QStringLiteral("修改会话")};
}

OperationRequest GetChatRequest(const QString& chatId)
{
    // Unlike the other GETs this one names a content type, body or not: this endpoint has always been called so.
    return {.pathTemplate = "/chat/get?access_token=%t&chatid=%s",
            .values = {chatId},
            .contentType = QStringLiteral("application/json"),
            .caption = QStringLiteral("获取会话")};
}
