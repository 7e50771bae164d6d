// What the transport writes down of each exchange: the header blocks as they crossed the wire with every secret
// masked, the timings, the connection and the outcome, for successes and failures alike.
#include "ExchangeTable.h"

#include "api/RequestUrl.h"
#include "api/Transport.h"
#include "api/WireCapture.h"
#include "support/PeerEndpoint.h"

#include <gtest/gtest.h>

namespace {

// All the record's texts, for the search for secrets.
std::string EveryText(const ExchangeRecord& record)
{
    std::string all = record.requestBody + record.replyBody + record.message.toStdString() + record.tlsVersion +
                      record.tlsCipher + record.serverAddress;
    for (const WireHop& hop : record.hops)
        all += hop.url + hop.requestHead + hop.replyHead;
    return all;
}

// Each phase reached comes after those before it, none after the total; one not reached is -1, and so are all
// after it.
void ExpectOrdered(const ExchangeTimings& t, bool replied)
{
    const std::int64_t phases[] = {t.nameLookup, t.connect, t.appConnect, t.preTransfer, t.startTransfer};
    for (size_t i = 0; i < std::size(phases); ++i) {
        if (phases[i] < 0) {
            EXPECT_EQ(phases[i], -1);
            continue;
        }
        EXPECT_TRUE(i == 0 || phases[i - 1] >= 0) << "phase " << i - 1 << " is missing before phase " << i;
        EXPECT_LE(i == 0 ? 0 : phases[i - 1], phases[i]) << "phase " << i;
        EXPECT_LE(phases[i], t.total) << "phase " << i;
    }
    EXPECT_GE(t.total, 0);
    EXPECT_LT(t.total, 20'000'000);
    if (replied) {
        EXPECT_GT(t.startTransfer, 0);
    }
}

TEST(ExchangeRecord, HoldsEachHopAsItCrossedTheWireWithNoSecret)
{
    const ExchangeTable table;
    for (const TableExchange& row : table.Rows()) {
        SCOPED_TRACE(row.name);
        const ExchangeRecord& record = *row.record;
        EXPECT_EQ(SecretIn(EveryText(record)), "");
        EXPECT_EQ(record.outcome, row.outcome);
        EXPECT_EQ(record.failure, row.kind);
        EXPECT_TRUE(record.sentAt.isValid());
        EXPECT_EQ(record.message.isEmpty(), !row.kind);

        const size_t hopCount = std::max<size_t>(row.received.size(), 1);
        ASSERT_EQ(record.hops.size(), hopCount);
        for (size_t i = 0; i < hopCount; ++i) {
            SCOPED_TRACE("hop " + std::to_string(i));
            const WireHop& hop = record.hops[i];
            EXPECT_EQ(hop.requestHead, i < row.received.size() ? Masked(HeadOf(row.received[i])) : "");
            EXPECT_EQ(hop.replyHead, i < row.sentHeads.size() ? Masked(row.sentHeads[i]) : "");
            EXPECT_TRUE(hop.url.starts_with("https://")) << hop.url;
            if (i < row.received.size()) {
                EXPECT_TRUE(hop.url.ends_with(Masked(row.received[i].target))) << hop.url;
            }
            const bool replied = i < row.sentHeads.size() && !row.sentHeads[i].empty();
            ExpectOrdered(hop.timings, replied);
            if (i > 0) {
                EXPECT_GE(hop.startOffset, record.hops[i - 1].startOffset + record.hops[i - 1].timings.total);
            }
            if (replied) {
                EXPECT_EQ(hop.status, std::stoi(row.sentHeads[i].substr(row.sentHeads[i].rfind("HTTP/1.1 ") + 9, 3)));
                EXPECT_EQ(hop.replyHeadBytes, std::int64_t(row.sentHeads[i].size()));
            }
            if (i < row.received.size()) {
                EXPECT_EQ(hop.requestHeadBytes, std::int64_t(HeadOf(row.received[i]).size()));
                EXPECT_EQ(hop.requestBodyBytes, std::int64_t(row.received[i].bodyLength));
                EXPECT_EQ(hop.serverAddress, "127.0.0.1");
                EXPECT_EQ(hop.tlsVersion.rfind("TLSv1.", 0), 0u) << hop.tlsVersion;
                EXPECT_FALSE(hop.tlsCipher.empty());
            }
        }
        ExpectOrdered(record.timings, !row.sentHeads.empty() && !row.sentHeads.back().empty());
        EXPECT_EQ(record.timings.redirect, record.hops.back().startOffset);
        EXPECT_EQ(record.timings.total, record.hops.back().startOffset + record.hops.back().timings.total);
        EXPECT_EQ(record.requestSent, !row.received.empty());
        if (!row.received.empty()) {
            EXPECT_EQ(record.serverPort, record.hops.back().serverPort);
            EXPECT_GT(record.bytesSent, 0);
            EXPECT_FALSE(record.tlsVersion.empty());
        } else {
            EXPECT_EQ(record.hops[0].timings.connect, -1);
            EXPECT_EQ(record.bytesSent, 0);
        }
    }
}

// A failure keeps the body of the reply that ended it, masked; a success leaves its body to the log.
TEST(ExchangeRecord, KeepsTheBodyOfAFailedReplyOnly)
{
    const ExchangeTable table;
    for (const TableExchange& row : table.Rows()) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        if (name == "404 with a body")
            EXPECT_EQ(row.record->replyBody, "no such path for token ***!");
        else if (name == "cut reply")
            EXPECT_EQ(row.record->replyBody, R"({"errcode":0,"cut")");
        else
            EXPECT_EQ(row.record->replyBody, "");
    }
}

// Bytes that come in pieces are masked wherever the pieces split them, and no piece of a secret is ever let out.
TEST(SecretMask, MasksEverySecretWhereverThePiecesSplitIt)
{
    const struct {
        QStringList secrets;
        std::string text;
        std::string masked;
    } cases[] = {
        {{"abcabd"}, "xxabcabcabdyy", "xxabc***yy"},
        {{"ab", "abcd"}, "abcd ab abc", "*** *** ***c"},
        {{"a b"}, "a b=a%20b;a", "***=***;a"},
        {{"tok"}, "to", "to"},
        {{"tok"}, "tok", "***"},
        {{"", "x"}, "xyx", "***y***"},
        {{"令牌"}, "t=%E4%BB%A4%E7%89%8C&u=令牌", "t=***&u=***"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SecretMask mask(c.secrets);
        EXPECT_EQ(mask.Masked(c.text), c.masked);
        for (size_t first = 0; first <= c.text.size(); ++first) {
            for (size_t second = first; second <= c.text.size(); ++second) {
                SecretMask::Stream stream(mask);
                std::string out;
                stream.Feed(std::string_view(c.text).substr(0, first), out);
                stream.Feed(std::string_view(c.text).substr(first, second - first), out);
                for (const QString& secret : c.secrets) {
                    if (secret.size() > 1) {
                        EXPECT_EQ(out.find(secret.toStdString()), std::string::npos);
                    }
                }
                stream.Feed(std::string_view(c.text).substr(second), out);
                stream.End(out);
                EXPECT_EQ(out, c.masked) << "split at " << first << " and " << second;
            }
        }
    }
}

}  // namespace

namespace {

// libcurl sends a header block larger than its upload buffer in pieces, the later ones among the body's bytes; the
// record holds all of it, and nothing of the body.
TEST(ExchangeRecord, HoldsALongHeaderBlockWhole)
{
    TlsPeer peer;
    peer.Reply(TlsPeer::HttpReply(200, "OK", "{}"));
    std::string id;
    for (int i = 0; i < 115'500; ++i)
        id += "%E9%A1%B9";
    const QString url =
        QString::fromStdString(peer.BaseUrl() + "/user/simplelist?access_token=" + PercentEncode(kToken).toStdString() +
                               "&department_id=" + id);
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        peer.ClearRequests();
        Endpoint endpoint = PeerEndpoint(peer);
        endpoint.capture = std::make_shared<WireCapture>(QStringList{QString::fromUtf8(kToken)});
        post ? HttpPostJson(endpoint, url, R"({"a":1})") : HttpGetText(endpoint, url, QString());
        ASSERT_EQ(peer.RequestCount(), 1u);
        const ExchangeRecord& record = *endpoint.capture->record;
        ASSERT_EQ(record.hops.size(), 1u);
        EXPECT_TRUE(record.hops[0].requestHead == Masked(HeadOf(peer.Requests()[0])))
            << record.hops[0].requestHead.size() << " bytes of " << HeadOf(peer.Requests()[0]).size();
    }
}

}  // namespace

namespace {

// The list shows a reply's errcode only when the reply is a JSON object with a whole-number one at its top level.
TEST(ExchangeRecord, ReadsTheErrcodeOfTheReplysTopLevelOnly)
{
    const struct {
        const char* reply;
        std::optional<long long> errcode;
    } cases[] = {
        {R"({"errcode":40014,"errmsg":"invalid"})", 40014},
        {R"({"errmsg":"ok","list":[{"errcode":1}],"errcode":0})", 0},
        {R"( {"a":{"errcode":5}} )", std::nullopt},
        {R"({"errcode":"40014"})", std::nullopt},
        {R"({"errcode":1.5})", std::nullopt},
        {R"({"errcode":-1})", -1},
        {R"([{"errcode":7}])", std::nullopt},
        {R"("errcode")", std::nullopt},
        {"<html>errcode</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplyErrcode(c.reply), c.errcode) << c.reply;
}

}  // namespace
