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

#include <functional>

constexpr TForm1::Operation TForm1::kOperations[] = {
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

std::span<const TForm1::Operation> TForm1::Operations() { return kOperations; }

consteval TForm1::ReadRequest TForm1::ReaderOf(QPushButton* Ui::TForm1::*button)
{
    for (const Operation& operation : kOperations) {
        if (operation.button == button)
            return operation.read;
    }
    throw "a button without an operation";  // not a constant: the build fails
}

void TForm1::Button2Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button2), this)); }
void TForm1::Button3Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button3), this)); }
void TForm1::Button4Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button4), this)); }
void TForm1::Button5Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button5), this)); }
void TForm1::Button6Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button6), this)); }
void TForm1::Button7Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button7), this)); }
void TForm1::Button8Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button8), this)); }
void TForm1::Button9Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button9), this)); }
void TForm1::Button10Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button10), this)); }
void TForm1::Button11Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button11), this)); }
void TForm1::Button12Click() { runner_->Run(std::bind_front(ReaderOf(&Ui::TForm1::Button12), this)); }

std::optional<OperationRequest> TForm1::ListDepartments() { return DepartmentListRequest(); }

std::optional<OperationRequest> TForm1::ListDepartmentUsers()
{
    if (IsBlank(ui_->eddepartment_id->text())) {
        dialogs_.ShowMessage(QStringLiteral("department_id为空！"));
        ui_->eddepartment_id->setFocus();
        return std::nullopt;
    }
    return DepartmentUsersRequest(ui_->eddepartment_id->text());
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

std::optional<OperationRequest> TForm1::CreateChat()
{
    return CreateChatRequest({.name = ui_->Edit_name->text(),
                              .owner = ui_->Edit_owner->text(),
                              .members = ui_->Edit_useridlist->text(),
                              .settings = ReadChatSettings(ChatPage::Create)});
}

std::optional<OperationRequest> TForm1::UpdateChat()
{
    return UpdateChatRequest({.chatId = ui_->Edit_chatid2->text(),
                              .name = ui_->Edit_name2->text(),
                              .owner = ui_->Edit_owner2->text(),
                              .addedMembers = ui_->Edit_add_useridlist2->text(),
                              .removedMembers = ui_->Edit_del_useridlist2->text(),
                              .icon = ui_->Edit_icon2->text(),
                              .settings = ReadChatSettings(ChatPage::Update)});
}

std::optional<OperationRequest> TForm1::GetChat() { return GetChatRequest(ui_->Edit_chatid3->text()); }

std::optional<OperationRequest> TForm1::SendTextMessage()
{
    return TextMessageRequest(ui_->edchatid->text(), ui_->edmsg->text());
}

std::optional<OperationRequest> TForm1::SendImageMessage()
{
    return ImageMessageRequest(ui_->edchatid2->text(), ui_->edmedia_id->text());
}

template <MediaIdTarget target>
std::optional<OperationRequest> TForm1::UploadMedia()
{
    const QString filePath = dialogs_.ChooseFile();
    if (filePath.isEmpty())
        return std::nullopt;
    return MediaUploadRequest(filePath, target);
}

std::optional<OperationRequest> TForm1::ListClockInRecords()
{
    return ClockInRecordsRequest(
        {ui_->DateTimePicker_Begin->dateTime(), ui_->DateTimePicker_End->dateTime(), ui_->edUserID->text()});
}

std::optional<OperationRequest> TForm1::ListClockInResults()
{
    return ClockInResultsRequest(
        {ui_->DateTimePicker_Begin->dateTime(), ui_->DateTimePicker_End->dateTime(), ui_->edUserID->text()});
}
