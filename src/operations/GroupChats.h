// The group-chat tab's requests, from the fields and lists of its three pages.
#pragma once

#include "operations/OperationRequest.h"

#include <optional>

// The six drop-down lists of a chat page: the index of the picked item, none while a list shows no item.
struct ChatSettings {
    std::optional<int> showHistoryType{};
    std::optional<int> searchable{};
    std::optional<int> validationType{};
    std::optional<int> mentionAllAuthority{};
    std::optional<int> chatBannedType{};
    std::optional<int> managementType{};
};

// Adds each picked setting as an integer member, in the order above; an unpicked one leaves the server's setting.
void AddChatSettings(JsonDocument& doc, const ChatSettings& settings);

struct NewChat {
    QString name{};
    QString owner{};
    QString members{};  // the member-list line as typed
    ChatSettings settings{};
};

struct ChatChanges {
    QString chatId{};
    QString name{};
    QString owner{};
    QString addedMembers{};
    QString removedMembers{};
    QString icon{};
    ChatSettings settings{};
};

OperationRequest CreateChatRequest(const NewChat& chat);
OperationRequest UpdateChatRequest(const ChatChanges& changes);
OperationRequest GetChatRequest(const QString& chatId);
