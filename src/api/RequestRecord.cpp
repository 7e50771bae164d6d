// The record of a sent request: its URL with the token put where it goes, and the time form the list shows.
#include "api/RequestRecord.h"

#include <cstdlib>

// The local time to the second with its offset from UTC, as ISO 8601 writes it: 2026-12-31T10:05:09+08:00. An
// offset of 0 is written +00:00 too (Qt would write Z for it, which reads as UTC rather than as the local time).
QString LocalTimeWithOffset(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString RequestRecord::UrlWith(const QString& token) const
{
    if (tokenAt < 0)
        return url;
    // The token goes in exactly as given, unlike the values that BuildRequestUrl percent-encodes.
    return url.left(tokenAt) + token + url.mid(tokenAt);
}
