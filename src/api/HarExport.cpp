// The HTTP Archive of recorded exchanges.
#include "api/HarExport.h"

#include "api/StatusLine.h"
#include "api/TextFile.h"
#include "api/WireCapture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// One header field, its name in the case it had on the wire. Kept in lists rather than a map, so
// that order and repeated fields survive into the archive.
struct Field {
    std::string name;
    std::string value;
};

// The lines of a header block, each without its line end.
std::vector<std::string_view> Lines(std::string_view block)
{
    // The views point into `block`, whose bytes must outlive them. "A: 1\r\n\r\n" gives "A: 1" and
    // an empty line, and it is that empty line by which FieldsOf finds the end of a block.
    std::vector<std::string_view> lines;
    while (!block.empty()) {
        const size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The fields of the header block that begins at `lines[from]` (its first line is the request or status line).
std::vector<Field> FieldsOf(const std::vector<std::string_view>& lines, size_t from)
{
    std::vector<Field> fields;
    // Stopping at the empty line keeps the fields of a following block out, which matters when
    // interim replies and the final one stand in the same text.
    for (size_t i = from + 1; i < lines.size() && !lines[i].empty(); ++i) {
        const size_t colon = lines[i].find(':');
        if (colon == std::string_view::npos)
            continue;
        fields.push_back({std::string(lines[i].substr(0, colon)), std::string(Trimmed(lines[i].substr(colon + 1)))});
    }
    return fields;
}

Json HeadersJson(const std::vector<Field>& fields)
{
    Json headers = Json::array();
    for (const Field& field : fields)
        headers.push_back({{"name", field.name}, {"value", field.value}});
    return headers;
}

// Names are compared without regard to case, as HTTP requires, and the first match wins. An absent
// field and an empty one both give an empty string.
std::string ValueOf(const std::vector<Field>& fields, std::string_view name)
{
    for (const Field& field : fields) {
        if (QString::fromStdString(field.name)
                .compare(QLatin1String(name.data(), qsizetype(name.size())), Qt::CaseInsensitive) == 0)
            return field.value;
    }
    return {};
}

// Turns %XX into bytes and leaves '+' alone: "a%20b+c" becomes "a b+c". The bytes need not be
// valid UTF-8; HarText's dump replaces those that are not.
std::string Decoded(std::string_view text)
{
    return QByteArray::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size()))).toStdString();
}

Json QueryJson(std::string_view url)
{
    Json query = Json::array();
    const size_t mark = url.find('?');
    if (mark == std::string_view::npos)
        return query;
    std::string_view rest = url.substr(mark + 1);
    // The fragment is cut off first, or it would end up in the last value.
    rest = rest.substr(0, rest.find('#'));
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest.remove_prefix(amp == std::string_view::npos ? rest.size() : amp + 1);
        // Skips the gap in "a=1&&b", which gives "a" with "1" and "b" with an empty value.
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        query.push_back(
            {{"name", Decoded(pair.substr(0, equals))},
             {"value", equals == std::string_view::npos ? std::string() : Decoded(pair.substr(equals + 1))}});
    }
    return query;
}

// A figure of libcurl's in microseconds as HAR's milliseconds; -1 stays -1.
double Ms(std::int64_t microseconds) { return microseconds < 0 ? -1 : double(microseconds) / 1000.0; }

// HAR's phases from libcurl's points in time: dns to the end of the name lookup, connect to the end of TCP and TLS
// (HAR counts ssl inside connect), ssl for TLS alone, send up to the start of the transfer, wait for the first byte of
// the reply, receive for the rest. A phase that was not reached is -1, or 0 for the three that HAR requires.
Json TimingsJson(const ExchangeTimings& t, double& time)
{
    // Yields -1 when either point was not reached, and also when `to` lies before `from`, since Ms
    // maps any negative figure to -1.
    const auto span = [](std::int64_t from, std::int64_t to) { return from < 0 || to < 0 ? -1.0 : Ms(to - from); };
    // With lookup at 2000, connect 12000, appConnect 40000, preTransfer 40500, startTransfer 90000
    // and total 95000 microseconds, dns is 2, connect 38, ssl 28, send 0.5, wait 49.5 and receive
    // 5, and `time` comes to 95.
    const double dns = Ms(t.nameLookup);
    const double connect = span(t.nameLookup, t.appConnect >= 0 ? t.appConnect : t.connect);
    const double ssl = span(t.connect, t.appConnect);
    const std::int64_t connected = t.appConnect >= 0 ? t.appConnect : t.connect;
    const double send = std::max(0.0, span(connected, t.preTransfer));
    const std::int64_t waitedFrom = t.preTransfer >= 0 ? t.preTransfer : connected;
    // When no reply byte came, the wait runs to the end of the hop, so a server that never
    // answered shows its time here and `receive` is 0.
    const double wait = t.startTransfer >= 0 ? std::max(0.0, span(waitedFrom, t.startTransfer))
                                             : std::max(0.0, span(waitedFrom, t.total));
    const double receive = t.startTransfer >= 0 ? std::max(0.0, span(t.startTransfer, t.total)) : 0.0;
    // `ssl` is left out because `connect` already contains it, and phases at -1 count as 0.
    time = std::max(0.0, dns) + std::max(0.0, connect) + send + wait + receive;
    return {{"blocked", -1}, {"dns", dns},   {"connect", connect}, {"ssl", ssl},
            {"send", send},  {"wait", wait}, {"receive", receive}};
}

std::string Iso8601(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    // A local QDateTime is written without its zone; one with a fixed offset from UTC carries the
    // offset in its text, so the moment stays clear on another machine.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}

// Meant for records that did not succeed: whatever is not Cancelled is described as failed.
std::string OutcomeComment(const ExchangeRecord& record)
{
    std::string comment;
    if (record.outcome == ExchangeOutcome::Cancelled)
        comment = record.requestSent ? "Cancelled by the user after the request had gone out; the server may have "
                                       "acted on it."
                                     : "Cancelled by the user before the request had gone out.";
    else
        comment = "Failed: " + record.message.toStdString();
    if (record.outcome == ExchangeOutcome::Cancelled && !record.message.isEmpty())
        comment += ' ' + record.message.toStdString();
    return comment;
}

Json RequestJson(const ExchangeRecord& record, const WireHop& hop)
{
    const std::vector<std::string_view> lines = Lines(hop.requestHead);
    std::string method;
    std::string version;
    if (!lines.empty()) {
        const std::string_view line = lines[0];
        // In "POST /path HTTP/1.1" the method ends at the first blank and the version begins after
        // the last one.
        method = line.substr(0, line.find(' '));
        version = line.substr(line.rfind(' ') + 1);
    } else if (record.request) {
        method = record.request->method.toStdString();  // nothing went out: what would have
    }
    const std::vector<Field> fields = lines.empty() ? std::vector<Field>() : FieldsOf(lines, 0);
    // An empty request head means nothing was sent: the version falls back to HTTP/1.1 and both
    // sizes become -1, HAR's mark for unknown.
    Json request = {{"method", method},
                    {"url", hop.url},
                    {"httpVersion", version.empty() ? std::string("HTTP/1.1") : version},
                    {"cookies", Json::array()},
                    {"headers", HeadersJson(fields)},
                    {"queryString", QueryJson(hop.url)},
                    {"headersSize", hop.requestHead.empty() ? -1 : hop.requestHeadBytes},
                    {"bodySize", hop.requestHead.empty() ? -1 : hop.requestBodyBytes}};
    // Every POST hop carries the body: a redirect other than 303 sends it on.
    if (method == "POST") {
        const std::string type = ValueOf(fields, "Content-Type");
        const RequestRecord* sent = record.request.get();
        if (sent && sent->IsUpload()) {
            const UploadPart& part = *sent->upload;
            Json file = {{"name", part.fieldName.toStdString()},
                         {"fileName", part.fileNameAsSent},
                         {"contentType", part.mediaType}};
            // The file's bytes are not put in the archive, just its path and, when the body was
            // recorded, its size.
            file["comment"] = "the file " + part.filePath.toStdString() +
                              (record.filePart ? ", " + std::to_string(record.filePart->fileSize) + " bytes" : "");
            Json params = Json::array();
            params.push_back(std::move(file));
            request["postData"] = {{"mimeType", type.empty() ? std::string("multipart/form-data") : type},
                                   {"params", std::move(params)}};
        } else {
            request["postData"] = {{"mimeType", type}, {"text", record.requestBody}};
        }
    }
    return request;
}

// `body` is null for a hop that was redirected on and for a reply without a kept body; the content
// then has a size and type but no text.
Json ResponseJson(const WireHop& hop, const std::string* body)
{
    const std::vector<std::string_view> lines = Lines(hop.replyHead);
    // The last header block is the reply's; interim ones come before it.
    size_t last = lines.size();
    // Keeps the last match. If `last` still equals the number of lines afterwards, no status line
    // arrived, and the reply is written with status 0.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (StartsStatusLine(lines[i]))
            last = i;
    }
    if (last == lines.size()) {
        Json content = {{"size", 0}, {"mimeType", "x-unknown"}};
        // Body text can exist without a status line in the hop; it is kept, with its own length as
        // the size.
        if (body && !body->empty())
            content = {{"size", body->size()}, {"mimeType", "x-unknown"}, {"text", *body}};
        return {{"status", 0},
                {"statusText", ""},
                {"httpVersion", ""},
                {"cookies", Json::array()},
                {"headers", Json::array()},
                {"content", content},
                {"redirectURL", ""},
                {"headersSize", -1},
                {"bodySize", -1}};
    }
    const std::string_view statusLine = lines[last];
    // "HTTP/1.1 404 Not Found" splits into version "HTTP/1.1" and reason "Not Found". The number
    // is taken from hop.status, and a missing reason gives an empty text.
    const size_t space = statusLine.find(' ');
    const std::string version(statusLine.substr(0, space));
    std::string_view rest = space == std::string_view::npos ? std::string_view() : statusLine.substr(space + 1);
    const size_t reasonAt = rest.find(' ');
    const std::string reason(reasonAt == std::string_view::npos ? std::string_view() : rest.substr(reasonAt + 1));
    const std::vector<Field> fields = FieldsOf(lines, last);
    std::string type = ValueOf(fields, "Content-Type");
    if (type.empty())
        type = "x-unknown";
    Json content = {{"size", hop.replyBodyBytes}, {"mimeType", type}};
    if (body)
        content["text"] = *body;
    return {{"status", hop.status},
            {"statusText", reason},
            {"httpVersion", version},
            {"cookies", Json::array()},
            {"headers", HeadersJson(fields)},
            {"content", content},
            {"redirectURL", ValueOf(fields, "Location")},
            {"headersSize", hop.replyHeadBytes},
            {"bodySize", hop.replyBodyBytes}};
}

}  // namespace

// Writes one entry for each hop, so an exchange redirected once gives two entries. The reply body
// and the comment on how the exchange ended go to the last hop's entry alone.
std::string HarText(ExchangeRecords records, const HarSources& sources)
{
    const SecretMask mask(sources.secrets);
    Json entries = Json::array();
    for (const std::shared_ptr<const ExchangeRecord>& record : records) {
        if (!record)
            continue;
        // Declared outside the branch because `replyBody` may point to it until the record's last
        // entry is built.
        std::string logged;
        const std::string* replyBody = record->replyBody.empty() ? nullptr : &record->replyBody;
        // A reply held by the log takes precedence over the record's own body, and its text passes
        // through the mask before it is used.
        if (record->logEntry >= 0 && sources.loggedReply) {
            logged = mask.Masked(sources.loggedReply(record->logEntry).toStdString());
            replyBody = &logged;
        }
        // A copy, since the record is const and an exchange without hops is given a blank one
        // below. That way even such an exchange gets an entry.
        std::vector<WireHop> hops = record->hops;
        if (hops.empty()) {
            // Nothing was tried on the wire (the upload's file could not be opened, say): the request as it would
            // have gone.
            WireHop never;
            if (record->request)
                never.url = record->request->UrlWith(QStringLiteral("***")).toStdString();
            hops.push_back(never);
        }
        for (size_t i = 0; i < hops.size(); ++i) {
            const WireHop& hop = hops[i];
            const bool last = i + 1 == hops.size();
            double time = 0;
            // Fills in `time` as well, so it has to run before the entry that uses it is put
            // together.
            Json timings = TimingsJson(hop.timings, time);
            Json entry = {
                {"startedDateTime", Iso8601(record->sentAt.addMSecs(hop.startOffset / 1000))},
                {"time", time},
                {"request", RequestJson(*record, hop)},
                {"response", ResponseJson(hop, last ? replyBody : nullptr)},
                {"cache", Json::object()},
                {"timings", timings},
            };
            if (!hop.serverAddress.empty())
                entry["serverIPAddress"] = hop.serverAddress;
            // The exchange's serial and the hop's place in it: the second hop of exchange 3 is
            // "3.2".
            entry["connection"] = std::to_string(record->serial) + '.' + std::to_string(i + 1);
            // HAR reserves names with a leading underscore for fields of a program's own, which
            // other readers ignore.
            entry["_caption"] = record->caption.toStdString();
            if (!hop.tlsVersion.empty()) {
                entry["_tlsVersion"] = hop.tlsVersion;
                entry["_tlsCipher"] = hop.tlsCipher;
            }
            if (last && record->outcome != ExchangeOutcome::Succeeded)
                entry["comment"] = OutcomeComment(*record);
            entries.push_back(std::move(entry));
        }
    }
    const Json har = {
        {"log",
         {{"version", "1.2"},
          {"creator", {{"name", "Corvina"}, {"version", QCoreApplication::applicationVersion().toStdString()}}},
          {"entries", std::move(entries)}}}};
    // Bytes that are no UTF-8 (a reply in another encoding) are written as U+FFFD rather than failing the file.
    return har.dump(1, '\t', false, Json::error_handler_t::replace) + '\n';
}

QString WriteHarFile(const QString& path, ExchangeRecords records, const HarSources& sources)
{
    const std::string text = HarText(records, sources);
    // The dump has already replaced invalid bytes, so this conversion finds valid UTF-8.
    // SaveTextFile's result is handed to the caller unchanged.
    return SaveTextFile(path, QString::fromUtf8(text.data(), qsizetype(text.size())));
}
