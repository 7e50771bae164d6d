// The runner of the operations: one at a time, the token step, the exchange, its record, and refusals.
#pragma once

#include "api/AccessToken.h"
#include "api/Endpoint.h"
#include "api/ExchangeRecord.h"
#include "api/RequestRecord.h"
#include "operations/OperationRequest.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ExchangeError;
class SecretMask;

// The boxes the runner shows, through whoever shows it: the window's, or a test's answers.
class RunnerDialogs {
public:
    virtual ~RunnerDialogs() = default;
    // The plain box.
    virtual void ShowMessage(const QString& text) = 0;
    // The failure box, with an error icon; `text` is shown as given.
    virtual void ShowFailure(const QString& text) = 0;
};

// Runs one operation at a time, whoever asks (a click, a key, an accessibility action, a timer): the token step, the
// operation's reading of its request, the exchange through the endpoint (and its monitor), the log entry, and the
// exchange's record in Exchanges(). The state spans the whole run, since its exchanges and its boxes each run an
// event loop in which another request could come.
class OperationRunner final : public QObject {
    Q_OBJECT

public:
    enum class State {
        Idle,     // nothing runs
        Running,  // an operation runs
        Closing,  // an operation runs, and the window is to close once it has ended
    };
    // The keys the boxes show now; read at each step, since they can change while a box or an exchange runs.
    using KeysReader = std::function<AppKeys()>;
    // An operation: reads its controls into the request to send, or stops (with its own message, or when the user
    // cancels its file dialog). It runs once a token is held, and the request it returns holds none.
    using ReadRequest = std::function<std::optional<OperationRequest>()>;

    OperationRunner(Endpoint endpoint, RunnerDialogs& dialogs, KeysReader keys, QObject* parent = nullptr);
    ~OperationRunner() override;

    const Endpoint& GetEndpoint() const { return endpoint_; }
    // Every exchange goes through `monitor` (the window's progress).
    void SetMonitor(std::shared_ptr<ExchangeMonitor> monitor) { endpoint_.monitor = std::move(monitor); }

    // The token with the keys it was obtained with, kept until it nears the end of the lifetime its reply announced
    // (for the run when it announced none); dropped when the keys differ from those, when the clock goes back, and
    // when the server refuses it.
    AccessTokenHolder& TokenHolder() { return tokenHolder_; }
    const QString& AccessToken() const { return tokenHolder_.Token(); }
    // Every exchange of this run, the token requests' and the failed ones included, oldest first.
    ExchangeHistory& Exchanges() { return exchanges_; }
    State CurrentState() const { return state_; }

    // Runs `read`'s operation unless one is already running: the token step, the reading, the exchange. A failure
    // that escapes it is shown in the failure box.
    void Run(const ReadRequest& read);
    // Sends the request of `record` once more as it went, with the token of the keys shown now where the token
    // goes, as a run whose reading yields a copy of the record. Does nothing while an operation runs, nor for a
    // token request.
    void SendAgain(const ExchangeRecord& record);
    // The window asks to close: while an operation runs it is asked to close again once the run has ended
    // (ReadyToClose), and true is returned; false when nothing runs.
    bool DeferClose();

    // The token request of `keys`, its record in Exchanges().
    TokenReply GetAccessToken(const AppKeys& keys);
    // Holds a token for the keys shown now, asking one when none is held; false (after its box) when none came.
    bool EnsureAccessToken();

signals:
    void StateChanged(OperationRunner::State state);
    // The window's close was deferred, and the run has ended.
    void ReadyToClose();
    // The caption of the exchange about to run; empty for the token request.
    void CaptionChanged(const QString& caption);
    // A key box is blank: `secret` says which.
    void KeyMissing(bool secret);
    // An upload's media id, for the box `target` names.
    void MediaIdReceived(MediaIdTarget target, const QString& mediaId);
    // A reply to log under `header`, what was sent for it beside it; the slot puts the entry's index into
    // record->logEntry.
    void ReplyReceived(const QString& header, const QString& body, const std::shared_ptr<const RequestRecord>& sent,
                       const std::shared_ptr<ExchangeRecord>& record);

private:
    struct Reply {
        QString text;
        std::shared_ptr<JsonDocument> json;  // when the request reads its reply
    };

    // Whether the operation's request being sent is a POST, which the server may have acted on.
    bool ChangeRequested() const;
    // The one exchange under the token request and every operation's, written down on `record`.
    Reply Exchange(const RequestRecord& sent, const QString& url, const QStringList& secrets,
                   const std::shared_ptr<ExchangeRecord>& record);
    static void Failed(ExchangeRecord& record, const ExchangeError& failure, const QString& reply,
                       const SecretMask& mask);
    static QString ReachedServerText(const QString& caption);

    Endpoint endpoint_;
    RunnerDialogs& dialogs_;
    KeysReader keys_;
    AccessTokenHolder tokenHolder_;
    ExchangeHistory exchanges_;
    State state_ = State::Idle;
    std::shared_ptr<const RequestRecord> sending_;  // the running operation's request, once it is being sent
};
