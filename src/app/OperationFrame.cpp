// The frame every operation runs in: the guard that lets one run at a time and shows what escapes it, the token
// step, the runner that sends a request value, and the log entry.
#include "TForm1.h"

#include "api/AccessToken.h"
#include "api/CurrentExchange.h"
#include "api/ExchangeError.h"
#include "api/MultipartUpload.h"
#include "api/RequestRecord.h"
#include "api/ReplyJson.h"
#include "api/RequestUrl.h"
#include "api/TextTrim.h"
#include "api/Transport.h"
#include "app/ExchangeProgress.h"
#include "operations/MediaUpload.h"
#include "ui_TForm1.h"

#include <QScopeGuard>

namespace {

// The failure box ends its text with a full stop unless the text already ends in one, or in a character below it.
QString FailureBoxText(QString message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        message += u'.';
    return message;
}

}  // namespace

void TForm1::RunOperation(const std::function<void()>& operation)
{
    // One operation at a time, whoever asks: a click, a key, an accessibility action, a timer. The flag spans the
    // whole operation, since its exchanges and its boxes each run an event loop in which another request could come.
    if (operationRunning_)
        return;
    {
        operationRunning_ = true;
        const auto done = qScopeGuard([this] { operationRunning_ = false; });
        try {
            operation();
        } catch (const ExchangeAbandoned&) {
            // The window is closing: nothing more is shown.
        } catch (const ExchangeCancelled&) {
            // The user stopped it and knows: no box, no entry, nothing changed.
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
    progress_->SetCaption(request.Caption());
    RequestUrl = ApiUrl(request.pathTemplate, request.values);
    // The log keeps what was sent beside the entry; the exchange goes through a monitor that times it.
    auto record = std::make_shared<RequestRecord>(
        RecordOf(request, QString::fromStdString(endpoint_.baseUrl), MediaTypeTable::System()));
    auto recorder = std::make_shared<RecordingMonitor>(endpoint_.monitor);
    Endpoint endpoint = endpoint_;
    endpoint.monitor = recorder;
    record->sentAt = QDateTime::currentDateTime();
    QString reply;
    switch (request.shape) {
    case OperationRequest::Shape::Get:
        reply = HttpGetText(endpoint, RequestUrl, request.contentType);
        break;
    case OperationRequest::Shape::PostJson:
        JsonDoc = request.body;
        reply = HttpPostJson(endpoint, RequestUrl, record->body);
        break;
    case OperationRequest::Shape::PostFile:
        // The upload shows its own failures, in the plain box and unchanged. A reply of white space only holds no
        // JSON value: the reader fails it like any other text that is not JSON.
        try {
            reply = HttpPostFile(endpoint, RequestUrl, request.fieldName, request.filePath);
            JsonDoc = ParseReplyJson(reply);
            QLineEdit* target = request.mediaIdTarget == MediaIdTarget::ChatIcon ? ui_->Edit_icon2 : ui_->edmedia_id;
            target->setText(MediaIdOf(*JsonDoc));
        } catch (const ExchangeError& e) {
            dialogs_.ShowMessage(this, e.Message());
            return;
        }
        break;
    }
    record->took = recorder->Took();
    record->statusLine = recorder->StatusLine();
    AppendLogEntry(request.logHeader, reply, std::move(record));
    // A reply that refuses the token ends it: the next press fetches a new one instead of sending the dead one again.
    if (IsTokenRefusal(reply))
        AccessToken.clear();
}

QString TForm1::ApiUrl(std::string_view pathTemplate, const QStringList& values) const
{
    return BuildRequestUrl(QString::fromStdString(endpoint_.baseUrl), pathTemplate, values);
}

TokenReply TForm1::GetAccessToken()
{
    if (IsBlank(ui_->edit_AppKey->text())) {
        dialogs_.ShowMessage(this, QStringLiteral("AppKey为空！"));
        ui_->edit_AppKey->setFocus();
        return {};
    }
    if (IsBlank(ui_->edit_AppSecret->text())) {
        dialogs_.ShowMessage(this, QStringLiteral("AppSecret为空！"));
        ui_->edit_AppSecret->setFocus();
        return {};
    }
    RequestUrl = ApiUrl("/gettoken?appkey=%s&appsecret=%s", {ui_->edit_AppKey->text(), ui_->edit_AppSecret->text()});
    const QString reply = HttpGetText(endpoint_, RequestUrl, QString());
    JsonDoc = ParseReplyJson(reply);
    return ReadTokenReply(*JsonDoc, {ui_->edit_AppKey->text(), ui_->edit_AppSecret->text()});
}

bool TForm1::EnsureAccessToken()
{
    // Read before the token request: the lifetime then counts from no later than when the server began it.
    const auto now = endpoint_.clock();
    if (accessTokenLifetime_.EndedAt(now))
        AccessToken.clear();
    if (!AccessToken.isEmpty())
        return true;
    const TokenReply reply = GetAccessToken();
    AccessToken = reply.token;
    accessTokenLifetime_ = TokenLifetime(now, reply.lifetime);
    if (AccessToken.isEmpty()) {
        QString message = QStringLiteral("Access Token获取失败！");
        if (!reply.refusal.isEmpty())
            message += u'\n' + reply.refusal;
        dialogs_.ShowMessage(this, message);
        return false;
    }
    return true;
}

void TForm1::AppendLogEntry(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request)
{
    ui_->mmLogs->AppendEntry(header, body, std::move(request));
}
