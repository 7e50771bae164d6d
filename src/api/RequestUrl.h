// The request URL: ApiBaseUrl, then a path template whose "%s" take percent-encoded values.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

// UTF-8 bytes of the value, every byte but A-Z a-z 0-9 - . _ ~ written as %XX in upper-case hex.
QString PercentEncode(const QString& value);

// baseUrl followed by the path template, each "%s" replaced from left to right by its value, percent-encoded.
QString BuildRequestUrl(const QString& baseUrl, std::string_view pathTemplate, const QStringList& values);
