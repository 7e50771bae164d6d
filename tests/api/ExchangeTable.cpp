// The table of written-down exchanges that the record's and the HAR file's tests read.
#include "ExchangeTable.h"

#include "api/ExchangeError.h"
#include "api/MultipartUpload.h"
#include "api/RequestUrl.h"
#include "api/Transport.h"
#include "api/WireCapture.h"
#include "support/PeerEndpoint.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

std::string Encoded(const char* secret) { return PercentEncode(QString::fromUtf8(secret)).toStdString(); }

// Each secret twice, as typed and percent-encoded, six strings in all. Replies carry either form,
// so a search for one alone would overlook the other.
std::vector<std::string> SecretForms()
{
    std::vector<std::string> forms;
    for (const char* secret : {kToken, kAppKey, kAppSecret}) {
        forms.emplace_back(secret);
        forms.push_back(Encoded(secret));
    }
    return forms;
}

// Stops the exchange once its request went out whole, before any reply.
class StopOnceSent final : public ExchangeMonitor {
public:
    void Run(const std::function<void()>& exchange) override { exchange(); }
    bool Progress(std::int64_t, std::int64_t, bool requestSent) override { return !requestSent; }
};

// What the peer does at a hop: Close sends the reply and returns from the handler, Hangup sends it
// and then calls Hangup(), and AwaitClose sends nothing and waits for the client to go.
enum class Then { Close, Hangup, AwaitClose };

struct Reply {
    // Ends with the empty line, and may hold an interim block before the final one, as the GET
    // row's 103 does; the recorded head must then hold both.
    std::string head;
    std::string body;
};

struct Row {
    const char* name;
    std::vector<Reply> replies;  // one a hop
    Then then;
    std::function<void(const Endpoint&, const std::string& baseUrl, const QString& uploadPath)> send;
    ExchangeOutcome outcome;
    std::optional<FailureKind> kind;
    bool refused = false;  // sent to a port nobody listens on
};

// A reply of `head`'s status line and headers, its length, and `body`.
Reply Sized(const std::string& head, std::string body)
{
    // Braces evaluate their elements from left to right, so body.size() is read before body is
    // moved from. A body of {"errcode":0} gives Content-Length: 13.
    return {head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n", std::move(body)};
}

std::string Query() { return "?access_token=" + Encoded(kToken) + "&chatid=c1"; }

}  // namespace

// Defined here so that the header need not know QTemporaryDir, which removes the folder with the
// upload in it when the table is destroyed.
struct ExchangeTable::Files {
    QTemporaryDir folder;
};

std::string SecretIn(std::string_view bytes)
{
    // Returns the form found rather than a bool, so a failed comparison with the empty string
    // prints which secret got out and how it was written.
    for (const std::string& form : SecretForms()) {
        if (bytes.find(form) != std::string_view::npos)
            return form;
    }
    return {};
}

std::string Masked(std::string bytes)
{
    for (const std::string& form : SecretForms()) {
        // The search goes on after the three stars just put in: in t=tk+S3cr3t/T0ken=&x the token
        // is found at 2 and the next search starts at 5, the &.
        for (size_t at = bytes.find(form); at != std::string::npos; at = bytes.find(form, at + 3))
            bytes.replace(at, form.size(), "***");
    }
    return bytes;
}

std::string HeadOf(const RecordedRequest& request)
{
    const size_t end = request.raw.find("\r\n\r\n");
    // The 4 takes in the CR LF CR LF itself, so the result can be compared with a recorded head
    // byte for byte. A request without an empty line comes back whole.
    return end == std::string::npos ? request.raw : request.raw.substr(0, end + 4);
}

// Runs the rows one after another against one peer and stores each result. The checks are EXPECT
// because GoogleTest's ASSERT returns from the function and cannot stand in a constructor; after a
// failed check the later rows still run.
ExchangeTable::ExchangeTable() : files_(std::make_unique<Files>())
{
    const QString uploadPath = files_->folder.filePath(QStringLiteral("图片 1.png"));
    {
        // The inner block closes the file, so that its 8 + 3000 = 3008 bytes are written out
        // before the upload row reads them.
        QFile file(uploadPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, 'p'));
    }
    const auto get = [](const char* path) {
        return [path](const Endpoint& endpoint, const std::string& base, const QString&) {
            HttpGetText(endpoint, QString::fromStdString(base + path + Query()), QString());
        };
    };
    const auto post = [](const char* path, const std::string& body) {
        // The body is captured by value, because the parameter refers to a temporary string that
        // is gone by the time the row is sent.
        return [path, body](const Endpoint& endpoint, const std::string& base, const QString&) {
            HttpPostJson(endpoint, QString::fromStdString(base + path + Query()), body);
        };
    };
    const std::string echo = std::string("X-Echo: ") + kToken + "\r\n";
    const Reply ok =
        Sized("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Trace-Id: 7f3a\r\n", R"({"errcode":0})");
    // The names are also keys: the constructor looks for "upload", and
    // KeepsTheBodyOfAFailedReplyOnly for "404 with a body" and "cut reply", so a row renamed here
    // must be renamed there. The cut reply announces 40 bytes and sends 18.
    const std::vector<Row> rows = {
        {"GET",
         {{"HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\nHTTP/1.1 200 OK\r\n" + echo + "Content-Length: 2\r\n\r\n",
           "{}"}},
         Then::Close,
         get("/department/list"),
         ExchangeOutcome::Succeeded,
         std::nullopt},
        {"JSON POST",
         {ok},
         Then::Close,
         post("/chat/send", R"({"chatid":"c1","msgtype":"text"})"),
         ExchangeOutcome::Succeeded,
         std::nullopt},
        {"upload",
         {ok},
         Then::Close,
         [](const Endpoint& endpoint, const std::string& base, const QString& path) {
             HttpPostFile(endpoint, QString::fromStdString(base + "/media/upload" + Query() + "&type=image"),
                          QStringLiteral("media"), path);
         },
         ExchangeOutcome::Succeeded,
         std::nullopt},
        {"redirect chain",
         {{"HTTP/1.1 307 Temporary Redirect\r\nLocation: /b" + Query() + "\r\nContent-Length: 0\r\n\r\n", ""},
          Sized("HTTP/1.1 303 See Other\r\nLocation: /c?access_token=" + std::string(kToken) + "\r\n", "gone"),
          ok},
         Then::Close,
         post("/chat/create", R"({"name":"n"})"),
         ExchangeOutcome::Succeeded,
         std::nullopt},
        {"token request",
         {Sized("HTTP/1.1 200 OK\r\n", std::string(R"({"access_token":")") + kToken + R"(","expires_in":7200})")},
         Then::Close,
         [](const Endpoint& endpoint, const std::string& base, const QString&) {
             HttpGetText(endpoint,
                         QString::fromStdString(base + "/gettoken?appkey=" + Encoded(kAppKey) +
                                                "&appsecret=" + Encoded(kAppSecret)),
                         QString());
         },
         ExchangeOutcome::Succeeded,
         std::nullopt},
        {"404 with a body",
         {Sized("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n",
                std::string("no such path for token ") + kToken + "!")},
         Then::Close,
         get("/chat/get"),
         ExchangeOutcome::Failed,
         FailureKind::Status},
        {"cut reply",
         {{"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n", R"({"errcode":0,"cut")"}},
         Then::Hangup,
         get("/user/simplelist"),
         ExchangeOutcome::Failed,
         FailureKind::Incomplete},
        {"connection refused",
         {},
         Then::Close,
         get("/department/list"),
         ExchangeOutcome::Failed,
         FailureKind::Connection,
         true},
        {"cancel after the body went out",
         {{}},
         Then::AwaitClose,
         post("/chat/update", R"({"chatid":"c1","name":"after"})"),
         ExchangeOutcome::Cancelled,
         FailureKind::Cancelled},
    };

    TlsPeer peer;
    int closedPort = 0;
    {
        TlsPeer gone;
        closedPort = gone.Port();
    }
    for (const Row& row : rows) {
        std::vector<PeerHandler> script;
        for (const Reply& reply : row.replies) {
            script.emplace_back([reply, then = row.then](const RecordedRequest&, PeerConnection& connection) {
                if (then == Then::AwaitClose) {
                    // With the reply withheld, it is the monitor that ends the exchange; the 10 s
                    // only keep the peer from waiting for ever.
                    connection.WaitForClientClose(10s);
                    return;
                }
                connection.Send(reply.head + reply.body);
                if (then == Then::Hangup)
                    connection.Hangup();
            });
        }
        if (!script.empty())
            peer.Script(std::move(script));
        // One peer serves the whole table, so without this the requests of earlier rows would turn
        // up in this row's received list.
        peer.ClearRequests();
        Endpoint endpoint = PeerEndpoint(peer);
        if (row.kind == FailureKind::Cancelled)
            endpoint.monitor = std::make_shared<StopOnceSent>();
        // Only the typed secrets are handed over; finding their percent-encoded forms is left to
        // the capture, and the tests check that it does.
        endpoint.capture = std::make_shared<WireCapture>(
            QStringList{QString::fromUtf8(kToken), QString::fromUtf8(kAppKey), QString::fromUtf8(kAppSecret)});
        const std::string base = row.refused ? "https://127.0.0.1:" + std::to_string(closedPort) : peer.BaseUrl();
        try {
            row.send(endpoint, base, uploadPath);
            // Reached only when send did not throw, so a row meant to fail is caught here and one
            // meant to succeed in the handler below.
            EXPECT_EQ(row.outcome, ExchangeOutcome::Succeeded) << row.name;
        } catch (const ExchangeError& e) {
            EXPECT_NE(row.outcome, ExchangeOutcome::Succeeded) << row.name << ": " << e.Message().toStdString();
        }
        // A request is recorded before it is answered; the cancelled one may not have been when the client gave up.
        if (!row.refused) {
            EXPECT_TRUE(peer.WaitForRequests(row.replies.size(), 10s)) << row.name;
        }
        // The row shares ownership of the record, which thus outlives endpoint; name points to a
        // string literal and so outlives rows.
        TableExchange done{.name = row.name,
                           .record = endpoint.capture->record,
                           .received = peer.Requests(),
                           .sentHeads = {},
                           .sentBodies = {},
                           .outcome = row.outcome,
                           .kind = row.kind,
                           .uploadPath = row.name == std::string("upload") ? uploadPath.toStdString() : std::string()};
        for (const Reply& reply : row.replies) {
            // The cancelled row has one empty Reply and so adds one empty head, which the tests
            // take as no reply; the refused row adds none.
            done.sentHeads.push_back(reply.head);
            done.sentBodies.push_back(reply.body);
        }
        rows_.push_back(std::move(done));
    }
}

// Placed where Files is a complete type, which unique_ptr needs in order to delete it.
ExchangeTable::~ExchangeTable() = default;
