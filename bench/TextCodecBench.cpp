// Reply decoding and URL value encoding against the Qt calls they stand beside.
#include "PairedBenchmarks.h"

#include "api/ExchangeError.h"
#include "api/ReplyJson.h"
#include "api/RequestUrl.h"
#include "api/Utf8.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace {

// A compact JSON reply of 1 MiB: a list of users with Chinese names and ASCII identifiers, as the contact calls return.
const std::string& OneMiBReply()
{
    static const std::string reply = [] {
        std::string text = R"({"errcode":0,"errmsg":"ok","hasMore":false,"userlist":[)";
        for (int i = 0; text.size() < (1u << 20) - 200; ++i) {
            if (i > 0)
                text += ',';
            text += R"({"userid":"manager)" + std::to_string(i * 7919) + R"(","name":"张伟)" + std::to_string(i) +
                    R"(","department":[1,)" + std::to_string(i % 97) + R"(],"position":"高级工程师","active":true})";
        }
        text += "]}";
        text.resize(1u << 20, ' ');
        return text;
    }();
    return reply;
}

void CorvinaDecodeUtf8(benchmark::State& state)
{
    const std::string& reply = OneMiBReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeUtf8(reply));
    state.SetBytesProcessed(state.iterations() * std::int64_t(reply.size()));
}
BENCHMARK(CorvinaDecodeUtf8);

void QtFromUtf8(benchmark::State& state)
{
    const std::string& reply = OneMiBReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromUtf8(reply.data(), qsizetype(reply.size())));
    state.SetBytesProcessed(state.iterations() * std::int64_t(reply.size()));
}
BENCHMARK(QtFromUtf8);

// The largest reply read, 64 MiB: the user list of OneMiBReply's kind, that turns unreadable at its very end, where a
// reader finds the fault last.
const std::string& UnreadableLargestReply()
{
    static const std::string reply = [] {
        std::string text = R"({"errcode":0,"errmsg":"ok","hasMore":false,"userlist":[)";
        for (int i = 0; text.size() < (64u << 20) - 200; ++i) {
            text += R"({"userid":"manager)" + std::to_string(i * 7919) + R"(","name":"张伟)" + std::to_string(i) +
                    R"(","department":[1,)" + std::to_string(i % 97) + R"(],"position":"高级工程师","active":true},)";
        }
        text.resize((64u << 20) - 1, ' ');
        text += '<';
        return text;
    }();
    return reply;
}

// From the reply text the exchange returns to the message of its box.
void CorvinaUnreadableReplyToBox(benchmark::State& state)
{
    const QString reply = DecodeUtf8(UnreadableLargestReply());
    for (auto _ : state) {
        try {
            ParseReplyJson(reply);
            state.SkipWithError("the reply was read");
        } catch (const ExchangeError& e) {
            benchmark::DoNotOptimize(e.Message());
        }
    }
}
BENCHMARK(CorvinaUnreadableReplyToBox)->Unit(benchmark::kMillisecond);

void DecodeUnreadableReply(benchmark::State& state)
{
    const std::string& reply = UnreadableLargestReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeUtf8(reply));
}
BENCHMARK(DecodeUnreadableReply)->Unit(benchmark::kMillisecond);

// The values a request URL carries: an AppKey, an AppSecret, an access token, a user id, a Chinese name.
const std::vector<QString>& UrlValues()
{
    static const std::vector<QString> values = {
        QStringLiteral("dingxq0a7k2mh3vfbnwe"),
        QStringLiteral("Zx8-pQ_v3+Lm/9Ks=Wt2Yh6Nc4Rj1Bf7Dg5Ea0Uo&Ti"),
        QStringLiteral("4f1a9c3e8b2d47a6b5c0e9d8f7a6b5c4"),
        QStringLiteral("manager7919"),
        QStringLiteral("研发部 第3组"),
    };
    return values;
}

void CorvinaPercentEncode(benchmark::State& state)
{
    for (auto _ : state)
        for (const QString& value : UrlValues())
            benchmark::DoNotOptimize(PercentEncode(value));
}
BENCHMARK(CorvinaPercentEncode);

void QtToPercentEncoding(benchmark::State& state)
{
    for (auto _ : state)
        for (const QString& value : UrlValues())
            benchmark::DoNotOptimize(QString::fromLatin1(value.toUtf8().toPercentEncoding()));
}
BENCHMARK(QtToPercentEncoding);

}  // namespace

int main(int argc, char** argv)
{
    return RunPairedBenchmarks(
        argc, argv,
        {{"UTF-8 decoding of a 1 MiB reply: `DecodeUtf8` vs `QString::fromUtf8`", "CorvinaDecodeUtf8", "QtFromUtf8",
          1.2, "<= 1.2"},
         {"unreadable 64 MiB reply to its box: `ParseReplyJson` of the reply text, its fault at the end, to the box's "
          "message, vs `DecodeUtf8` of the same bytes",
          "CorvinaUnreadableReplyToBox", "DecodeUnreadableReply", 3.0, "<= 3.00"},
         {"percent-encoding of five URL values: `PercentEncode` vs `QByteArray::toPercentEncoding`",
          "CorvinaPercentEncode", "QtToPercentEncoding", 1.2, "<= 1.2"}});
}
