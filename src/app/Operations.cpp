// The eleven operations: the token step, their own checks or file dialog, then the request value from the controls,
// handed to the runner.
#include "app/TForm1.h"

#include "api/TextTrim.h"
#include "operations/Attendance.h"
#include "operations/Contacts.h"
#include "operations/MediaUpload.h"
#include "operations/Messages.h"
#include "ui_TForm1.h"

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
    if (IsBlank(ui_->eddepartment_id->text())) {
        dialogs_.ShowMessage(this, QStringLiteral("department_id为空！"));
        ui_->eddepartment_id->setFocus();
        return;
    }
    RunRequest(DepartmentUsersRequest(AccessToken, ui_->eddepartment_id->text()));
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
        .showHistoryType = picked(create ? ui_->ComboBox_showHistoryType : ui_->ComboBox_showHistoryType2),
        .searchable = picked(create ? ui_->ComboBox_searchable : ui_->ComboBox_searchable2),
        .validationType = picked(create ? ui_->ComboBox_validationType : ui_->ComboBox_validationType2),
        .mentionAllAuthority = picked(create ? ui_->ComboBox_mentionAllAuthority : ui_->ComboBox_mentionAllAuthority2),
        .chatBannedType = picked(create ? ui_->ComboBox_chatBannedType : ui_->ComboBox_chatBannedType2),
        .managementType = picked(create ? ui_->ComboBox_managementType : ui_->ComboBox_managementType2),
    };
}

void TForm1::CreateChat()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(CreateChatRequest(AccessToken, {.name = ui_->Edit_name->text(),
                                               .owner = ui_->Edit_owner->text(),
                                               .members = ui_->Edit_useridlist->text(),
                                               .settings = ReadChatSettings(ChatPage::Create)}));
}

void TForm1::UpdateChat()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(UpdateChatRequest(AccessToken, {.chatId = ui_->Edit_chatid2->text(),
                                               .name = ui_->Edit_name2->text(),
                                               .owner = ui_->Edit_owner2->text(),
                                               .addedMembers = ui_->Edit_add_useridlist2->text(),
                                               .removedMembers = ui_->Edit_del_useridlist2->text(),
                                               .icon = ui_->Edit_icon2->text(),
                                               .settings = ReadChatSettings(ChatPage::Update)}));
}

void TForm1::GetChat()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(GetChatRequest(AccessToken, ui_->Edit_chatid3->text()));
}

void TForm1::SendTextMessage()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(TextMessageRequest(AccessToken, ui_->edchatid->text(), ui_->edmsg->text()));
}

void TForm1::SendImageMessage()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(ImageMessageRequest(AccessToken, ui_->edchatid2->text(), ui_->edmedia_id->text()));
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
    RunRequest(ClockInRecordsRequest(AccessToken, {ui_->DateTimePicker_Begin->dateTime(),
                                                   ui_->DateTimePicker_End->dateTime(), ui_->edUserID->text()}));
}

void TForm1::ListClockInResults()
{
    if (!EnsureAccessToken())
        return;
    RunRequest(ClockInResultsRequest(AccessToken, {ui_->DateTimePicker_Begin->dateTime(),
                                                   ui_->DateTimePicker_End->dateTime(), ui_->edUserID->text()}));
}
