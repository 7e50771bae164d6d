// The HTTP Archive of the table's exchanges: valid HAR 1.2, each entry's request what the peer received and each reply
// what it sent, the failures said, and no secret anywhere in the file.
#include "ExchangeTable.h"

#include "api/HarExport.h"
#include "api/MediaTypes.h"
#include "api/PartHeader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace {

using Json = nlohmann::json;

// The table's records, those that succeeded held by a log (as the window's are) whose entries are the bodies the peer
// sent; and the written archive.
struct Archive {
    ExchangeTable table;
    std::vector<std::shared_ptr<const ExchangeRecord>> records;
    std::vector<std::string> logged;
    // The directory is removed with the archive, so path names a readable file only while this
    // object lives.
    QTemporaryDir folder;
    QString path;
    QString failure;
    std::string text;

    // Prepares one record for each table row, writes them all into one archive and reads the file
    // back, so a test only has to look at failure and text.
    Archive()
    {
        for (const TableExchange& row : table.Rows()) {
            // A copy, so that setting the request and the log entry below leaves the table's own
            // record as it was.
            auto record = std::make_shared<ExchangeRecord>(*row.record);
            // The upload's file part is named by what the runner keeps of the request.
            if (!row.uploadPath.empty()) {
                // Replaces whatever request the copied record held; rows without an upload keep
                // theirs.
                auto request = std::make_shared<RequestRecord>();
                request->method = QStringLiteral("POST");
                request->upload = UploadPartOf(QStringLiteral("media"), QString::fromStdString(row.uploadPath),
                                               MediaTypeTable::System());
                record->request = std::move(request);
            }
            if (record->outcome == ExchangeOutcome::Succeeded) {
                // The index is taken before the push, so it points at the body added next: for
                // succeeded, failed, succeeded the entries are 0, none set here, and 1. Only the
                // last hop's body is logged.
                record->logEntry = int(logged.size());
                logged.push_back(row.sentBodies.back());
            }
            records.push_back(std::move(record));
        }
        path = folder.filePath(QStringLiteral("exchanges.har"));
        // The lookup captures this and throws on an entry outside the log, so a wrong index fails
        // the test rather than reading stray memory.
        const HarSources sources{
            .loggedReply = [this](int entry) { return QString::fromStdString(logged.at(size_t(entry))); },
            .secrets = {QString::fromUtf8(kToken), QString::fromUtf8(kAppKey), QString::fromUtf8(kAppSecret)}};
        failure = WriteHarFile(path, records, sources);
        // If the file cannot be opened, text stays empty; tests therefore assert on failure before
        // they parse it.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll().toStdString();
    }
};

// The header block an entry's fields make.
std::string RequestHead(const Json& request)
{
    const std::string url = request["url"];
    std::string head = request["method"].get<std::string>() + ' ' + url.substr(url.find('/', 8)) + ' ' +
                       request["httpVersion"].get<std::string>() + "\r\n";
    // Headers are joined in array order with their names as written, so comparing the result also
    // checks order, letter case and repeated headers.
    for (const Json& header : request["headers"])
        head += header["name"].get<std::string>() + ": " + header["value"].get<std::string>() + "\r\n";
    return head + "\r\n";
}

// The counterpart of RequestHead for a status line; the numeric status has to become text again to
// match the wire.
std::string ReplyHead(const Json& response)
{
    std::string head = response["httpVersion"].get<std::string>() + ' ' +
                       std::to_string(response["status"].get<int>()) + ' ' + response["statusText"].get<std::string>() +
                       "\r\n";
    for (const Json& header : response["headers"])
        head += header["name"].get<std::string>() + ": " + header["value"].get<std::string>() + "\r\n";
    return head + "\r\n";
}

// The last header block of what the peer sent.
std::string LastBlock(const std::string& head)
{
    // A head may hold several blocks, such as "HTTP/1.1 100 Continue" followed by "HTTP/1.1 200
    // OK"; searching from the end keeps the 200 block. Without a match the whole text is returned.
    const size_t start = head.rfind("HTTP/1.1 ");
    return head.substr(start == std::string::npos ? 0 : start);
}

// Walks the table and the archive's flat entry list side by side: one exchange yields an entry per
// request the peer received, in order, and these are matched against the peer's own records.
TEST(HarExport, EachEntryIsTheExchangeAsItCrossedTheWire)
{
    const Archive archive;
    ASSERT_EQ(archive.failure, QString());
    // Searches the raw file text, so a secret is found in whatever field it sits.
    EXPECT_EQ(SecretIn(archive.text), "");
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(archive.path).constData(), &status), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const Json har = Json::parse(archive.text);
    EXPECT_EQ(har["log"]["version"], "1.2");
    const Json& entries = har["log"]["entries"];
    // Runs on across rows, while i restarts at each: after a row of two hops, the next row's first
    // entry is at 2.
    size_t at = 0;
    for (const TableExchange& row : archive.table.Rows()) {
        SCOPED_TRACE(row.name);
        // An exchange that never reached the peer still has one entry, hence the minimum of 1.
        const size_t hops = std::max<size_t>(row.received.size(), 1);
        for (size_t i = 0; i < hops; ++i, ++at) {
            SCOPED_TRACE("hop " + std::to_string(i));
            // Stops here when entries run out, because indexing a const JSON array past its end is
            // undefined.
            ASSERT_LT(at, entries.size());
            const Json& entry = entries[at];
            const bool last = i + 1 == hops;
            // The failure is told once, on the last hop; earlier hops of a failed exchange carry
            // no comment.
            EXPECT_EQ(entry.contains("comment"), last && row.outcome != ExchangeOutcome::Succeeded);
            EXPECT_GE(entry["time"].get<double>(), 0);
            if (i < row.received.size()) {
                const RecordedRequest& received = row.received[i];
                // The peer saw the real secrets and the archive must not, so the expected head is
                // masked before comparing.
                EXPECT_EQ(RequestHead(entry["request"]), Masked(HeadOf(received)));
                EXPECT_EQ(entry["serverIPAddress"], "127.0.0.1");
                // Uploads are left out because their archive entry describes the file part in
                // params, checked below.
                if (received.method == "POST" && row.uploadPath.empty()) {
                    EXPECT_EQ(entry["request"]["postData"]["text"], received.body);
                }
                if (!row.uploadPath.empty()) {
                    // The part as it went, its file name as the part header wrote it.
                    const Json& part = entry["request"]["postData"]["params"][0];
                    EXPECT_NE(received.body.find("filename=\"" + part["fileName"].get<std::string>() + '"'),
                              std::string::npos);
                    EXPECT_NE(received.body.find("name=\"" + part["name"].get<std::string>() + '"'), std::string::npos);
                    EXPECT_NE(received.body.find("Content-Type: " + part["contentType"].get<std::string>() + "\r\n"),
                              std::string::npos);
                    // The size the upload measured as it opened the file, from what the exchange wrote down.
                    const qint64 size = QFileInfo(QString::fromStdString(row.uploadPath)).size();
                    EXPECT_EQ(part["comment"], "the file " + row.uploadPath + ", " + std::to_string(size) + " bytes");
                }
            }
            // An empty or absent head means the peer sent no reply head on this hop, which the
            // archive shows as status 0.
            if (i < row.sentHeads.size() && !row.sentHeads[i].empty()) {
                EXPECT_EQ(ReplyHead(entry["response"]), Masked(LastBlock(row.sentHeads[i])));
                // Bodies are compared on the last hop only, since the log was given no earlier
                // ones.
                if (last) {
                    EXPECT_EQ(entry["response"]["content"]["text"], Masked(row.sentBodies[i]));
                }
            } else {
                EXPECT_EQ(entry["response"]["status"], 0);
            }
        }
    }
    // Catches surplus entries at the end, which the check inside the loop cannot see.
    EXPECT_EQ(at, entries.size());
}

// The archive passes the HAR 1.2 schema of the npm package har-validator, which scripts/setup.sh installs.
TEST(HarExport, PassesTheHarSchema)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        GTEST_SKIP() << "node is not installed: the archive is not checked against the HAR schema";
    // An empty XDG_CACHE_HOME counts as unset, and both fall back to .cache in the home directory.
    const QByteArray cache =
        qgetenv("XDG_CACHE_HOME").isEmpty() ? QDir::homePath().toUtf8() + "/.cache" : qgetenv("XDG_CACHE_HOME");
    const QString modules = QString::fromUtf8(cache) + QStringLiteral("/corvina/har-validator/node_modules");
    if (!QFile::exists(modules + QStringLiteral("/har-validator")))
        GTEST_SKIP() << "har-validator is not installed in " << modules.toStdString()
                     << " (scripts/setup.sh installs it): the archive is not checked against the HAR schema";
    const Archive archive;
    ASSERT_EQ(archive.failure, QString());
    QProcess validator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A script passed with -e has no directory of its own to resolve modules from, so require is
    // pointed at the cache.
    environment.insert(QStringLiteral("NODE_PATH"), modules);
    validator.setProcessEnvironment(environment);
    // With -e no script path takes up a place in argv, so the archive's path is argv[1]. Schema
    // errors go to standard error and give exit code 1.
    validator.start(node, {QStringLiteral("-e"),
                           QStringLiteral("require('har-validator').har(JSON.parse(require('fs').readFileSync("
                                          "process.argv[1], 'utf8'))).then(() => process.exit(0), e => {"
                                          "console.error(JSON.stringify(e.errors || String(e), null, 1)); "
                                          "process.exit(1); });"),
                           archive.path});
    // Waits up to a minute; it also fails if node could not start, so the exit code below is read
    // only from a finished run.
    ASSERT_TRUE(validator.waitForFinished(60000));
    EXPECT_EQ(validator.exitCode(), 0) << validator.readAllStandardError().toStdString();
}

}  // namespace
