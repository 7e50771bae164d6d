#include "TForm1.h"

#include "api/ClientState.h"
#include "api/JsonText.h"
#include "api/Transport.h"
#include "operations/ChatSteps.h"

#include <QComboBox>

void TForm1::AddChatSettings(JsonDocument& doc, ChatPage page)
{
    const struct {
        const char* member;
        QComboBox* create;
        QComboBox* update;
    } rows[] = {
        {"showHistoryType", ComboBox_showHistoryType, ComboBox_showHistoryType2},
        {"searchable", ComboBox_searchable, ComboBox_searchable2},
        {"validationType", ComboBox_validationType, ComboBox_validationType2},
        {"mentionAllAuthority", ComboBox_mentionAllAuthority, ComboBox_mentionAllAuthority2},
        {"chatBannedType", ComboBox_chatBannedType, ComboBox_chatBannedType2},
        {"managementType", ComboBox_managementType, ComboBox_managementType2},
    };
    for (const auto& row : rows) {
        const QComboBox* box = page == ChatPage::Create ? row.create : row.update;
        // An untouched list shows no item and leaves the chat's setting as the server has it.
        if (box->currentText().isEmpty())
            continue;
        doc[row.member] = std::int64_t(box->currentIndex());
    }
}

void TForm1::CreateChat()
{
    if (!EnsureAccessToken())
        return;
    RequestUrl = ApiUrl("/chat/create?access_token=%s", {AccessToken});
    JsonDoc = std::make_shared<JsonDocument>(JsonDocument::object());
    JsonDocument& doc = *JsonDoc;
    doc["name"] = JsonString(Edit_name->text());
    doc["owner"] = JsonString(Edit_owner->text());
    AddMemberList(doc, "useridlist", Edit_useridlist->text());
    AddChatSettings(doc, ChatPage::Create);
    const QString reply = HttpPostJson(endpoint_, RequestUrl, WriteCompactJson(doc));
    AppendLogEntry(QStringLiteral("创建会话：\r\n"), reply);
}

void TForm1::UpdateChat()
{
    if (!EnsureAccessToken())
        return;
    RequestUrl = ApiUrl("/chat/update?access_token=%s", {AccessToken});
    JsonDoc = std::make_shared<JsonDocument>(JsonDocument::object());
    JsonDocument& doc = *JsonDoc;
    doc["chatid"] = JsonString(Edit_chatid2->text());
    // An empty field keeps what the chat has; a field of blanks is a value the user typed and goes out as it is.
    if (!Edit_name2->text().isEmpty())
        doc["name"] = JsonString(Edit_name2->text());
    if (!Edit_owner2->text().isEmpty())
        doc["owner"] = JsonString(Edit_owner2->text());
    AddMemberList(doc, "add_useridlist", Edit_add_useridlist2->text());
    AddMemberList(doc, "del_useridlist", Edit_del_useridlist2->text());
    if (!Edit_icon2->text().isEmpty())
        doc["icon"] = JsonString(Edit_icon2->text());
    AddChatSettings(doc, ChatPage::Update);
    const QString reply = HttpPostJson(endpoint_, RequestUrl, WriteCompactJson(doc));
    AppendLogEntry(QStringLiteral("修改会话：\r\n"), reply);
}

void TForm1::GetChat()
{
    if (!EnsureAccessToken())
        return;
    RequestUrl = ApiUrl("/chat/get?access_token=%s&chatid=%s", {AccessToken, Edit_chatid3->text()});
    // Unlike the other GETs this one names a content type, body or not: this endpoint has always been called so.
    const QString reply = HttpGetText(endpoint_, RequestUrl, QStringLiteral("application/json"));
    AppendLogEntry(QStringLiteral("获取会话：\r\n"), reply);
}
