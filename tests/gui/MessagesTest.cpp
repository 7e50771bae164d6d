// The message tab: text and image messages, each row with its own chat id box, through the real window.
#include "WindowFixture.h"

namespace {

using Kind = RecordingDialogs::Kind;

TEST_F(WindowTest, TheTextMessageIsTheExampleByteForByte)
{
    // The token contains `+` and `/` so that the encoding shows: they must arrive as `%2B` and
    // `%2F`, since a bare `+` in a query is commonly read as a space.
    WithToken(R"({"errcode":0,"errmsg":"ok"})", "a+b/c");
    Type("edchatid", QStringLiteral("abc"));
    Type("edmsg", QStringLiteral("hi"));
    Press("Button7");

    const auto requests = OperationRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/chat/send?access_token=a%2Bb%2Fc");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, R"({"chatid":"abc","msgtype":"text","text":{"content":"hi"}})");
    // The length is fixed separately, as a second check on the literal above.
    EXPECT_EQ(requests[0].body.size(), 57u);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Log(), QStringLiteral("发送群消息(文本)：\n{\"errcode\":0,\"errmsg\":\"ok\"}\n"));
}

// The four boxes hold four different values, so a row that reads a box of the other row shows up
// in its body.
TEST_F(WindowTest, EachRowSendsItsOwnChatIdAndItsOwnValue)
{
    WithToken();
    Type("edchatid", QStringLiteral("first"));
    Type("edchatid2", QStringLiteral("second"));
    Type("edmsg", QStringLiteral("hi"));
    Type("edmedia_id", QStringLiteral("@m1"));
    Press("Button7");
    Press("Button8");
    const auto requests = OperationRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"({"chatid":"first","msgtype":"text","text":{"content":"hi"}})");
    EXPECT_EQ(requests[1].body, R"({"chatid":"second","msgtype":"image","image":{"media_id":"@m1"}})");
    EXPECT_EQ(requests[1].target, "/chat/send?access_token=T0K");
    // The boxes are read, never written.
    EXPECT_EQ(Text("edchatid"), "first");
    EXPECT_EQ(Text("edchatid2"), "second");
    // An entry ends with a line break and the next one starts after an empty line, hence the two
    // breaks between them.
    EXPECT_EQ(Log(), QStringLiteral("发送群消息(文本)：\n{\"errcode\":0}\n\n发送群消息(图片)：\n{\"errcode\":0}\n"));
}

TEST_F(WindowTest, AFailedSendShowsTheFailureAndLogsNothing)
{
    WithToken();
    // This send succeeds and leaves a log entry. With the token held, the 500 set below hits the
    // image message itself and not a token request.
    Press("Button7");  // the token is held from here on
    const QString logBefore = Log();
    peer.Reply(TlsPeer::HttpReply(500, "Internal Server Error", "{}"));
    Type("edchatid2", QStringLiteral("c9"));
    Type("edmedia_id", QStringLiteral("@m9"));
    Press("Button8");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Failure);
    // The failure box ends the status line with a full stop.
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("HTTP/1.1 500 Internal Server Error."));
    EXPECT_EQ(Log(), logBefore);
    // The request went out whole; only its reply failed.
    const auto requests = OperationRequests();
    // Index 0 is the text message sent at the start, index 1 the failed image message.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/chat/send?access_token=T0K");
    EXPECT_EQ(requests[1].body, R"({"chatid":"c9","msgtype":"image","image":{"media_id":"@m9"}})");
}

}  // namespace
