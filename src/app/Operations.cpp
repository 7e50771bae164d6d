// The eleven operations: the token step, their own checks or file dialog, then the request value from the controls,
// handed to the runner.
#include "TForm1.h"

#include "api/TextTrim.h"
#include "operations/Attendance.h"
#include "operations/Contacts.h"
#include "operations/MediaUpload.h"
#include "operations/Messages.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

void TForm1::ListDepartments()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(DepartmentListRequest(AccessToken));
}

void TForm1::ListDepartmentUsers()
{
    if (!EnsureAccessToken())
        return;
    if (IsBlank(eddepartment_id->text())) {
        dialogs_.ShowMessage(this, QStringLiteral("department_id为空！"));
        eddepartment_id->setFocus();
        return;
    }
    RunRequest(DepartmentUsersRequest(AccessToken, eddepartment_id->text()));
}

ChatSettings TForm1::ReadChatSettings(ChatPage page) const
{
    const bool create = page == ChatPage::Create;
    // An untouched list shows no item and leaves the chat's setting as the server has it.
    const auto picked = [](const QComboBox* box) -> std::optional<int> {
        if (box->currentText().isEmpty())
            return std::nullopt;
        return box->currentIndex();
    };
    return {
        .showHistoryType = picked(create ? ComboBox_showHistoryType : ComboBox_showHistoryType2),
        .searchable = picked(create ? ComboBox_searchable : ComboBox_searchable2),
        .validationType = picked(create ? ComboBox_validationType : ComboBox_validationType2),
        .mentionAllAuthority = picked(create ? ComboBox_mentionAllAuthority : ComboBox_mentionAllAuthority2),
        .chatBannedType = picked(create ? ComboBox_chatBannedType : ComboBox_chatBannedType2),
        .managementType = picked(create ? ComboBox_managementType : ComboBox_managementType2),
    };
}

void TForm1::CreateChat()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(CreateChatRequest(AccessToken, {.name = Edit_name->text(),
                                               .owner = Edit_owner->text(),
                                               .members = Edit_useridlist->text(),
                                               .settings = ReadChatSettings(ChatPage::Create)}));
}

void TForm1::UpdateChat()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(UpdateChatRequest(AccessToken, {.chatId = Edit_chatid2->text(),
                                               .name = Edit_name2->text(),
                                               .owner = Edit_owner2->text(),
                                               .addedMembers = Edit_add_useridlist2->text(),
                                               .removedMembers = Edit_del_useridlist2->text(),
                                               .icon = Edit_icon2->text(),
                                               .settings = ReadChatSettings(ChatPage::Update)}));
}

void TForm1::GetChat()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(GetChatRequest(AccessToken, Edit_chatid3->text()));
}

void TForm1::SendTextMessage()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(TextMessageRequest(AccessToken, edchatid->text(), edmsg->text()));
}

void TForm1::SendImageMessage()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(ImageMessageRequest(AccessToken, edchatid2->text(), edmedia_id->text()));
}

void TForm1::UploadMedia(MediaIdTarget target)
{
    if (!EnsureAccessToken())
        return;
    const QString filePath = dialogs_.ChooseFile(this);
    if (filePath.isEmpty())
        return;
    RunRequest(MediaUploadRequest(AccessToken, filePath, target));
}

void TForm1::ListClockInRecords()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(ClockInRecordsRequest(
        AccessToken, {DateTimePicker_Begin->dateTime(), DateTimePicker_End->dateTime(), edUserID->text()}));
}

void TForm1::ListClockInResults()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(ClockInResultsRequest(
        AccessToken, {DateTimePicker_Begin->dateTime(), DateTimePicker_End->dateTime(), edUserID->text()}));
}
