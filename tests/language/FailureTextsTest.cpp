// The one table of the failure texts the user reads, each caused for real and read in the language of the run. Every
// other test tells failures apart by their kind.
#include "api/ExchangeError.h"
#include "api/MultipartUpload.h"
#include "api/ReplyJson.h"
#include "api/Transport.h"
#include "language/RunLanguage.h"
#include "support/PeerEndpoint.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;

// Whether `message` is `text` with each %N replaced by args[N-1]; a null argument stands for any text (what libcurl
// or the system says).
bool Matches(const QString& message, const QString& text, const QStringList& args)
{
    // The pattern takes one digit, 1 to 9, so a text can name at most nine arguments and "%10"
    // would read as %1 followed by a 0. Being static, it is compiled once for all rows.
    static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
    QString pattern = QStringLiteral("^");
    // Index of the first character of `text` not yet carried into the pattern. Each turn copies
    // the literal piece from here to the next placeholder, then the argument. For "Could not
    // connect to the server (%1)" with a null argument, the end of the pattern comes out as
    // `\(.+\)$`.
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The literal pieces hold parentheses, full stops and other characters with a meaning in a
        // regular expression, so they must be escaped to stand for themselves.
        pattern += QRegularExpression::escape(text.mid(at, match.capturedStart() - at));
        // The placeholders count from 1 and the list from 0. value() gives a null string for an
        // index past the end, so a row that lists too few arguments accepts any text there instead
        // of failing.
        const QString arg = args.value(match.captured(1).toInt() - 1);
        // `.+` wants at least one character: a message whose detail came out empty, such as "()",
        // does not match. An argument that is empty but not null is taken literally and matches
        // only nothing.
        pattern += arg.isNull() ? QStringLiteral(".+") : QRegularExpression::escape(arg);
        at = match.capturedEnd();
    }
    // The rest after the last placeholder, or the whole text if it has none. Together with the
    // leading ^ this makes the row describe the entire message, so an added sentence fails the
    // match.
    pattern += QRegularExpression::escape(text.mid(at)) + u'$';
    // The dot has to match line breaks too, as the free text for a null argument may run over
    // several lines.
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(message).hasMatch();
}

// Makes a handler that answers a request with raw bytes and then ends the connection in the way
// `then` names. The bytes go out as written, which lets a row send a malformed header block. The
// rows that expect a missing close_notify pass Hangup, the others Close.
PeerHandler SendThen(std::string bytes, void (PeerConnection::*then)())
{
    // The handler runs after SendThen has returned, so it owns its bytes rather than referring to
    // the parameter.
    return [bytes = std::move(bytes), then](const RecordedRequest&, PeerConnection& c) {
        c.Send(bytes);
        (c.*then)();
    };
}

// Runs one GET against a peer of its own and lets the failure leave as an exception; the peer is a
// local, so it goes away during unwinding and no row sees the state of another. If nothing is
// thrown, it simply returns and the test reports the missing failure.
void GetFrom(PeerOptions options, PeerHandler handler)
{
    TlsPeer peer(options);
    // The rows about certificates and cipher suites pass an empty handler, since their exchange is
    // to fail in the TLS handshake, before there is a request to answer.
    if (handler)
        peer.Handle(std::move(handler));
    HttpGetText(PeerEndpoint(peer), QString::fromStdString(peer.BaseUrl() + "/x"), QString());
}

// For rows whose fault lies in the reply: the peer keeps its default options, so the handshake is
// not what fails.
void GetFrom(PeerHandler handler) { GetFrom({}, std::move(handler)); }

// The POST counterpart of GetFrom. Its two rows send the same bytes as two of the GET rows, but
// expect a further sentence: the server may already have acted on the request, and sending it
// again may repeat that.
void PostTo(PeerHandler handler)
{
    TlsPeer peer;
    peer.Handle(std::move(handler));
    HttpPostJson(PeerEndpoint(peer), QString::fromStdString(peer.BaseUrl() + "/x"), R"({"chatid":"c"})");
}

// A monitor that stops the exchange at its first progress call, as the progress dialog's Cancel does.
class StopAtOnce final : public ExchangeMonitor {
public:
    // The exchange runs right here on the calling thread, so what it throws passes through to the
    // caller.
    void Run(const std::function<void()>& exchange) override { exchange(); }
    // False asks for the stop, whatever the byte counts say.
    bool Progress(std::int64_t, std::int64_t, bool) override { return false; }
};

// One failure: how to cause it, and the kind and text it must have. Both language versions share
// one argument list, so an argument that itself differs by language has to be chosen with
// Expected() while the row is built.
struct FailureText {
    const char* name;
    // Must throw an ExchangeError. It sets up all it needs, so rows can be added, removed or
    // reordered freely.
    std::function<void()> fail;
    FailureKind kind;
    const char* english;
    const char* chinese;
    QStringList args;                  // for %1, %2…; null: any text
    const char* tls13Suite = nullptr;  // the row needs the local OpenSSL to offer this suite
};

// Default-constructed and therefore null, which is what Matches() tests for. An empty literal
// would not do: it is not null and would match only an empty detail.
const QString kAny;
constexpr const char* kNoSharedSuite =
    "The secure connection to the server failed: the server offers only cipher suites that Corvina does not offer "
    "(Corvina offers ECDHE with AES-GCM or ChaCha20-Poly1305 in TLS 1.2, and AES-GCM or ChaCha20-Poly1305 in TLS 1.3) "
    "(%1)";
constexpr const char* kNoSharedSuiteChinese =
    "与服务器的安全连接失败：服务器只提供 Corvina 不提供的密码套件（Corvina 在 TLS 1.2 中提供 ECDHE 搭配 AES-GCM 或 "
    "ChaCha20-Poly1305，在 TLS 1.3 中提供 AES-GCM 或 ChaCha20-Poly1305）（%1）";
// Promises 100 bytes of body. The row that uses it sends the two bytes `{}` and closes, so 98 are
// missing.
const std::string kHeaders = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";

std::vector<FailureText> Rows()
{
    // Makes a row that only parses, with no peer or connection. The reply is a std::string so that
    // it can carry a NUL: the NUL row gives the length 8 explicitly, because a plain literal would
    // end after the seven characters of `{"a":1}`, which is valid JSON and would cause no failure.
    const auto json = [](std::string reply) {
        return [reply = std::move(reply)] { ParseReplyJson(QString::fromStdString(reply)); };
    };
    // For the two rows whose fault starts right after the opening bracket: the `<` in `[<]` and
    // the number in `[1e999]`. Columns count from 1, so the bracket is column 1.
    const auto position = [] { return Expected("line 1, column 2", "第 1 行，第 2 列"); };
    // The numbers in the arguments follow from the inputs. `[1` ends after two characters, so its
    // error is at column 3; in `{} {}` the second value starts at column 4. The address of 9 MB is
    // 18 characters up to and including the slash after the host, plus 9,000,000 letters, hence
    // 9,000,018 bytes.
    return {
        {"refused connection",
         [] {
             int port;
             {
                 // The peer lives only for this inner block. It is used to obtain a port number,
                 // and once it is destroyed nothing of it listens there, so the connection below
                 // is refused.
                 TlsPeer gone;
                 port = gone.Port();
             }
             HttpGetText({}, QStringLiteral("https://127.0.0.1:%1/x").arg(port), QString());
         },
         FailureKind::Connection,
         "Could not connect to the server (%1)",
         "无法连接到服务器（%1）",
         {kAny}},
        {"certificate of another host",
         [] { GetFrom({.cert = PeerCert::WrongHost}, {}); },
         FailureKind::Tls,
         "The secure connection to the server failed (its certificate does not name %1 in its subjectAltName)",
         "与服务器的安全连接失败（其证书的 subjectAltName 中没有 %1）",
         {QStringLiteral("localhost")}},
        {"expired certificate",
         [] { GetFrom({.cert = PeerCert::Expired}, {}); },
         FailureKind::Tls,
         "The secure connection to the server failed (%1)",
         "与服务器的安全连接失败（%1）",
         {kAny}},
        {"no shared cipher suite",
         [] { GetFrom({.tls12Suites = "AES128-GCM-SHA256"}, {}); },
         FailureKind::Tls,
         kNoSharedSuite,
         kNoSharedSuiteChinese,
         {kAny}},
        {"TLS 1.3 with a suite not offered",
         [] { GetFrom({.tls13Suites = "TLS_AES_128_CCM_SHA256"}, {}); },
         FailureKind::Tls,
         kNoSharedSuite,
         kNoSharedSuiteChinese,
         {kAny},
         "TLS_AES_128_CCM_SHA256"},
        {"body shorter than its length",
         [] { GetFrom(SendThen(kHeaders + "{}", &PeerConnection::Close)); },
         FailureKind::Incomplete,
         "The server closed the connection before its reply was complete (%1)",
         "服务器在回复完整之前关闭了连接（%1）",
         {kAny}},
        {"cut in the header block",
         [] { GetFrom(SendThen("HTTP/1.1 200 OK\r\n", &PeerConnection::Close)); },
         FailureKind::Incomplete,
         "The server closed the connection before its reply was complete.",
         "服务器在回复完整之前关闭了连接",
         {}},
        {"body to the close without close_notify",
         [] { GetFrom(SendThen("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{}", &PeerConnection::Hangup)); },
         FailureKind::Incomplete,
         "The server's reply states no length, and the connection ended without the TLS close_notify, so its end "
         "could not be verified; it was not used.",
         "服务器的回复未声明长度，而连接在没有 TLS close_notify "
         "的情况下结束，因此无法确认回复已完整；回复未被使用。",
         {}},
        {"two lengths",
         [] { GetFrom(SendThen("HTTP/1.1 200 OK\r\nContent-Length: 5, 11\r\n\r\nhello", &PeerConnection::Close)); },
         FailureKind::Framing,
         "The server's reply states conflicting or malformed lengths; it was not read",
         "服务器的回复声明了相互矛盾或格式错误的长度，未读取",
         {}},
        {"folded header line",
         [] { GetFrom(SendThen("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\t2\r\n\r\n{}", &PeerConnection::Close)); },
         FailureKind::Framing,
         "The server's reply continues a header field on a folded line, which is obsolete and ambiguous; it was not "
         "read",
         "服务器的回复用折行续写了一个头字段，这种写法已废弃且有歧义；回复未被读取",
         {}},
        {"blank-led line after the status line",
         [] { GetFrom(SendThen("HTTP/1.1 200 OK\r\n X-A: 1\r\nContent-Length: 2\r\n\r\n{}", &PeerConnection::Close)); },
         FailureKind::Framing,
         "The server's reply continues a header field on a folded line, which is obsolete and ambiguous; it was not "
         "read",
         "服务器的回复用折行续写了一个头字段，这种写法已废弃且有歧义；回复未被读取",
         {}},
        {"blank before the colon",
         [] { GetFrom(SendThen("HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\n{}", &PeerConnection::Close)); },
         FailureKind::Framing,
         "The server's reply has a blank before the colon of a header field name, which is invalid and ambiguous; it "
         "was not read",
         "服务器的回复在一个头字段名的冒号前有空白，这种写法无效且有歧义；回复未被读取",
         {}},
        {"lines ended by bare CRs",
         [] {
             // The header block contains no LF at all; the first one comes inside the body, after
             // the opening brace. A reader that looks for LF alone would take that as the end of
             // the first line.
             GetFrom(SendThen("HTTP/1.1 200 OK\rContent-Length: 17\r\r{\n  \"errcode\": 0\n}", &PeerConnection::Close));
         },
         FailureKind::Framing,
         "The server's reply does not end the lines of its header block with CR LF (a bare CR, or no line end at "
         "all), so where they end cannot be told; it was not read",
         "服务器回复的头部各行不以 CR LF 结尾（只有单独的 CR，或根本没有行尾），因此无法判断各行在哪里结束；回复未被读取",
         {}},
        {"two lengths after a POST went out",
         [] { PostTo(SendThen("HTTP/1.1 200 OK\r\nContent-Length: 5, 11\r\n\r\nhello", &PeerConnection::Close)); },
         FailureKind::Framing,
         "The server's reply states conflicting or malformed lengths; it was not read. The request reached the "
         "server, which may have acted on it; sending it again may do it a second time.",
         "服务器的回复声明了相互矛盾或格式错误的长度，未读取。请求已到达服务器，服务器可能已据此执行了操作；再次发送可能使"
         "其再执行一次。",
         {}},
        {"end not verified after a POST went out",
         [] { PostTo(SendThen("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{}", &PeerConnection::Hangup)); },
         FailureKind::Incomplete,
         "The server's reply states no length, and the connection ended without the TLS close_notify, so its end "
         "could not be verified; it was not used. The request reached the server, which may have acted on it; "
         "sending it again may do it a second time.",
         "服务器的回复未声明长度，而连接在没有 TLS close_notify "
         "的情况下结束，因此无法确认回复已完整；回复未被使用。请求已到达服务器，服务器可能已据此执行了操作；再次发送可能使"
         "其再执行一次。",
         {}},
        {"reply of 100 MiB",
         [] {
             // 104857600 is 100 × 1024 × 1024, above the limit of 64 MiB named in the text. Only
             // the header block is sent, so the refusal has to come from the stated length and not
             // from counting received bytes.
             GetFrom([](const RecordedRequest&, PeerConnection& c) {
                 c.Send("HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n");
                 // Keeps the connection open until the client gives up. Closing at once would
                 // offer a second cause of failure, a body shorter than its length.
                 c.WaitForClientClose(60s);
             });
         },
         FailureKind::TooLarge,
         "The server's reply is larger than %1 MiB; it was not read",
         "服务器的回复大于 %1 MiB，未读取",
         {QStringLiteral("64")}},
        {"redirect loop",
         [] {
             // Every request is sent back to its own target, so the chain never ends by itself and
             // only the client's limit stops it. The text must name that limit, which is why the
             // row takes kMaxRedirects and not a number of its own.
             GetFrom([](const RecordedRequest& r, PeerConnection& c) {
                 c.Send(TlsPeer::HttpReply(307, "Again", "", {{"Location", r.target}}));
             });
         },
         FailureKind::Redirect,
         "The server redirected the request more than %1 times in a row; too many redirects",
         "服务器连续重定向该请求超过 %1 次，重定向过多",
         {QString::number(kMaxRedirects)}},
        {"redirect to http",
         [] {
             // A single redirect, far from the limit on their number, so the scheme of the new
             // location is the only thing to object to.
             GetFrom(SendThen(TlsPeer::HttpReply(301, "Moved", "", {{"Location", "http://localhost/x"}}),
                              &PeerConnection::Close));
         },
         FailureKind::Redirect,
         "The server redirected the request to a location that is not HTTPS; the redirect was refused",
         "服务器将请求重定向到非 HTTPS 的地址，已拒绝该重定向",
         {}},
        {"chunk size not hex",
         [] {
             // Only the size line is wrong: `zz` stands where the 5 for "hello" belongs, and the
             // closing zero chunk is in order.
             GetFrom(SendThen("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
                              &PeerConnection::Close));
         },
         FailureKind::Transfer,
         "The exchange with the server failed (%1)",
         "与服务器的交换失败（%1）",
         {kAny}},
        {"stopped by the monitor",
         [] {
             TlsPeer peer;
             Endpoint endpoint = PeerEndpoint(peer);
             // Has to be in place before the call, as the exchange reports its progress to the
             // monitor of the endpoint it is given. The endpoint shares ownership, so the monitor
             // outlives the exchange.
             endpoint.monitor = std::make_shared<StopAtOnce>();
             HttpGetText(endpoint, QString::fromStdString(peer.BaseUrl() + "/x"), QString());
         },
         FailureKind::Cancelled,
         "The exchange was cancelled by the user.",
         "用户已取消本次交换",
         {}},
        {"address without a host",
         [] { HttpGetText({}, QStringLiteral("https://[::1/x"), QString()); },
         FailureKind::Address,
         "The request address names no host (%1)",
         "请求地址中没有主机（%1）",
         {kAny}},
        {"address of 9 MB",
         [] { HttpGetText({}, QStringLiteral("https://localhost/") + QString(9'000'000, u'a'), QString()); },
         FailureKind::Address,
         "The request address is too long to send (%1 bytes)",
         "请求地址太长，无法发送（%1 字节）",
         {QString::number(9'000'018)}},
        {"NUL",
         json(std::string("{\"a\":1}\0", 8)),
         FailureKind::NotJson,
         "The reply is not valid JSON: syntax error at %1: unexpected NUL character",
         "回复不是有效的 JSON：%1 处有语法错误：意外的 NUL 字符",
         {Expected("line 1, column 8", "第 1 行，第 8 列")}},
        {"unexpected character",
         json("[<]"),
         FailureKind::NotJson,
         "The reply is not valid JSON: syntax error at %1: %2",
         "回复不是有效的 JSON：%1 处语法错误：%2",
         {position(), Expected("unexpected character '<'", "意外的字符 '<'")}},
        {"ends inside a value",
         json("[1"),
         FailureKind::NotJson,
         "The reply is not valid JSON: syntax error at %1: %2",
         "回复不是有效的 JSON：%1 处语法错误：%2",
         {Expected("line 1, column 3", "第 1 行，第 3 列"),
          Expected("the reply ends inside a value or holds none", "回复在某个值中间结束，或不含任何值")}},
        {"control character",
         json("[\"\x01\"]"),
         FailureKind::NotJson,
         "The reply is not valid JSON: syntax error at %1: %2",
         "回复不是有效的 JSON：%1 处语法错误：%2",
         {Expected("line 1, column 3", "第 1 行，第 3 列"),
          Expected("control character U+0001 in a string, which must be escaped",
                   "字符串中有控制字符 U+0001，它必须转义")}},
        {"invalid escape",
         json(R"(["\x"])"),
         FailureKind::NotJson,
         "The reply is not valid JSON: syntax error at %1: %2",
         "回复不是有效的 JSON：%1 处语法错误：%2",
         {Expected("line 1, column 4", "第 1 行，第 4 列"),
          Expected("invalid escape in a string", "字符串中有无效的转义")}},
        {"half a surrogate pair",
         json(R"(["\uD83D"])"),
         FailureKind::NotJson,
         "The reply is not valid JSON: syntax error at %1: %2",
         "回复不是有效的 JSON：%1 处语法错误：%2",
         {Expected("line 1, column 3", "第 1 行，第 3 列"),
          Expected("a \\u escape holds half a surrogate pair without its other half",
                   "\\u 转义只含代理对的一半，缺少另一半")}},
        {"a second value",
         json("{} {}"),
         FailureKind::NotJson,
         "The reply is not valid JSON: syntax error at %1: %2",
         "回复不是有效的 JSON：%1 处语法错误：%2",
         {Expected("line 1, column 4", "第 1 行，第 4 列"),
          Expected("more text after the JSON value", "JSON 值之后还有其他文本")}},
        {"number beyond a double",
         json("[1e999]"),
         FailureKind::NotJson,
         "The reply is not valid JSON: syntax error at %1: %2",
         "回复不是有效的 JSON：%1 处语法错误：%2",
         {position(), Expected("a number beyond the range of a double", "数值超出双精度浮点数的范围")}},
        {"file that is not there",
         [] {
             // No peer is started for the file rows. The file has to be turned down before any
             // connection is tried; a failed connection would be of another kind and miss the row.
             HttpPostFile({}, QStringLiteral("https://localhost/x"), QStringLiteral("media"),
                          QStringLiteral("/nonexistent/photo.png"));
         },
         FailureKind::File,
         "Cannot open file \"%1\". %2",
         "无法打开文件“%1”。%2",
         {QStringLiteral("/nonexistent/photo.png"), kAny}},
        {"directory",
         [] { HttpPostFile({}, QStringLiteral("https://localhost/x"), QStringLiteral("media"), QStringLiteral("/")); },
         FailureKind::File,
         "Cannot open file \"%1\". %2",
         "无法打开文件“%1”。%2",
         {QStringLiteral("/"), Expected("It is a directory, not a regular file; only regular files are sent",
                                        "它是文件夹，不是普通文件；只发送普通文件")}},
    };
}

// Goes through all rows in a single test, in one language per run: Expected() picks the English or
// the Chinese text, so covering both takes two runs. The checks do not stop the loop, and one run
// shows every row that is wrong.
TEST(FailureTexts, EachFailureReadsInTheLanguageOfTheRun)
{
    // Collects the rows left out instead of skipping on the spot, because GTEST_SKIP returns from
    // the test and the rows after it would not run.
    std::string skipped;
    for (const FailureText& row : Rows()) {
        SCOPED_TRACE(row.name);
        // A row without a suite gets an empty reason and always runs. Otherwise a non-empty reason
        // from the peer means that the suite cannot be offered here, and the failure could not be
        // caused.
        if (const std::string reason = row.tls13Suite ? TlsPeer::Unoffered({.tls13Suites = row.tls13Suite}) : "";
            !reason.empty()) {
            skipped += std::string(" ") + row.name + " (" + reason + ")";
            continue;
        }
        try {
            row.fail();
            // Reached only if the action returned normally. It records the failure and goes on
            // with the next row.
            ADD_FAILURE() << "no failure";
        } catch (const ExchangeError& e) {
            // Kind and text are checked separately, so a reworded message and a wrongly classified
            // failure can be told apart.
            EXPECT_EQ(e.Kind(), row.kind);
            EXPECT_TRUE(Matches(e.Message(), Expected(row.english, row.chinese), row.args))
                << e.Message().toStdString();
        }
    }
    // Comes last, when the other rows have been checked. Failures already recorded still count:
    // GoogleTest reports a test that both failed and skipped as failed.
    if (!skipped.empty())
        GTEST_SKIP() << "rows left out:" << skipped;
}

}  // namespace
