// What each button runs: the table from a button to its operation, and the operations, each reading its controls into
// the request value that the runner sends once the token step has let it go on.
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

// Pairs a button, held as a pointer to a member of the generated form class, with the member
// function that reads its request. RunOperation calls that function through `read` after the token
// step, and sends nothing when it returns no request. A button stands in one row only, so a press
// runs at most one operation.
std::span<const TForm1::Operation> TForm1::Operations()
{
    // Static because the returned span only points at the rows: an array local to the call would
    // be gone by the time Press walks it.
    static const Operation operations[] = {
        {&Ui::TForm1::Button4, &TForm1::ListDepartments},
        {&Ui::TForm1::Button5, &TForm1::ListDepartmentUsers},
        {&Ui::TForm1::Button3, &TForm1::CreateChat},
        {&Ui::TForm1::Button10, &TForm1::UpdateChat},
        {&Ui::TForm1::Button11, &TForm1::UploadMedia<MediaIdTarget::ChatIcon>},
        {&Ui::TForm1::Button12, &TForm1::GetChat},
        {&Ui::TForm1::Button7, &TForm1::SendTextMessage},
        {&Ui::TForm1::Button8, &TForm1::SendImageMessage},
        {&Ui::TForm1::Button9, &TForm1::UploadMedia<MediaIdTarget::ImageMessage>},
        {&Ui::TForm1::Button6, &TForm1::ListClockInRecords},
        {&Ui::TForm1::Button2, &TForm1::ListClockInResults},
    };
    return operations;
}

// Finds the row by the button's address and hands it to RunOperation, which ignores the press
// while another operation runs. A button without a row does nothing.
void TForm1::Press(const QPushButton* button)
{
    for (const Operation& operation : Operations()) {
        // The row names a member, not a widget, so it has to be applied to this window's form to
        // give the button to compare.
        if (ui_.get()->*operation.button == button)
            RunOperation(operation);
    }
}

void TForm1::Button2Click() { Press(ui_->Button2); }
void TForm1::Button3Click() { Press(ui_->Button3); }
void TForm1::Button4Click() { Press(ui_->Button4); }
void TForm1::Button5Click() { Press(ui_->Button5); }
void TForm1::Button6Click() { Press(ui_->Button6); }
void TForm1::Button7Click() { Press(ui_->Button7); }
void TForm1::Button8Click() { Press(ui_->Button8); }
void TForm1::Button9Click() { Press(ui_->Button9); }
void TForm1::Button10Click() { Press(ui_->Button10); }
void TForm1::Button11Click() { Press(ui_->Button11); }
void TForm1::Button12Click() { Press(ui_->Button12); }

std::optional<OperationRequest> TForm1::ListDepartments(const QString& token) { return DepartmentListRequest(token); }

// The blank check comes after the token step, so an empty box is reported only once a token is
// held. Returning nullopt then ends the operation without a request or a log entry.
std::optional<OperationRequest> TForm1::ListDepartmentUsers(const QString& token)
{
    if (IsBlank(ui_->eddepartment_id->text())) {
        dialogs_.ShowMessage(this, QStringLiteral("department_id为空！"));
        ui_->eddepartment_id->setFocus();
        return std::nullopt;
    }
    return DepartmentUsersRequest(token, ui_->eddepartment_id->text());
}

// Reads the same six settings from either page's lists. A setting is the picked item's position,
// so the order of items in the form is part of what is sent on: the first item gives 0, which
// differs from nullopt, nothing picked.
ChatSettings TForm1::ReadChatSettings(ChatPage page) const
{
    const bool create = page == ChatPage::Create;
    // An untouched list shows no item and leaves the chat's setting as the server has it.
    const auto picked = [](const QComboBox* box) -> std::optional<int> {
        // Tested by text, so an item whose text is empty also counts as not picked.
        if (box->currentText().isEmpty())
            return std::nullopt;
        return box->currentIndex();
    };
    // Designated initializers must follow the order in which ChatSettings declares its fields.
    return {
        .showHistoryType = picked(create ? ui_->ComboBox_showHistoryType : ui_->ComboBox_showHistoryType2),
        .searchable = picked(create ? ui_->ComboBox_searchable : ui_->ComboBox_searchable2),
        .validationType = picked(create ? ui_->ComboBox_validationType : ui_->ComboBox_validationType2),
        .mentionAllAuthority = picked(create ? ui_->ComboBox_mentionAllAuthority : ui_->ComboBox_mentionAllAuthority2),
        .chatBannedType = picked(create ? ui_->ComboBox_chatBannedType : ui_->ComboBox_chatBannedType2),
        .managementType = picked(create ? ui_->ComboBox_managementType : ui_->ComboBox_managementType2),
    };
}

std::optional<OperationRequest> TForm1::CreateChat(const QString& token)
{
    return CreateChatRequest(token, {.name = ui_->Edit_name->text(),
                                     .owner = ui_->Edit_owner->text(),
                                     .members = ui_->Edit_useridlist->text(),
                                     .settings = ReadChatSettings(ChatPage::Create)});
}

std::optional<OperationRequest> TForm1::UpdateChat(const QString& token)
{
    // Edit_icon2 may hold an id typed by the user or the one RunRequest puts there after a
    // ChatIcon upload.
    return UpdateChatRequest(token, {.chatId = ui_->Edit_chatid2->text(),
                                     .name = ui_->Edit_name2->text(),
                                     .owner = ui_->Edit_owner2->text(),
                                     .addedMembers = ui_->Edit_add_useridlist2->text(),
                                     .removedMembers = ui_->Edit_del_useridlist2->text(),
                                     .icon = ui_->Edit_icon2->text(),
                                     .settings = ReadChatSettings(ChatPage::Update)});
}

std::optional<OperationRequest> TForm1::GetChat(const QString& token)
{
    return GetChatRequest(token, ui_->Edit_chatid3->text());
}

std::optional<OperationRequest> TForm1::SendTextMessage(const QString& token)
{
    return TextMessageRequest(token, ui_->edchatid->text(), ui_->edmsg->text());
}

std::optional<OperationRequest> TForm1::SendImageMessage(const QString& token)
{
    return ImageMessageRequest(token, ui_->edchatid2->text(), ui_->edmedia_id->text());
}

// The target is a template argument so that both upload buttons fit the table's one function
// signature. It travels in the request, where RunRequest uses it to choose the box that receives
// the media id.
template <MediaIdTarget target>
std::optional<OperationRequest> TForm1::UploadMedia(const QString& token)
{
    // The dialog opens with the token already obtained, and the keys may change while it is up;
    // RunRequest therefore checks them again before sending. Cancelling gives an empty path and
    // ends the operation silently.
    const QString filePath = dialogs_.ChooseFile(this);
    if (filePath.isEmpty())
        return std::nullopt;
    return MediaUploadRequest(token, filePath, target);
}

std::optional<OperationRequest> TForm1::ListClockInRecords(const QString& token)
{
    return ClockInRecordsRequest(
        token, {ui_->DateTimePicker_Begin->dateTime(), ui_->DateTimePicker_End->dateTime(), ui_->edUserID->text()});
}

// Takes its period and user from the same three controls as ListClockInRecords, so changing one of
// them affects both buttons.
std::optional<OperationRequest> TForm1::ListClockInResults(const QString& token)
{
    return ClockInResultsRequest(
        token, {ui_->DateTimePicker_Begin->dateTime(), ui_->DateTimePicker_End->dateTime(), ui_->edUserID->text()});
}
