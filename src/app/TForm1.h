// The main window class.
#pragma once

#include "api/AccessToken.h"
#include "api/Endpoint.h"
#include "api/RequestRecord.h"
#include "app/UserDialogs.h"
#include "operations/GroupChats.h"
#include "operations/OperationRequest.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class ExchangeProgress;
class QFont;
class LogSaver;
class QCloseEvent;
class QPushButton;
class QShowEvent;
namespace Ui {
class TForm1;
}

// The main window. Every control is a field of the form, ui_, under its own name. A table maps each button to its
// operation, a method that reads the controls into a request value (src/operations); the runner does the token step
// before it and sends what it returns.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    TForm1(Endpoint endpoint, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // The faces the form's controls are drawn in. Made the application's font before the window is made, the form's
    // pages, which are built apart from the window and only then put in it, are laid out once, in these faces,
    // rather than first in the platform's.
    static QFont FormFont();

    // The token with the keys it was obtained with, kept until it nears the end of the lifetime its reply announced
    // (for the run when it announced none); dropped when the keys in the boxes differ from those, by whatever route
    // they changed, when the clock goes back, and when the server refuses it.
    AccessTokenHolder TokenHolder;
    // The token TokenHolder holds; empty when none.
    const QString& AccessToken = TokenHolder.Token();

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

    TokenReply GetAccessToken(const AppKeys& keys);
    bool EnsureAccessToken();
    // `request`, what was sent for it, is kept beside the entry.
    void AppendLogEntry(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request = {});

protected:
    // The first show places the window, its frame included, inside the available area of its screen.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing while an operation runs stops its exchange; the window closes once the operation has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    enum class ChatPage { Create, Update };

    // An operation: reads its controls into the request to send, or stops with its own message or when the user
    // cancels its file dialog; the token has been obtained before it runs.
    using ReadRequest = std::optional<OperationRequest> (TForm1::*)(const QString& token);
    struct Operation {
        QPushButton* Ui::TForm1::*button;
        ReadRequest read;
    };
    // Every button that runs an operation, with the operation.
    static std::span<const Operation> Operations();

    // Runs the operation of `button`, as its click does.
    void Press(const QPushButton* button);
    // Runs one operation unless one is already running: the token step, the operation, its request. A failure that
    // escapes them is shown in the failure box.
    void RunOperation(const Operation& operation);
    // The frame every request ends in: the token check, the exchange, an upload's media id, the log entry with the
    // record of what was sent.
    void RunRequest(const OperationRequest& request);
    // The one exchange of a request through `endpoint`, the token request's included: the URL into RequestUrl, a
    // JSON body into JsonDoc, the transport, and a reply the request reads parsed into JsonDoc. Returns the reply. A
    // JSON body goes out as `sent` holds it when the log keeps a record of it, so it is written once.
    QString Exchange(const Endpoint& endpoint, const OperationRequest& request, const RequestRecord* sent = nullptr);

    std::optional<OperationRequest> ListDepartments(const QString& token);
    std::optional<OperationRequest> ListDepartmentUsers(const QString& token);
    std::optional<OperationRequest> CreateChat(const QString& token);
    std::optional<OperationRequest> UpdateChat(const QString& token);
    std::optional<OperationRequest> GetChat(const QString& token);
    std::optional<OperationRequest> SendTextMessage(const QString& token);
    std::optional<OperationRequest> SendImageMessage(const QString& token);
    // The file dialog, then the upload whose media id goes to `target`.
    template <MediaIdTarget target>
    std::optional<OperationRequest> UploadMedia(const QString& token);
    std::optional<OperationRequest> ListClockInRecords(const QString& token);
    std::optional<OperationRequest> ListClockInResults(const QString& token);

    ChatSettings ReadChatSettings(ChatPage page) const;
    AppKeys TypedKeys() const;
    void PlaceOnScreen();

    // The log's request actions (curl command, request window) and its saving. "Save log…" and Ctrl+S: the save
    // dialog, then the pane's text written off the window's thread; a failure shows the failure box with the path
    // and the reason, then the dialog again on that path.
    void ConnectLogActions();
    void SaveLog();
    void ChooseAndSaveLog(const QString& proposed);
    void LogSaved(const QString& path, const QString& failure);

    // ApiBaseUrl of this window's endpoint followed by the path template with its values percent-encoded.
    QString ApiUrl(std::string_view pathTemplate, const QStringList& values) const;

    // The controls, made by the form that uic generates; only the window's own sources see its definition.
    std::unique_ptr<Ui::TForm1> ui_;
    Endpoint endpoint_;
    UserDialogs& dialogs_;
    std::shared_ptr<ExchangeProgress> progress_;
    std::vector<QPushButton*> operationButtons_;
    // Buttons held down when an operation ended: an accessibility press (animateClick) clicks ~100 ms after it
    // begins, which can be after the end of the operation that ran when it began.
    QSet<QPushButton*> pressedDuringOperation_;
    bool operationRunning_ = false;
    QString changeRequested_;  // the caption of the running operation's request when it is a POST
    bool closeRequested_ = false;
    bool placed_ = false;
    LogSaver* logSaver_ = nullptr;
    QString saveFolder_;  // where the log was last saved in this run; nothing of it is kept after the run
};

extern TForm1* Form1;
