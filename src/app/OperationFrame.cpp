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
#include "api/WireCapture.h"
#include "app/Announcement.h"
#include "app/ExchangeProgress.h"
#include "app/LogView.h"
#include "operations/MediaUpload.h"
#include "ui_TForm1.h"

#include <QFileInfo>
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
    RunGuarded([this, &operation] {
        // The token step comes first, before the operation reads a box of its own or opens its dialog.
        if (EnsureAccessToken()) {
            if (const std::optional<OperationRequest> request = (this->*operation.read)(AccessToken)) {
                auto sent = std::make_shared<RequestRecord>(
                    RecordOf(*request, QString::fromStdString(endpoint_.baseUrl), MediaTypeTable::System()));
                RunRequest(std::move(sent), request->body);
            }
        }
    });
}

void TForm1::SendAgain(const ExchangeRecord& record)
{
    if (!record.request || record.tokenRequest)
        return;
    RunGuarded([this, request = record.request] {
        if (!EnsureAccessToken())
            return;
        auto sent = std::make_shared<RequestRecord>(*request);
        sent->sentAt = {};
        sent->took = std::chrono::milliseconds(-1);
        sent->statusLine.clear();
        if (sent->IsUpload())
            sent->fileSize = QFileInfo(sent->filePath).size();
        std::shared_ptr<JsonDocument> body;
        if (sent->method == QLatin1String("POST") && !sent->IsUpload())
            body = std::make_shared<JsonDocument>(JsonDocument::parse(sent->body, nullptr, false));
        RunRequest(std::move(sent), body);
    });
}

void TForm1::RunGuarded(const std::function<void()>& operation)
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
            operation();
        } catch (const ExchangeAbandoned&) {
            // The window is closing: nothing more is shown.
        } catch (const ExchangeCancelled& e) {
            // The user stopped it and knows: no entry, nothing changed. A POST that went out whole may have been
            // acted on by the server, with only its reply missing; nothing else would show that.
            if (e.RequestSent() && !changeRequested_.isEmpty())
                dialogs_.ShowMessage(this, ReachedServerText(changeRequested_));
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

QString TForm1::ReachedServerText(const QString& caption)
{
    return tr("%1: the request reached the server, and its reply was not awaited. The server may have acted on it.")
        .arg(caption);
}

void TForm1::RunRequest(std::shared_ptr<RequestRecord> sent, const std::shared_ptr<JsonDocument>& body)
{
    // The keys may have changed since the token step, in the upload's file dialog say, by any route; the token is
    // sent only for the keys that it was obtained with and that the boxes show now.
    if (!TokenHolder.KeepFor(TypedKeys(), endpoint_.clock())) {
        dialogs_.ShowMessage(this, tr("The AppKey or AppSecret changed, or the access token ran out, after the token "
                                      "was obtained; nothing was sent. Press the button again."));
        return;
    }
    progress_->SetCaption(sent->caption);
    if (sent->method == QLatin1String("POST"))
        changeRequested_ = sent->caption;
    // The log keeps what was sent beside the entry; the exchange goes through a monitor that times it.
    auto recorder = std::make_shared<RecordingMonitor>(endpoint_.monitor);
    Endpoint endpoint = endpoint_;
    endpoint.monitor = recorder;
    sent->sentAt = QDateTime::currentDateTime();
    auto record = std::make_shared<ExchangeRecord>();
    record->caption = sent->caption;
    record->request = sent;
    // However the exchange ends, it goes on the record once it has (before any box about it shows).
    const auto addRecord = [&] {
        sent->took = recorder->Took();
        if (sent->statusLine.empty() && !record->hops.empty())
            sent->statusLine = FinalStatusLine(record->hops.back());
        exchanges_.Add(record);
    };
    auto keep = qScopeGuard(addRecord);
    if (body)
        JsonDoc = body;
    const QString url = sent->UrlWith(PercentEncode(AccessToken));
    const QStringList secrets = {AccessToken, TypedKeys().appSecret};
    QString reply;
    if (sent->IsUpload()) {
        // The upload shows its own failures, in the plain box and unchanged.
        try {
            reply = Exchange(endpoint, *sent, url, secrets, record);
            QLineEdit* target = sent->mediaIdTarget == MediaIdTarget::ChatIcon ? ui_->Edit_icon2 : ui_->edmedia_id;
            target->setText(MediaIdOf(*JsonDoc));
        } catch (const ExchangeError& e) {
            if (record->outcome == ExchangeOutcome::Succeeded)
                Failed(*record, e, reply, SecretMask(secrets));
            record->message = e.Message();
            keep.dismiss();
            addRecord();
            dialogs_.ShowMessage(this, e.Message());
            return;
        }
    } else {
        reply = Exchange(endpoint, *sent, url, secrets, record);
    }
    sent->took = recorder->Took();
    sent->statusLine = recorder->StatusLine();
    AppendLogEntry(LogHeaderOf(sent->caption), reply, sent);
    record->logEntry = int(ui_->mmLogs->Entries().size()) - 1;
    // A reply that refuses the token ends it: the next press fetches a new one instead of sending the dead one again.
    if (IsTokenRefusal(reply))
        TokenHolder.Drop();
}

void TForm1::Failed(ExchangeRecord& record, const ExchangeError& failure, const QString& reply, const SecretMask& mask)
{
    record.outcome = failure.Kind() == FailureKind::Cancelled ? ExchangeOutcome::Cancelled : ExchangeOutcome::Failed;
    record.failure = failure.Kind();
    // The reply was read whole, so no log entry holds it.
    if (record.replyBody.empty())
        record.replyBody = mask.Masked(reply.toStdString());
}

QString TForm1::Exchange(const Endpoint& endpoint, const RequestRecord& sent, const QString& url,
                         const QStringList& secrets, const std::shared_ptr<ExchangeRecord>& record)
{
    Endpoint recorded = endpoint;
    recorded.capture = std::make_shared<WireCapture>(secrets, record);
    record->sentAt = sent.sentAt.isValid() ? sent.sentAt : QDateTime::currentDateTime();
    RequestUrl = url;
    QString reply;
    try {
        if (sent.IsUpload())
            reply = HttpPostFile(recorded, RequestUrl, sent.fieldName, sent.filePath);
        else if (sent.method == QLatin1String("POST"))
            reply = HttpPostJson(recorded, RequestUrl, sent.body);
        else
            reply = HttpGetText(recorded, RequestUrl, sent.contentType);
        const QByteArray head = QStringView(reply).first(std::min<qsizetype>(reply.size(), 1 << 20)).toUtf8();
        record->errcode = ReplyErrcode(std::string_view(head.constData(), size_t(head.size())));
        // A reply of white space only holds no JSON value: the reader fails it like any other text that is not JSON.
        if (sent.parsesReply)
            JsonDoc = ParseReplyJson(reply);
    } catch (const ExchangeError& e) {
        // A failure before anything was sent (the upload's file), or of the reply's JSON, is not the transport's.
        if (record->outcome == ExchangeOutcome::Succeeded)
            Failed(*record, e, reply, recorded.capture->mask);
        record->message = FailureBoxText(e.Message());
        throw;
    } catch (const ExchangeCancelled& e) {
        if (e.RequestSent() && !changeRequested_.isEmpty())
            record->message = ReachedServerText(changeRequested_);
        throw;
    }
    return reply;
}

QString TForm1::WriteHar(const QString& path, ExchangeRecords records) const
{
    const LogView* log = ui_->mmLogs;
    const HarSources sources{.loggedReply =
                                 [log](int entry) {
                                     if (entry < 0 || size_t(entry) >= log->Entries().size())
                                         return QString();
                                     return log->Document().EntryBody(entry).toString();
                                 },
                             .secrets = {AccessToken, TypedKeys().appSecret}};
    return WriteHarFile(path, records, sources);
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
    const OperationRequest request = TokenRequest(keys);
    const QString url = ApiUrl(request.pathTemplate, request.values);
    const QStringList secrets = {keys.appKey, keys.appSecret};
    // The record of the token request names the keys as ***, in its URL as everywhere.
    auto sent = std::make_shared<RequestRecord>(
        RecordOf(request, QString::fromStdString(endpoint_.baseUrl), MediaTypeTable::System()));
    sent->url = QString::fromStdString(SecretMask(secrets).Masked(sent->url.toStdString()));
    sent->caption = tr("Access token");
    sent->sentAt = QDateTime::currentDateTime();
    auto record = std::make_shared<ExchangeRecord>();
    record->caption = sent->caption;
    record->tokenRequest = true;
    record->request = sent;
    const auto keep = qScopeGuard([&] {
        sent->took = std::chrono::milliseconds(std::max<std::int64_t>(record->timings.total, 0) / 1000);
        if (!record->hops.empty())
            sent->statusLine = FinalStatusLine(record->hops.back());
        exchanges_.Add(record);
    });
    const QString reply = Exchange(endpoint_, *sent, url, secrets, record);
    TokenReply read = ReadTokenReply(*JsonDoc, {keys.appKey, keys.appSecret});
    // No log entry holds the token's reply: the record keeps it, the new token masked as well.
    record->replyBody = SecretMask({keys.appKey, keys.appSecret, read.token}).Masked(reply.toStdString());
    return read;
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
