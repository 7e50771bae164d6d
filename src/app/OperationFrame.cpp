// The frame every operation runs in: the guard that lets one run at a time and shows what escapes it, the token
// step, the runner that sends a request value, the one exchange that writes RequestUrl and JsonDoc, and the log
// entry.
#include "app/TForm1.h"

#include "api/AccessToken.h"
#include "api/CurrentExchange.h"
#include "api/ExchangeError.h"
#include "api/MultipartUpload.h"
#include "api/RequestRecord.h"
#include "api/ReplyJson.h"
#include "api/RequestUrl.h"
#include "api/TextTrim.h"
#include "api/Transport.h"
#include "app/Announcement.h"
#include "app/ExchangeProgress.h"
#include "operations/MediaUpload.h"
#include "ui_TForm1.h"

#include <QPushButton>
#include <QScopeGuard>

namespace {

// The failure box ends its text with a full stop unless the text already ends in one (a Chinese one too), or in a
// character below it.
QString FailureBoxText(QString message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.' && message.back() != u'\u3002')
        message += u'.';
    return message;
}

}  // namespace

void TForm1::RunOperation(const Operation& operation)
{
    // One operation at a time, whoever asks: a click, a key, an accessibility action, a timer. The flag spans the
    // whole operation, since its exchanges and its boxes each run an event loop in which another request could come.
    if (operationRunning_)
        return;
    {
        operationRunning_ = true;
        const auto done = qScopeGuard([this] {
            operationRunning_ = false;
            for (QPushButton* button : operationButtons_) {
                if (button->isDown())
                    pressedDuringOperation_.insert(button);
            }
            changeRequested_.clear();
        });
        try {
            // The token step comes first, before the operation reads a box of its own or opens its dialog.
            if (EnsureAccessToken()) {
                if (const std::optional<OperationRequest> request = (this->*operation.read)(AccessToken))
                    RunRequest(*request);
            }
        } catch (const ExchangeAbandoned&) {
            // The window is closing: nothing more is shown.
        } catch (const ExchangeCancelled& e) {
            // The user stopped it and knows: no entry, nothing changed. A POST that went out whole may have been
            // acted on by the server, with only its reply missing; nothing else would show that.
            if (e.RequestSent() && !changeRequested_.isEmpty())
                dialogs_.ShowMessage(this, tr("%1: the request reached the server, and its reply was not awaited. The "
                                              "server may have acted on it.")
                                               .arg(changeRequested_));
        } catch (const ExchangeError& e) {
            dialogs_.ShowFailure(this, FailureBoxText(e.Message()));
        } catch (const std::exception& e) {
            dialogs_.ShowFailure(this, FailureBoxText(QString::fromLocal8Bit(e.what())));
        }
    }
    // The user closed the window while the operation ran.
    if (closeRequested_)
        close();
}

void TForm1::RunRequest(const OperationRequest& request)
{
    // The keys may have changed since the token step, in the upload's file dialog say, by any route; the token is
    // sent only for the keys that it was obtained with and that the boxes show now.
    if (!TokenHolder.KeepFor(TypedKeys(), endpoint_.clock())) {
        dialogs_.ShowMessage(this, tr("The AppKey or AppSecret changed, or the access token ran out, after the token "
                                      "was obtained; nothing was sent. Press the button again."));
        return;
    }
    progress_->SetCaption(request.caption);
    if (request.shape != OperationRequest::Shape::Get)
        changeRequested_ = request.caption;
    // The log keeps what was sent beside the entry; the exchange goes through a monitor that times it.
    auto record = std::make_shared<RequestRecord>(
        RecordOf(request, QString::fromStdString(endpoint_.baseUrl), MediaTypeTable::System()));
    auto recorder = std::make_shared<RecordingMonitor>(endpoint_.monitor);
    Endpoint endpoint = endpoint_;
    endpoint.monitor = recorder;
    record->sentAt = QDateTime::currentDateTime();
    QString reply;
    if (request.shape == OperationRequest::Shape::PostFile) {
        // The upload shows its own failures, in the plain box and unchanged.
        try {
            reply = Exchange(endpoint, request, record.get());
            QLineEdit* target = request.mediaIdTarget == MediaIdTarget::ChatIcon ? ui_->Edit_icon2 : ui_->edmedia_id;
            target->setText(MediaIdOf(*JsonDoc));
        } catch (const ExchangeError& e) {
            dialogs_.ShowMessage(this, e.Message());
            return;
        }
    } else {
        reply = Exchange(endpoint, request, record.get());
    }
    record->took = recorder->Took();
    record->statusLine = recorder->StatusLine();
    AppendLogEntry(request.LogHeader(), reply, std::move(record));
    // A reply that refuses the token ends it: the next press fetches a new one instead of sending the dead one again.
    if (IsTokenRefusal(reply))
        TokenHolder.Drop();
}

QString TForm1::Exchange(const Endpoint& endpoint, const OperationRequest& request, const RequestRecord* sent)
{
    RequestUrl = ApiUrl(request.pathTemplate, request.values);
    QString reply;
    switch (request.shape) {
    case OperationRequest::Shape::Get:
        reply = HttpGetText(endpoint, RequestUrl, request.contentType);
        break;
    case OperationRequest::Shape::PostJson:
        JsonDoc = request.body;
        reply = HttpPostJson(endpoint, RequestUrl, sent ? sent->body : WriteCompactJson(*JsonDoc));
        break;
    case OperationRequest::Shape::PostFile:
        reply = HttpPostFile(endpoint, RequestUrl, request.fieldName, request.filePath);
        break;
    }
    // A reply of white space only holds no JSON value: the reader fails it like any other text that is not JSON.
    if (request.parsesReply)
        JsonDoc = ParseReplyJson(reply);
    return reply;
}

QString TForm1::ApiUrl(std::string_view pathTemplate, const QStringList& values) const
{
    return BuildRequestUrl(QString::fromStdString(endpoint_.baseUrl), pathTemplate, values);
}

AppKeys TForm1::TypedKeys() const { return {ui_->edit_AppKey->text(), ui_->edit_AppSecret->text()}; }

TokenReply TForm1::GetAccessToken(const AppKeys& keys)
{
    if (IsBlank(keys.appKey)) {
        dialogs_.ShowMessage(this, QStringLiteral("AppKey为空！"));
        ui_->edit_AppKey->setFocus();
        return {};
    }
    if (IsBlank(keys.appSecret)) {
        dialogs_.ShowMessage(this, QStringLiteral("AppSecret为空！"));
        ui_->edit_AppSecret->setFocus();
        return {};
    }
    Exchange(endpoint_, TokenRequest(keys));
    return ReadTokenReply(*JsonDoc, {keys.appKey, keys.appSecret});
}

bool TForm1::EnsureAccessToken()
{
    // Read before the token request: the lifetime then counts from no later than when the server began it.
    const auto now = endpoint_.clock();
    // The token goes with the keys the boxes show now. Should they change while its request runs (no input reaches
    // the window then, but a screen reader or an automation tool can still set a box's text), it is asked again
    // for the keys they then show.
    while (!TokenHolder.KeepFor(TypedKeys(), now)) {
        const AppKeys keys = TypedKeys();
        const TokenReply reply = GetAccessToken(keys);
        if (reply.token.isEmpty()) {
            QString message = QStringLiteral("Access Token获取失败！");
            if (!reply.refusal.isEmpty())
                message += u'\n' + reply.refusal;
            dialogs_.ShowMessage(this, message);
            return false;
        }
        TokenHolder.Hold(reply.token, keys, now, reply.lifetime);
    }
    return true;
}

void TForm1::AppendLogEntry(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request)
{
    ui_->mmLogs->AppendEntry(header, body, std::move(request));
    // Whoever cannot see the pane hears that the press brought something back, and what.
    Announce(this, ReplyAnnouncement(header, body));
}
