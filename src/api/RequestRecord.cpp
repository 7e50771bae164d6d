// The record of a sent request: its URL without the token, what "Show request" reads, and the monitor that times it.
#include "api/RequestRecord.h"

#include "api/RequestUrl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <cstdlib>

namespace {

struct RequestRecordText {
    Q_DECLARE_TR_FUNCTIONS(RequestRecord)
};

QString Lines(const std::string& crlfText)
{
    return QString::fromUtf8(crlfText).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

}  // namespace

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
    return url.left(tokenAt) + token + url.mid(tokenAt);
}

QString RequestRecord::Description() const
{
    QString host = baseUrl;
    host.remove(0, host.indexOf(QLatin1String("://")) + 3);
    QString text = method + u' ' + UrlWith(QStringLiteral("***")).mid(baseUrl.size()) + QLatin1String(" HTTP/1.1\n");
    text += QLatin1String("Host: ") + host + u'\n';
    if (IsUpload())
        text += QLatin1String("Content-Type: multipart/form-data; boundary=<boundary>\n");
    else if (!contentType.isEmpty())
        text += QLatin1String("Content-Type: ") + contentType + u'\n';
    if (method == QLatin1String("POST") && !IsUpload())
        text += QLatin1String("Content-Length: ") + QString::number(body.size()) + u'\n';
    text += QLatin1String("Accept-Encoding: identity\n\n");
    if (IsUpload()) {
        const qint64 fileSize = QFileInfo(upload->filePath).size();
        text += QLatin1String("--<boundary>\n") + Lines(upload->header);
        text += RequestRecordText::tr("[the %n bytes of %1]", nullptr, int(std::min<std::int64_t>(fileSize, INT_MAX)))
                    .arg(upload->filePath) +
                QLatin1String("\n--<boundary>--\n");
    } else if (!body.empty()) {
        text += QString::fromUtf8(body) + u'\n';
    }
    text += u'\n';
    text += RequestRecordText::tr("Sent: %1").arg(LocalTimeWithOffset(sentAt)) + u'\n';
    text += RequestRecordText::tr("Took: %1 ms").arg(QLocale::system().toString(qlonglong(took.count()))) + u'\n';
    text += RequestRecordText::tr("Reply: %1").arg(QString::fromLatin1(statusLine)) + u'\n';
    return text;
}

void SetUrlWithoutToken(RequestRecord& record, const QString& baseUrl, std::string_view pathTemplate,
                        QStringList values)
{
    record.baseUrl = baseUrl;
    constexpr std::string_view kTokenParameter = "access_token=%s";
    const size_t parameter = pathTemplate.find(kTokenParameter);
    if (parameter == std::string_view::npos) {
        record.url = BuildRequestUrl(baseUrl, pathTemplate, values);
        record.tokenAt = -1;
        return;
    }
    // The token fills the "%s" after "access_token="; the ones before it take the values before it.
    const std::string_view head = pathTemplate.substr(0, parameter + kTokenParameter.size() - 2);
    qsizetype index = 0;
    for (size_t at = head.find("%s"); at != std::string_view::npos; at = head.find("%s", at + 2))
        ++index;
    if (index < values.size())
        values[index].clear();
    record.tokenAt = BuildRequestUrl(baseUrl, head, values.mid(0, index)).size();
    record.url = BuildRequestUrl(baseUrl, pathTemplate, values);
}

void RecordingMonitor::Run(const std::function<void()>& exchange)
{
    QElapsedTimer timer;
    timer.start();
    const auto stop = qScopeGuard([&] { took_ = std::chrono::milliseconds(timer.elapsed()); });
    if (inner_)
        inner_->Run(exchange);
    else
        exchange();
}

bool RecordingMonitor::Progress(std::int64_t sent, std::int64_t total, bool requestSent)
{
    return !inner_ || inner_->Progress(sent, total, requestSent);
}
