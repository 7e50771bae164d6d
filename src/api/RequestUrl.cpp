// Percent-encoding and the request URL rule, with the token's place kept.
#include "api/RequestUrl.h"

#include "api/Utf8.h"

#include <QByteArray>

namespace {

bool HasSurrogates(const QString& value)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(value.utf16());
    unsigned found = 0;
    for (qsizetype i = 0; i < value.size(); ++i)  // no early exit, so that the loop vectorises
        found |= (units[i] & 0xF800u) == 0xD800u;
    return found != 0;
}

}  // namespace

QString PercentEncode(const QString& value)
{
    // Qt's encoder writes "?" for a lone surrogate where EncodeUtf8 writes U+FFFD, so text with surrogates takes
    // ours; everything else takes Qt's, which is faster.
    if (HasSurrogates(value)) {
        const std::string utf8 = EncodeUtf8(value);
        return QString::fromLatin1(QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size())).toPercentEncoding());
    }
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

UrlWithoutToken BuildRequestUrl(const QString& baseUrl, std::string_view pathTemplate, const QStringList& values)
{
    UrlWithoutToken built{.url = baseUrl};
    QString& url = built.url;
    auto value = values.begin();
    size_t from = 0;
    for (size_t at = pathTemplate.find('%'); at != std::string_view::npos; at = pathTemplate.find('%', at + 1)) {
        const std::string_view mark = pathTemplate.substr(at, 2);
        const bool isToken = mark == kTokenMark && built.tokenAt < 0;
        if (mark != "%s" && !isToken)
            continue;
        url += QLatin1String(pathTemplate.substr(from, at - from));
        if (isToken)
            built.tokenAt = url.size();
        else if (value != values.end())
            url += PercentEncode(*value++);
        from = at + 2;
        ++at;
    }
    url += QLatin1String(pathTemplate.substr(from));
    return built;
}
