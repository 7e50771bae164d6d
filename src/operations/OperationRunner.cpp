// The runner: the guard that lets one operation run at a time and shows what escapes it, the token step, the request
// value sent, the one exchange that writes RequestUrl and JsonDoc, and the log entry it asks for. Its texts keep the
// context they were translated in, the window's.
#include "operations/OperationRunner.h"

#include "api/CurrentExchange.h"
#include "api/ExchangeError.h"
#include "api/MultipartUpload.h"
#include "api/ReplyJson.h"
#include "api/RequestUrl.h"
#include "api/TextTrim.h"
#include "api/Transport.h"
#include "api/WireCapture.h"
#include "operations/MediaUpload.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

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

OperationRunner::OperationRunner(Endpoint endpoint, RunnerDialogs& dialogs, KeysReader keys, QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint)), dialogs_(dialogs), keys_(std::move(keys))
{
}

OperationRunner::~OperationRunner() = default;

void OperationRunner::Run(const ReadRequest& read)
{
    if (state_ != State::Idle)
        return;
    state_ = State::Running;
    emit StateChanged(state_);
    try {
        // The token step comes first, before the operation reads a box of its own or opens its dialog.
        std::optional<OperationRequest> request;
        if (EnsureAccessToken())
            request = read();
        // The keys may have changed since the token step, in the upload's file dialog say, by any route; the token
        // is sent only for the keys that it was obtained with and that the boxes show now.
        const AppKeys keys = keys_();
        if (request && !tokenHolder_.KeepFor(keys, endpoint_.clock())) {
            dialogs_.ShowMessage(QCoreApplication::translate(
                "TForm1",
                "The AppKey or AppSecret changed, or the access token ran out, after the token was obtained; "
                "nothing was sent. Press the button again."));
        } else if (request) {
            sending_ = request->sentBefore
                           ? std::make_shared<RequestRecord>(*request->sentBefore)
                           : std::make_shared<RequestRecord>(RecordOf(
                                 *request, QString::fromStdString(endpoint_.baseUrl), MediaTypeTable::System()));
            emit CaptionChanged(sending_->caption);
            if (request->body)
                JsonDoc = request->body;
            auto record = std::make_shared<ExchangeRecord>();
            record->caption = sending_->caption;
            record->request = sending_;
            // However the exchange ends, it goes on the record once it has (before any box about it shows).
            const auto keep = qScopeGuard([&] { exchanges_.Add(record); });
            const QString& token = AccessToken();
            const Reply reply =
                Exchange(*sending_, sending_->UrlWith(PercentEncode(token)), {token, keys.appSecret}, record);
            if (sending_->IsUpload())
                emit MediaIdReceived(sending_->mediaIdTarget, MediaIdOf(*reply.json));
            emit ReplyReceived(LogHeaderOf(sending_->caption), reply.text, sending_, record);
            // A reply that refuses the token ends it: the next press fetches a new one instead of sending the
            // dead one again.
            if (IsTokenRefusal(reply.text))
                tokenHolder_.Drop();
        }
    } catch (const ExchangeError& e) {
        if (e.Kind() == FailureKind::Cancelled) {
            // The user stopped it and knows: no entry, nothing changed. A POST that went out whole may have been
            // acted on by the server, with only its reply missing; nothing else would show that.
            if (e.RequestSent() && ChangeRequested())
                dialogs_.ShowMessage(ReachedServerText(sending_->caption));
        } else if (e.Kind() == FailureKind::Abandoned) {
            // The window is closing, and nothing more is shown.
        } else if (sending_ && sending_->IsUpload()) {
            // The upload shows its own failures, in the plain box and unchanged.
            dialogs_.ShowMessage(e.Message());
        } else {
            dialogs_.ShowFailure(FailureBoxText(e.Message()));
        }
    } catch (const std::exception& e) {
        dialogs_.ShowFailure(FailureBoxText(QString::fromLocal8Bit(e.what())));
    }
    const bool closing = state_ == State::Closing;
    state_ = State::Idle;
    sending_.reset();
    emit StateChanged(state_);
    if (closing)
        emit ReadyToClose();
}

void OperationRunner::SendAgain(const ExchangeRecord& record)
{
    if (!record.request || record.tokenRequest)
        return;
    Run([before = record.request] {
        auto again = std::make_shared<RequestRecord>(*before);
        OperationRequest request{.sentBefore = std::move(again)};
        if (before->method == QLatin1String("POST") && !before->IsUpload())
            request.body = std::make_shared<JsonDocument>(JsonDocument::parse(before->body, nullptr, false));
        return std::optional(std::move(request));
    });
}

bool OperationRunner::DeferClose()
{
    if (state_ == State::Idle)
        return false;
    state_ = State::Closing;
    return true;
}

QString OperationRunner::ReachedServerText(const QString& caption)
{
    return QCoreApplication::translate(
               "TForm1",
               "%1: the request reached the server, and its reply was not awaited. The server may have acted on it.")
        .arg(caption);
}

bool OperationRunner::ChangeRequested() const { return sending_ && sending_->method == QLatin1String("POST"); }

void OperationRunner::Failed(ExchangeRecord& record, const ExchangeError& failure, const QString& reply,
                             const SecretMask& mask)
{
    record.outcome = failure.Kind() == FailureKind::Cancelled ? ExchangeOutcome::Cancelled : ExchangeOutcome::Failed;
    record.failure = failure.Kind();
    // The reply was read whole, so no log entry holds it.
    if (record.replyBody.empty())
        record.replyBody = mask.Masked(reply.toStdString());
}

OperationRunner::Reply OperationRunner::Exchange(const RequestRecord& sent, const QString& url,
                                                 const QStringList& secrets,
                                                 const std::shared_ptr<ExchangeRecord>& record)
{
    Endpoint recorded = endpoint_;
    recorded.capture = std::make_shared<WireCapture>(secrets, record);
    record->sentAt = QDateTime::currentDateTime();
    // Mirrored for whoever looks at the exchange being made; the runner reads the values it holds itself.
    RequestUrl = url;
    Reply reply;
    try {
        if (sent.IsUpload())
            reply.text = HttpPostFile(recorded, url, *sent.upload);
        else if (sent.method == QLatin1String("POST"))
            reply.text = HttpPostJson(recorded, url, sent.body);
        else
            reply.text = HttpGetText(recorded, url, sent.contentType);
        const QString& text = reply.text;
        const QByteArray head = QStringView(text).first(std::min<qsizetype>(text.size(), 1 << 20)).toUtf8();
        record->errcode = ReplyErrcode(std::string_view(head.constData(), size_t(head.size())));
        // A reply of white space only holds no JSON value: the reader fails it like any other text that is not JSON.
        if (sent.parsesReply) {
            reply.json = ParseReplyJson(text);
            JsonDoc = reply.json;
        }
    } catch (const ExchangeError& e) {
        if (e.Stopped()) {
            // The transport has put the stop on the record; a curl-reported Cancel of the monitor's is one too.
            if (e.RequestSent() && ChangeRequested())
                record->message = ReachedServerText(sending_->caption);
            throw;
        }
        // A failure before anything was sent (the upload's file), or of the reply's JSON, is not the transport's.
        if (record->outcome == ExchangeOutcome::Succeeded)
            Failed(*record, e, reply.text, recorded.capture->mask);
        // The message as its box shows it: an upload's unchanged, in the plain box.
        record->message = sent.IsUpload() ? e.Message() : FailureBoxText(e.Message());
        throw;
    }
    return reply;
}

TokenReply OperationRunner::GetAccessToken(const AppKeys& keys)
{
    if (IsBlank(keys.appKey)) {
        dialogs_.ShowMessage(QStringLiteral("AppKey为空！"));
        emit KeyMissing(false);
        return {};
    }
    if (IsBlank(keys.appSecret)) {
        dialogs_.ShowMessage(QStringLiteral("AppSecret为空！"));
        emit KeyMissing(true);
        return {};
    }
    const OperationRequest request = TokenRequest(keys);
    auto sent = std::make_shared<RequestRecord>(
        RecordOf(request, QString::fromStdString(endpoint_.baseUrl), MediaTypeTable::System()));
    const QStringList secrets = {keys.appKey, keys.appSecret};
    // The record of the token request names the keys as ***, in its URL as everywhere.
    const QString url =
        std::exchange(sent->url, QString::fromStdString(SecretMask(secrets).Masked(sent->url.toStdString())));
    sent->caption = QCoreApplication::translate("TForm1", "Access token");
    auto record = std::make_shared<ExchangeRecord>();
    record->caption = sent->caption;
    record->tokenRequest = true;
    record->request = sent;
    const auto keep = qScopeGuard([&] { exchanges_.Add(record); });
    const Reply reply = Exchange(*sent, url, secrets, record);
    TokenReply read = ReadTokenReply(*reply.json, {keys.appKey, keys.appSecret});
    // No log entry holds the token's reply: the record keeps it, the new token masked as well.
    record->replyBody = SecretMask({keys.appKey, keys.appSecret, read.token}).Masked(reply.text.toStdString());
    return read;
}

bool OperationRunner::EnsureAccessToken()
{
    // Read before the token request: the lifetime then counts from no later than when the server began it.
    const auto now = endpoint_.clock();
    // The token goes with the keys the boxes show now. Should they change while its request runs (no input reaches
    // the window then, but a screen reader or an automation tool can still set a box's text), it is asked again
    // for the keys they then show.
    while (!tokenHolder_.KeepFor(keys_(), now)) {
        const AppKeys keys = keys_();
        const TokenReply reply = GetAccessToken(keys);
        if (reply.token.isEmpty()) {
            QString message = QStringLiteral("Access Token获取失败！");
            if (!reply.refusal.isEmpty())
                message += u'\n' + reply.refusal;
            dialogs_.ShowMessage(message);
            return false;
        }
        tokenHolder_.Hold(reply.token, keys, now, reply.lifetime);
    }
    return true;
}
