// The main window class.
#pragma once

#include "api/AccessToken.h"
#include "api/Endpoint.h"
#include "api/ExchangeRecord.h"
#include "api/HarExport.h"
#include "api/RequestRecord.h"
#include "app/UserDialogs.h"
#include "operations/GroupChats.h"
#include "operations/OperationRequest.h"
#include "operations/OperationRunner.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class ExchangeError;
class ExchangePane;
class ExchangeProgress;
class SecretMask;
class LogSaver;
class QCloseEvent;
class QFont;
class QPushButton;
class QShowEvent;
class SavedKeysDialog;
namespace Ui {
class TForm1;
}

// The main window. Every control is a field of the form, ui_, under its own name. A table maps each button to its
// operation, a method that reads the controls into a request value (src/operations); the runner does the token step
// before it and sends what it returns.
class TForm1 : public QWidget {
    Q_OBJECT

    // First of the members: the accessors below refer into it.
    std::unique_ptr<OperationRunner> runner_;

public:
    TForm1(Endpoint endpoint, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // The faces the form's controls are drawn in. Made the application's font before the window is made, the form's
    // pages, which are built apart from the window and only then put in it, are laid out once, in these faces,
    // rather than first in the platform's.
    static QFont FormFont();

    // The runner of the buttons' operations; the token holder it keeps is also dropped when a key box is edited.
    OperationRunner& Runner() { return *runner_; }
    // The runner's token holder, and the token it holds (empty when none).
    AccessTokenHolder& TokenHolder;
    const QString& AccessToken;

    void FormCreate();

    // Each runs its button's operation from the table, as the button's click does.
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();

    // `request`, what was sent for it, is kept beside the entry.
    void AppendLogEntry(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request = {});

    // Every exchange of this run, the token requests' and the failed ones included, oldest first.
    ExchangeHistory& Exchanges() { return runner_->Exchanges(); }
    // Sends the request of `record` once more as it went (method, target, headers, body; an upload's file read again
    // with the same checks), with the token of the keys the boxes show now where the token stood, and logs its reply
    // as its button would: the same guard, token step, progress, Cancel and boxes as a press of the button. Does
    // nothing while an operation runs, nor for a token request.
    void SendAgain(const ExchangeRecord& record) { runner_->SendAgain(record); }
    // The HTTP Archive (HAR 1.2) of `records` (all of Exchanges().Records(), or some of them) written to `path` by
    // WriteHarFile, the replies that the log holds taken from it with the token and keys masked. Returns the reason
    // when it fails, else an empty text.
    QString WriteHar(const QString& path, ExchangeRecords records) const;

protected:
    // The first show places the window, its frame included, inside the available area of its screen; under Wayland,
    // where the compositor places it, it only bounds its size.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing while an operation runs stops its exchange; the window closes once the operation has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    enum class ChatPage { Create, Update };

    // An operation: reads its controls into the request to send, or stops with its own message or when the user
    // cancels its file dialog; the token has been obtained before it runs, and the request holds none.
    using ReadRequest = std::optional<OperationRequest> (TForm1::*)();
    struct Operation {
        QPushButton* Ui::TForm1::*button;
        ReadRequest read;
    };
    // Every button that runs an operation, with the operation: the one place that maps a button to its reader.
    static const Operation kOperations[];
    static std::span<const Operation> Operations();
    // The reader of `button` in the table, looked up as the program is built.
    static consteval ReadRequest ReaderOf(QPushButton* Ui::TForm1::*button);
    // Connects the runner's signals to the controls they change.
    void ConnectRunner();

    std::optional<OperationRequest> ListDepartments();
    std::optional<OperationRequest> ListDepartmentUsers();
    std::optional<OperationRequest> CreateChat();
    std::optional<OperationRequest> UpdateChat();
    std::optional<OperationRequest> GetChat();
    std::optional<OperationRequest> SendTextMessage();
    std::optional<OperationRequest> SendImageMessage();
    // The file dialog, then the upload whose media id goes to `target`.
    template <MediaIdTarget target>
    std::optional<OperationRequest> UploadMedia();
    std::optional<OperationRequest> ListClockInRecords();
    std::optional<OperationRequest> ListClockInResults();

    ChatSettings ReadChatSettings(ChatPage page) const;
    AppKeys TypedKeys() const;
    void PlaceOnScreen();

    // The log's and the list's actions (curl command, exchange window, Send again, HAR export) and the log's saving.
    // "Save log…" and Ctrl+S: the save dialog, then the pane's text written off the window's thread; a failure shows
    // the failure box with the path and the reason, then the dialog again on that path.
    void ConnectLogActions();
    void SaveLog();
    void ChooseAndSaveLog(const QString& proposed);
    void LogSaved(const QString& path, const QString& failure);
    // "Export as HAR…" and Ctrl+Shift+S in the list: the save dialog, then the records written.
    void ExportExchanges(const std::vector<std::shared_ptr<const ExchangeRecord>>& records);

    // The controls, made by the form that uic generates; only the window's own sources see its definition.
    std::unique_ptr<Ui::TForm1> ui_;
    UserDialogs& dialogs_;
    std::shared_ptr<ExchangeProgress> progress_;
    std::vector<QPushButton*> operationButtons_;
    // Buttons held down when an operation ended: an accessibility press (animateClick) clicks ~100 ms after it
    // begins, which can be after the end of the operation that ran when it began.
    QSet<QPushButton*> pressedDuringOperation_;
    bool placed_ = false;
    LogSaver* logSaver_ = nullptr;
    SavedKeysDialog* savedKeys_ = nullptr;  // the keys kept by the desktop's keyring, and the button beside the boxes
    ExchangePane* exchangePane_ = nullptr;
    QString saveFolder_;  // where the log was last saved in this run; nothing of it is kept after the run
};

extern TForm1* Form1;
