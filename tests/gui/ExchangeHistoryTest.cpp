// The window's record of its exchanges, and Send again: every exchange of the run goes on the record, failures and the
// token request included, with no secret in it; a recorded request sent again goes out as it went and is logged as
// its button logs it.
#include "WindowFixture.h"
#include "api/CurlCommand.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <regex>

namespace {

using namespace std::chrono_literals;

const QString kKey = QStringLiteral("key+K3y/Typed");
const QString kSecret = QStringLiteral("s3cr3t+APP/Secret");

// Answers the token request with a token of its own each time (tok+1/A, tok+2/A, ...), every other request with the
// reply set last.
class TokenAndReply {
public:
    explicit TokenAndReply(std::string reply) : reply_(std::move(reply)) {}
    PeerHandler Handler()
    {
        return [this](const RecordedRequest& r, PeerConnection& c) {
            if (r.target.starts_with("/gettoken")) {
                c.Send(Ok(R"({"errcode":0,"access_token":")" + Token(++issued_) + R"(","expires_in":7200})"));
                return;
            }
            const std::lock_guard lock(mutex_);
            c.Send(reply_);
        };
    }
    void Reply(std::string reply)
    {
        const std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    static std::string Token(int n) { return "tok+" + std::to_string(n) + "/A"; }
    int Issued() const { return issued_; }

private:
    std::mutex mutex_;
    std::string reply_;
    std::atomic<int> issued_ = 0;
};

std::string HeadOf(const RecordedRequest& request) { return request.raw.substr(0, request.raw.find("\r\n\r\n") + 4); }

// Every text of the record: what crossed the wire, and what it keeps of the request.
std::string EveryText(const ExchangeRecord& record)
{
    std::string all =
        record.requestBody + record.replyBody + record.message.toStdString() + record.caption.toStdString();
    for (const WireHop& hop : record.hops)
        all += hop.url + hop.requestHead + hop.replyHead;
    if (record.request)
        all += record.request->url.toStdString() + record.request->body +
               (record.request->upload ? record.request->upload->header : std::string());
    return all;
}

std::vector<std::string> SecretForms(const std::vector<std::string>& tokens)
{
    std::vector<std::string> forms = tokens;
    for (const QString& key : {kKey, kSecret})
        forms.push_back(key.toStdString());
    const size_t typed = forms.size();
    for (size_t i = 0; i < typed; ++i)
        forms.push_back(QUrl::toPercentEncoding(QString::fromStdString(forms[i])).toStdString());
    return forms;
}

class ExchangeHistoryTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Type("edit_AppKey", kKey);
        Type("edit_AppSecret", kSecret);
        photo = dir.filePath(QStringLiteral("图 1.png"));
        QFile file(photo);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, 'q'));
    }

    const std::vector<std::shared_ptr<const ExchangeRecord>>& Records() const { return form->Exchanges().Records(); }

    QTemporaryDir dir;
    QString photo;
};

TEST_F(ExchangeHistoryTest, RecordsEveryExchangeWithItsOutcomeAndNoSecret)
{
    TokenAndReply answers(Ok(R"({"errcode":60011,"errmsg":"no permission"})"));
    peer.Handle(answers.Handler());
    std::vector<int> added;
    QObject::connect(&form->Exchanges(), &ExchangeHistory::Added, [&](int index) { added.push_back(index); });

    Press("Button4");  // the token request, then the GET
    ASSERT_EQ(Records().size(), 2u);
    const ExchangeRecord& token = *Records()[0];
    EXPECT_TRUE(token.tokenRequest);
    EXPECT_EQ(token.outcome, ExchangeOutcome::Succeeded);
    EXPECT_EQ(token.logEntry, -1);
    EXPECT_EQ(token.request->url, QString::fromStdString(peer.BaseUrl()) + "/gettoken?appkey=***&appsecret=***");
    EXPECT_EQ(token.replyBody, R"({"errcode":0,"access_token":"***","expires_in":7200})");
    EXPECT_EQ(token.hops.at(0).requestHead.substr(0, 44), "GET /gettoken?appkey=***&appsecret=*** HTTP/");
    const ExchangeRecord& get = *Records()[1];
    EXPECT_EQ(get.caption, QStringLiteral("获取部门列表"));
    EXPECT_EQ(get.outcome, ExchangeOutcome::Succeeded);
    EXPECT_EQ(get.errcode, 60011);
    EXPECT_EQ(get.logEntry, 0);
    EXPECT_EQ(get.replyBody, "");  // the log holds it
    EXPECT_EQ(FinalStatusLine(get.hops.back()), "HTTP/1.1 200 OK");
    EXPECT_EQ(get.hops.at(0).requestHead,
              std::regex_replace(HeadOf(peer.Requests()[1]), std::regex("access_token=[^& ]+"), "access_token=***"));

    // A status that is no success, in the failure box.
    answers.Reply(TlsPeer::HttpReply(404, "Not Found", "nothing here"));
    Press("Button4");
    ASSERT_EQ(Records().size(), 3u);
    const ExchangeRecord& missing = *Records()[2];
    EXPECT_EQ(missing.outcome, ExchangeOutcome::Failed);
    EXPECT_EQ(missing.failure, FailureKind::Status);
    EXPECT_EQ(missing.message, dialogs.shown.back().text);
    EXPECT_EQ(missing.replyBody, "nothing here");
    EXPECT_EQ(missing.logEntry, -1);
    EXPECT_EQ(FinalStatusLine(missing.hops.back()), "HTTP/1.1 404 Not Found");

    // An upload shows its own box, the status line unchanged.
    answers.Reply(TlsPeer::HttpReply(500, "Oops", R"({"errcode":-1})"));
    dialogs.fileAnswers.push_back(photo);
    Press("Button9");
    ASSERT_EQ(Records().size(), 4u);
    const ExchangeRecord& upload = *Records()[3];
    EXPECT_EQ(upload.outcome, ExchangeOutcome::Failed);
    EXPECT_EQ(upload.message, dialogs.shown.back().text);
    EXPECT_EQ(dialogs.shown.back().kind, RecordingDialogs::Kind::Message);
    EXPECT_EQ(upload.message, QStringLiteral("HTTP/1.1 500 Oops"));
    EXPECT_EQ(upload.replyBody, R"({"errcode":-1})");
    ASSERT_TRUE(upload.request->upload);
    EXPECT_EQ(upload.request->upload->filePath, photo);

    // A reply to the upload that is not JSON.
    answers.Reply(Ok("<html>"));
    dialogs.fileAnswers.push_back(photo);
    Press("Button9");
    ASSERT_EQ(Records().size(), 5u);
    EXPECT_EQ(Records()[4]->failure, FailureKind::NotJson);
    EXPECT_EQ(Records()[4]->replyBody, "<html>");

    EXPECT_EQ(added, (std::vector<int>{0, 1, 2, 3, 4}));
    for (const auto& record : Records()) {
        SCOPED_TRACE(record->serial);
        EXPECT_EQ(record->serial, size_t(&record - Records().data()) + 1);
        // Every record can be copied as a curl command, a failed one too.
        ASSERT_TRUE(record->request);
        const std::string command = CurlCommand(*record->request);
        EXPECT_NE(command.find(record->request->url.mid(record->request->baseUrl.size(), 8).toStdString()),
                  std::string::npos)
            << command;
        const std::string all = EveryText(*record) + command;
        for (const std::string& secret : SecretForms({TokenAndReply::Token(1), TokenAndReply::Token(2)}))
            EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    }
}

// A POST cancelled once it went out is on the record as cancelled, with the box that said the server may have acted.
TEST_F(ExchangeHistoryTest, ACancelledPostIsOnTheRecord)
{
    TokenAndReply answers(Ok(R"({"errcode":0})"));
    peer.Handle(answers.Handler());
    Press("Button4");
    Type("edchatid", QStringLiteral("c"));
    Type("edmsg", QStringLiteral("hi"));
    peer.Handle([](const RecordedRequest&, PeerConnection& c) { c.WaitForClientClose(20s); });
    const auto watch = WhenProgressShows(
        peer, 3, [](QProgressDialog* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton); });
    Press("Button7");
    ASSERT_EQ(Records().size(), 3u);
    const ExchangeRecord& cancelled = *Records()[2];
    EXPECT_EQ(cancelled.outcome, ExchangeOutcome::Cancelled);
    EXPECT_EQ(cancelled.failure, FailureKind::Cancelled);
    EXPECT_TRUE(cancelled.requestSent);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(cancelled.message, dialogs.shown[0].text);
    EXPECT_EQ(cancelled.logEntry, -1);
    EXPECT_EQ(cancelled.requestBody, peer.Requests().back().body);
}

// The archive of the window's records takes a logged reply from the log, the token it echoes masked, and the reply
// of a failure from its record.
TEST_F(ExchangeHistoryTest, TheArchiveTakesTheLoggedRepliesFromTheLog)
{
    TokenAndReply answers(Ok(R"({"errcode":0,"echo":")" + TokenAndReply::Token(1) + R"("})"));
    peer.Handle(answers.Handler());
    Press("Button4");
    answers.Reply(TlsPeer::HttpReply(404, "Not Found", "nothing here"));
    Press("Button4");
    ASSERT_EQ(Records().size(), 3u);
    const QString path = dir.filePath(QStringLiteral("run.har"));
    ASSERT_EQ(form->WriteHar(path, Records()), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    for (const std::string& secret : SecretForms({TokenAndReply::Token(1)}))
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    const auto har = nlohmann::json::parse(text);
    const auto& entries = har["log"]["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["response"]["content"]["text"], R"({"errcode":0,"access_token":"***","expires_in":7200})");
    EXPECT_EQ(entries[1]["response"]["content"]["text"], R"({"errcode":0,"echo":"***"})");
    EXPECT_EQ(entries[1]["_caption"], "获取部门列表");
    EXPECT_EQ(entries[2]["response"]["content"]["text"], "nothing here");
    EXPECT_EQ(entries[2]["comment"], "Failed: HTTP/1.1 404 Not Found.");
    EXPECT_EQ(form->WriteHar(path, std::span(Records()).subspan(2)), QString());
}

struct Resent {
    const char* name;
    const char* button;
    std::vector<std::pair<const char*, QString>> edits;
    bool upload;
};

void PrintTo(const Resent& row, std::ostream* out) { *out << row.name; }

class SendAgainTest : public ExchangeHistoryTest, public ::testing::WithParamInterface<Resent> {};

std::string WithoutBoundary(const std::string& raw)
{
    return std::regex_replace(raw, std::regex("CorvinaFormBoundary[0-9A-Za-z]+"), "CorvinaFormBoundary");
}

// The bytes of a request with the token and the multipart boundary taken out.
std::string Comparable(std::string raw, const std::string& token)
{
    raw = WithoutBoundary(raw);
    const std::string encoded = QUrl::toPercentEncoding(QString::fromStdString(token)).toStdString();
    for (size_t at = raw.find(encoded); at != std::string::npos; at = raw.find(encoded, at))
        raw.replace(at, encoded.size(), "TOKEN");
    return raw;
}

TEST_P(SendAgainTest, SendsTheRecordedRequestAgainAndLogsItLikeTheButton)
{
    const Resent& row = GetParam();
    TokenAndReply answers(Ok(R"({"errcode":0,"media_id":"@m1"})"));
    peer.Handle(answers.Handler());
    for (const auto& [edit, text] : row.edits)
        Type(edit, text);
    if (row.upload)
        dialogs.fileAnswers.push_back(photo);
    Press(row.button);
    ASSERT_EQ(Records().size(), 2u);
    const QString firstLog = Log();
    ASSERT_FALSE(firstLog.isEmpty());
    if (row.upload)
        Type("edmedia_id", QString());

    // New keys in the boxes: Send again asks for a token for them first.
    Type("edit_AppSecret", kSecret + u'2');
    form->SendAgain(*Records()[1]);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    ASSERT_EQ(answers.Issued(), 2);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_TRUE(requests[2].target.ends_with(QUrl::toPercentEncoding(kSecret + u'2').toStdString()));
    EXPECT_EQ(Comparable(requests[3].raw, TokenAndReply::Token(2)),
              Comparable(requests[1].raw, TokenAndReply::Token(1)));
    EXPECT_EQ(Log(), firstLog + u'\n' + firstLog);  // each entry on a line of its own
    if (row.upload) {
        EXPECT_EQ(Text("edmedia_id"), "@m1");
    }
    ASSERT_EQ(Records().size(), 4u);
    EXPECT_TRUE(Records()[2]->tokenRequest);
    const ExchangeRecord& again = *Records()[3];
    EXPECT_EQ(again.logEntry, 1);
    EXPECT_EQ(again.caption, Records()[1]->caption);
    EXPECT_EQ(again.request->url, Records()[1]->request->url);
    // What went on the wire the second time is what went the first, but for the upload's boundary.
    ASSERT_EQ(again.hops.size(), 1u);
    EXPECT_EQ(WithoutBoundary(again.hops[0].requestHead + again.requestBody),
              WithoutBoundary(Records()[1]->hops.at(0).requestHead + Records()[1]->requestBody));

    // The file is read again, with the same checks.
    if (row.upload) {
        QFile::remove(photo);
        form->SendAgain(*Records()[1]);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(Records().back()->failure, FailureKind::File);
        EXPECT_EQ(peer.RequestCount(), 4u);

        // Back, and longer: it goes as it is now, and each exchange's record holds the size it sent.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'r'));
        file.close();
        form->SendAgain(*Records()[1]);
        ASSERT_EQ(peer.RequestCount(), 5u);
        EXPECT_EQ(peer.Requests()[4].bodyLength, requests[3].bodyLength + 3000 - 2008);
        ASSERT_TRUE(Records().back()->filePart && Records()[1]->filePart);
        EXPECT_EQ(Records().back()->filePart->fileSize, 3000);
        EXPECT_EQ(Records()[1]->filePart->fileSize, 2008);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runner, SendAgainTest,
    ::testing::Values(Resent{"Get", "Button5", {{"eddepartment_id", QStringLiteral("a&b=c/d?e f é")}}, false},
                      Resent{"JsonPost",
                             "Button7",
                             {{"edchatid", QStringLiteral("chat91")}, {"edmsg", QStringLiteral("it's \"q\" 项目 😀")}},
                             false},
                      Resent{"Upload", "Button9", {}, true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
