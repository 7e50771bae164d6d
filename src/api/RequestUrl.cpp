#include "api/RequestUrl.h"

#include "api/Utf8.h"

#include <QByteArray>

QString PercentEncode(const QString& value)
{
    const std::string utf8 = EncodeUtf8(value);
    return QString::fromLatin1(QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size())).toPercentEncoding());
}

QString BuildRequestUrl(const QString& baseUrl, std::string_view pathTemplate, std::initializer_list<QString> values)
{
    QString url = baseUrl;
    auto value = values.begin();
    size_t from = 0;
    for (size_t at = pathTemplate.find("%s"); at != std::string_view::npos; at = pathTemplate.find("%s", from)) {
        url += QLatin1String(pathTemplate.substr(from, at - from));
        if (value != values.end())
            url += PercentEncode(*value++);
        from = at + 2;
    }
    url += QLatin1String(pathTemplate.substr(from));
    return url;
}
