// What the tool sent for one log entry, kept beside the entry: enough to show the request and to send it again,
// never the access token and never the keys.
#pragma once

#include "api/PartHeader.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <string>

// Where an upload puts the media id of its reply: the box the image message sends, or the icon of a chat update.
enum class MediaIdTarget { None, ImageMessage, ChatIcon };

struct RequestRecord {
    QString caption;         // the name of the operation that sent it
    QString method;          // "GET" or "POST"
    QString baseUrl;         // ApiBaseUrl of the endpoint it went to
    QString url;             // the URL as sent, without the access token
    qsizetype tokenAt = -1;  // where the token goes in `url`; -1 when the URL takes none
    QString contentType;     // of a GET that names one, or of a JSON POST; empty for none and for an upload
    std::string body;        // a JSON POST's bytes

    std::optional<UploadPart> upload;  // an upload's one file part, as its body sends it

    // What the runner does with the reply: read it as JSON (one that is not fails the exchange), and where an upload
    // puts its media id.
    bool parsesReply = false;
    MediaIdTarget mediaIdTarget = MediaIdTarget::None;

    bool IsUpload() const { return upload.has_value(); }
    // The URL with `token` where the access token goes, as given: the one place the token is put into a URL.
    QString UrlWith(const QString& token) const;
};

// The local time to the second with its offset from UTC, as ISO 8601 writes it: 2026-12-31T10:05:09+08:00, an
// offset of 0 as +00:00.
QString LocalTimeWithOffset(const QDateTime& time);
