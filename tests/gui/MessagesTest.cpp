// The message tab: text and image messages, each row with its own chat id box, through the real window.
#include "WindowFixture.h"

#include "api/ClientState.h"
#include "api/JsonText.h"

namespace {

using Kind = RecordingDialogs::Kind;

TEST_F(WindowTest, TheTextMessageIsTheExampleByteForByte)
{
    WithToken(R"({"errcode":0,"errmsg":"ok"})", "a+b/c");
    Type("edchatid", QStringLiteral("abc"));
    Type("edmsg", QStringLiteral("hi"));
    Press("Button7");

    const auto requests = OperationRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/chat/send?access_token=a%2Bb%2Fc");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, R"({"chatid":"abc","msgtype":"text","text":{"content":"hi"}})");
    EXPECT_EQ(requests[0].body.size(), 57u);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Log(), QStringLiteral("发送群消息(文本)：\n{\"errcode\":0,\"errmsg\":\"ok\"}\n"));
}

TEST_F(WindowTest, EachRowSendsItsOwnChatIdAndItsOwnValue)
{
    const struct {
        QString chatId, chatId2, message, mediaId;
        std::string text;   // the body of Button7
        std::string image;  // the body of Button8
    } cases[] = {
        {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("hi"), QStringLiteral("@m1"),
         R"({"chatid":"first","msgtype":"text","text":{"content":"hi"}})",
         R"({"chatid":"second","msgtype":"image","image":{"media_id":"@m1"}})"},
        {QString(), QString(), QString(), QString(), R"({"chatid":"","msgtype":"text","text":{"content":""}})",
         R"({"chatid":"","msgtype":"image","image":{"media_id":""}})"},
        {QStringLiteral(" c "), QStringLiteral("c2 "), QStringLiteral(" say \"1/2\" \\ 好 "), QStringLiteral(" id "),
         R"({"chatid":" c ","msgtype":"text","text":{"content":" say \"1/2\" \\ \u597D "}})",
         R"({"chatid":"c2 ","msgtype":"image","image":{"media_id":" id "}})"},
    };
    WithToken();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Type("edchatid", c.chatId);
        Type("edchatid2", c.chatId2);
        Type("edmsg", c.message);
        Type("edmedia_id", c.mediaId);
        peer.ClearRequests();
        Press("Button7");
        Press("Button8");
        const auto requests = OperationRequests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].body, c.text);
        EXPECT_EQ(requests[1].body, c.image);
        EXPECT_EQ(requests[1].target, "/chat/send?access_token=T0K");
        EXPECT_EQ(WriteCompactJson(*JsonDoc), c.image);  // the body just sent, not the reply
        // The boxes are read, never written.
        EXPECT_EQ(Text("edchatid"), c.chatId);
        EXPECT_EQ(Text("edchatid2"), c.chatId2);
    }
    EXPECT_EQ(Log().count(QStringLiteral("发送群消息(文本)：\n{\"errcode\":0}\n")), 3);
    EXPECT_EQ(Log().count(QStringLiteral("发送群消息(图片)：\n{\"errcode\":0}\n")), 3);
}

TEST_F(WindowTest, AFailedSendShowsTheFailureAndLogsNothing)
{
    WithToken();
    Press("Button7");  // the token is held from here on
    const QString logBefore = Log();
    peer.Reply(TlsPeer::HttpReply(500, "Internal Server Error", "{}"));
    Type("edchatid2", QStringLiteral("c9"));
    Type("edmedia_id", QStringLiteral("@m9"));
    Press("Button8");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Failure);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("HTTP/1.1 500 Internal Server Error."));
    EXPECT_EQ(Log(), logBefore);
    EXPECT_EQ(RequestUrl, QString::fromStdString(peer.BaseUrl()) + "/chat/send?access_token=T0K");
    EXPECT_EQ(WriteCompactJson(*JsonDoc), R"({"chatid":"c9","msgtype":"image","image":{"media_id":"@m9"}})");
}

}  // namespace
