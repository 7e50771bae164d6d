// The request URL: ApiBaseUrl, then a path template whose "%s" take percent-encoded values and whose "%t" marks where
// the access token goes.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

// The mark in a path template where the access token goes. No value fills it: the URL is built without the token,
// and the runner puts it there when it sends the request.
inline constexpr std::string_view kTokenMark = "%t";

// A request URL built without its token, and where the token goes.
struct UrlWithoutToken {
    QString url;
    qsizetype tokenAt = -1;  // the index in `url` of the template's token mark; -1 when it has none
};

// UTF-8 bytes of the value, every byte but A-Z a-z 0-9 - . _ ~ written as %XX in upper-case hex.
QString PercentEncode(const QString& value);

// baseUrl followed by the path template, each "%s" replaced from left to right by its value, percent-encoded, and the
// first token mark left empty, its place in tokenAt. A "%s" without a value is left empty; a second token mark is
// text like the rest of the template.
UrlWithoutToken BuildRequestUrl(const QString& baseUrl, std::string_view pathTemplate, const QStringList& values);
