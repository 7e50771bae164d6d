// What the tool sent for one log entry, kept beside the entry: enough to show the request and to send it again,
// never the access token and never the keys.
#pragma once

#include "api/Endpoint.h"
#include "api/PartHeader.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Where an upload puts the media id of its reply: the box the image message sends, or the icon of a chat update.
enum class MediaIdTarget { None, ImageMessage, ChatIcon };

struct RequestRecord {
    QString caption;         // the name of the operation that sent it
    QString method;          // "GET" or "POST"
    QString baseUrl;         // ApiBaseUrl of the endpoint it went to
    QString url;             // the URL as sent, with the access token taken out
    qsizetype tokenAt = -1;  // where the token stood in `url`; -1 when the URL holds none
    QString contentType;     // of a GET that names one, or of a JSON POST; empty for none and for an upload
    std::string body;        // a JSON POST's bytes

    std::optional<UploadPart> upload;  // an upload's one file part, as its body sends it

    // What the runner does with the reply: read it as JSON (one that is not fails the exchange), and where an upload
    // puts its media id.
    bool parsesReply = false;
    MediaIdTarget mediaIdTarget = MediaIdTarget::None;

    QDateTime sentAt;
    std::chrono::milliseconds took{-1};
    std::string statusLine;  // of the reply that ended the exchange

    bool IsUpload() const { return upload.has_value(); }
    // The URL with `token` where the access token stood.
    QString UrlWith(const QString& token) const;
    // What "Show request" reads: the request line (the token as ***), the headers, the body or, for an upload, the
    // part header with the file's path and size, then when it was sent, how long it took and the reply's status line.
    QString Description() const;
};

// The local time to the second with its offset from UTC, as ISO 8601 writes it: 2026-12-31T10:05:09+08:00, an
// offset of 0 as +00:00.
QString LocalTimeWithOffset(const QDateTime& time);

// The URL of baseUrl + pathTemplate with `values` and the token taken out: the value that fills the "%s" after
// "access_token=" is left empty and its place kept in tokenAt.
void SetUrlWithoutToken(RequestRecord& record, const QString& baseUrl, std::string_view pathTemplate,
                        QStringList values);

// Passes an exchange on to `inner` (or runs it plainly without one) and keeps what the record needs of it: how long
// it ran and the status line of the reply that ended it.
class RecordingMonitor final : public ExchangeMonitor {
public:
    explicit RecordingMonitor(std::shared_ptr<ExchangeMonitor> inner) : inner_(std::move(inner)) {}

    void Run(const std::function<void()>& exchange) override;
    bool Progress(std::int64_t sent, std::int64_t total, bool requestSent) override;
    void Replied(std::string_view statusLine) override { statusLine_.assign(statusLine); }

    std::chrono::milliseconds Took() const { return took_; }
    const std::string& StatusLine() const { return statusLine_; }

private:
    std::shared_ptr<ExchangeMonitor> inner_;
    std::chrono::milliseconds took_{-1};
    std::string statusLine_;
};
