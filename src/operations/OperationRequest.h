// An operation's request as a plain value, which the window's runner sends.
#pragma once

#include "api/AccessToken.h"
#include "api/JsonText.h"
#include "api/MediaTypes.h"
#include "api/RequestRecord.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string_view>

// One operation's request, made from the texts and choices it read from the window. The window's runner sends it,
// logs the reply under the header made from its caption and, for an upload, puts the reply's media id where
// mediaIdTarget says.
struct OperationRequest {
    enum class Shape { Get, PostJson, PostFile };

    Shape shape = Shape::Get;
    // After ApiBaseUrl; each "%s" takes the next value, percent-encoded, and "%t" (kTokenMark) marks where the
    // runner puts the access token.
    std::string_view pathTemplate{};
    QStringList values{};
    QString contentType{};                 // of a GET; empty for none
    std::shared_ptr<JsonDocument> body{};  // of a JSON POST
    QString fieldName{};                   // of an upload: the form field and the file it holds
    QString filePath{};
    QString caption{};  // the operation's name, shown while its exchange runs and heading its log entry
    MediaIdTarget mediaIdTarget = MediaIdTarget::None;
    bool parsesReply = false;  // the reply is read as JSON; one that is not fails the exchange
    // Send again: what went before, sent as it went instead of a record of the fields above (`body` mirrors its
    // JSON).
    std::shared_ptr<const RequestRecord> sentBefore{};

    // The caption followed by a colon and CR LF.
    QString LogHeader() const;
};

// The header a reply is logged under: the caption followed by a colon and CR LF.
QString LogHeaderOf(const QString& caption);

// The token request of `keys`, as typed; its reply is read for the token and never logged.
OperationRequest TokenRequest(const AppKeys& keys);

// What the runner sends for `request` to baseUrl, as the log keeps it: the URL built once, without the token and with
// the place it goes, and the file part of an upload named as its part header names it (media type from
// `mediaTypes`).
RequestRecord RecordOf(const OperationRequest& request, const QString& baseUrl, const MediaTypeTable& mediaTypes);
