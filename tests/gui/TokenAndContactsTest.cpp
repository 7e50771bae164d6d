// The token step at the head of every operation, the contacts tab and the log pane, through the real window.
#include "WindowFixture.h"

namespace {

using Kind = RecordingDialogs::Kind;

TEST_F(WindowTest, BlankKeysStopEveryButtonBeforeAnythingElseAndFocusTheBox)
{
    // Whitespace alone counts as blank. Each press shows two boxes in this order, the reason and
    // then the failed token step.
    const struct {
        const char* appKey;
        const char* appSecret;
        std::vector<QString> messages;
        const char* focus;
    } cases[] = {
        {"", "secret", {"AppKey为空！", "Access Token获取失败！"}, "edit_AppKey"},
        {" \t ", "secret", {"AppKey为空！", "Access Token获取失败！"}, "edit_AppKey"},
        {"", "", {"AppKey为空！", "Access Token获取失败！"}, "edit_AppKey"},  // the secret is not looked at
        {"key", "  ", {"AppSecret为空！", "Access Token获取失败！"}, "edit_AppSecret"},
    };
    // The token step comes first for every button: before Button5's own check ("department_id为空！") and before
    // the uploads' file dialog.
    Type("eddepartment_id", QString());
    for (const char* button : {"Button4", "Button5", "Button3", "Button10", "Button11", "Button12", "Button7",
                               "Button8", "Button9", "Button6", "Button2"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(button + std::string(" ") + c.appKey + "|" + c.appSecret);
            // The recorder only adds, so each press starts from an empty list and the comparison
            // below also catches a box too many.
            dialogs.shown.clear();
            Type("edit_AppKey", QString::fromUtf8(c.appKey));
            Type("edit_AppSecret", QString::fromUtf8(c.appSecret));
            Press(button);
            EXPECT_EQ(dialogs.Texts(), c.messages);
            for (const auto& shown : dialogs.shown)
                EXPECT_EQ(shown.kind, Kind::Message);
            EXPECT_EQ(form->focusWidget(), Control(c.focus));
        }
    }
    // Checked once for all 44 presses, eleven buttons by four cases, since nothing clears these
    // counts in between.
    EXPECT_EQ(dialogs.fileDialogsOpened, 0);
    EXPECT_EQ(peer.RequestCount(), 0u);
    EXPECT_EQ(Log(), "");
}

TEST_F(WindowTest, TheTokenReplyDecidesWhetherTheOperationGoesOn)
{
    // A null token marks a stopped operation; a null message there marks the reply whose error
    // text is checked only in part.
    const struct {
        const char* name;
        std::string reply;
        // A number is sent on digit for digit: 9876543210 is beyond 32 bits and must come out
        // neither cut nor in exponent form.
        const char* token;    // sent in the department request; null when the operation stops
        const char* message;  // what the user is shown when it stops
        Kind kind;
    } cases[] = {
        {"string", Ok(R"({"access_token":"abc","expires_in":7200})"), "abc", nullptr, Kind::Message},
        {"number", Ok(R"({"access_token":9876543210})"), "9876543210", nullptr, Kind::Message},
        {"empty reply", Ok(""), nullptr, "Access Token获取失败！", Kind::Message},
        {"error reply", Ok(R"({"errcode":40089,"errmsg":"invalid appkey"})"), nullptr,
         "Access Token获取失败！\nerrcode 40089: invalid appkey", Kind::Message},
        {"no token, errcode 0", Ok(R"({"errcode":0,"errmsg":"ok"})"), nullptr, "Access Token获取失败！", Kind::Message},
        {"null token", Ok(R"({"access_token":null})"), nullptr, "Access Token获取失败！", Kind::Message},
        {"not JSON", Ok("<html>busy</html>"), nullptr, nullptr, Kind::Failure},
        {"404", TlsPeer::HttpReply(404, "Not Found", "{}"), nullptr, "HTTP/1.1 404 Not Found.", Kind::Failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The keys are the same in each row, so without this a token accepted earlier would be
        // used again and no token request would come.
        form->TokenHolder.Drop();
        dialogs.shown.clear();
        peer.ClearRequests();
        // A key that is not blank is sent untrimmed and percent-encoded: & becomes %26, + becomes
        // %2B and = becomes %3D. Left raw, & would end the parameter and + could be read as a
        // space.
        Type("edit_AppKey", QStringLiteral(" key "));
        Type("edit_AppSecret", QStringLiteral("s&c+r=t"));
        peer.Script({Answer(c.reply), Answer(Ok(R"({"department":[]})"))});
        Press("Button4");

        const auto requests = peer.Requests();
        ASSERT_GE(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/gettoken?appkey=%20key%20&appsecret=s%26c%2Br%3Dt");
        if (c.token) {
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[1].target, std::string("/department/list?access_token=") + c.token);
            EXPECT_TRUE(dialogs.shown.empty());
            EXPECT_EQ(form->AccessToken.toStdString(), c.token);
        } else {
            // One request means the operation stopped after the token's own and the department
            // list was not asked for.
            EXPECT_EQ(requests.size(), 1u);
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, c.kind);
            // For the reply that is not JSON only the position is looked for, not the parser's
            // full wording.
            if (c.message)
                EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(c.message));
            else
                EXPECT_TRUE(dialogs.shown[0].text.contains(QLatin1String("line 1, column")))
                    << dialogs.shown[0].text.toStdString();
            EXPECT_TRUE(form->AccessToken.isEmpty());
        }
    }
    // Nothing of a token exchange is ever logged; only the two department replies are.
    EXPECT_EQ(Log().count(QStringLiteral("获取部门列表：")), 2);
    EXPECT_FALSE(Log().contains(QLatin1String("access_token")));
}

TEST_F(WindowTest, TheTokenIsFetchedOncePerKeysAndDroppedWhenTheyChange)
{
    WithToken();
    Press("Button4");
    // The token request and the list make two; the next press adds only the list.
    EXPECT_EQ(peer.RequestCount(), 2u);
    Press("Button4");
    EXPECT_EQ(peer.RequestCount(), 3u);  // no second token request
    EXPECT_EQ(peer.Requests()[2].target, "/department/list?access_token=T0K");

    peer.ClearRequests();
    peer.Script({Answer(Ok(R"({"access_token":"OTHER"})")), Answer(Ok("{}"))});
    // Changing one key is enough, with no call to Drop: the kept token belongs to the pair it was
    // fetched with.
    Type("edit_AppKey", QStringLiteral("another key"));
    Press("Button4");
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/gettoken?appkey=another%20key&appsecret=secret");
    EXPECT_EQ(requests[1].target, "/department/list?access_token=OTHER");
}

TEST_F(WindowTest, DepartmentUsersSendsTheIdAsTypedPercentEncoded)
{
    WithToken(R"({"userlist":[]})");
    // Several of these signs would alter a raw query: & splits it, # ends it, % starts an escape.
    // The blanks survive because the id is not trimmed, and 部门 is encoded byte by byte as UTF-8,
    // so 部 becomes %E9%83%A8.
    Type("eddepartment_id", QStringLiteral(" 1 &#%+部门"));
    Press("Button5");
    const auto requests = OperationRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              "/user/simplelist?access_token=T0K&department_id=%201%20%26%23%25%2B%E9%83%A8%E9%97%A8");
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].HeaderCount("Content-Type"), 0u);
    EXPECT_EQ(Log(), QStringLiteral("获取部门用户：\n{\"userlist\":[]}\n"));
}

TEST_F(WindowTest, ABlankDepartmentIdIsRefusedAfterTheTokenStep)
{
    WithToken();
    // An id of nothing but whitespace is blank, whereas spaces around other characters are sent as
    // typed.
    Type("eddepartment_id", QStringLiteral("  "));
    Press("Button5");
    EXPECT_EQ(dialogs.Texts(), std::vector<QString>{QStringLiteral("department_id为空！")});
    EXPECT_EQ(form->focusWidget(), Control("eddepartment_id"));
    EXPECT_EQ(OperationRequests().size(), 0u);
    EXPECT_EQ(peer.RequestCount(), 1u);  // the token request came first
    EXPECT_EQ(Log(), "");
}

TEST_F(WindowTest, EachEntryIsHeaderBodyAndAnEmptyLine)
{
    Type("edit_AppKey", QStringLiteral("key"));
    Type("edit_AppSecret", QStringLiteral("secret"));
    // The first list reply mixes CRLF, LF and a lone CR; each turns into one line break in the
    // log, CRLF not into two. The empty reply still makes an entry.
    peer.Script({Answer(Ok(R"({"access_token":"T"})")), Answer(Ok("{\"a\":1}\r\n{\"b\":2}\n{\"c\":3}\r{\"d\":4}")),
                 Answer(Ok(""))});
    Press("Button4");
    Press("Button4");
    // The last entry's empty line is the end of the text after its final line break, so the log
    // closes with one break fewer than an entry in the middle.
    EXPECT_EQ(Log(), QStringLiteral("获取部门列表：\n{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n{\"d\":4}\n\n"
                                    "获取部门列表：\n\n"));
}

TEST_F(WindowTest, AFailedExchangeShowsTheStatusLineAndKeepsEverything)
{
    WithToken();
    Press("Button4");
    const QString logBefore = Log();
    Type("eddepartment_id", QStringLiteral("42"));
    peer.Reply(TlsPeer::HttpReply(404, "Not Found", "{\"hidden\":true}"));
    Press("Button5");
    Press("Button4");
    ASSERT_EQ(dialogs.shown.size(), 2u);
    for (const auto& shown : dialogs.shown) {
        EXPECT_EQ(shown.kind, Kind::Failure);
        EXPECT_EQ(shown.text, QStringLiteral("HTTP/1.1 404 Not Found."));
    }
    EXPECT_EQ(Log(), logBefore);
    EXPECT_EQ(Text("eddepartment_id"), "42");
    EXPECT_EQ(Text("edit_AppKey"), "key");
    EXPECT_EQ(form->AccessToken, "T0K");

    // Nor one that ends in a Chinese full stop, as the Chinese texts do.
    dialogs.shown.clear();
    peer.Reply("HTTP/1.1 503 服务暂不可用。\r\nContent-Length: 0\r\n\r\n");
    Press("Button4");
    EXPECT_EQ(dialogs.Texts(), std::vector<QString>{QStringLiteral("HTTP/1.1 503 服务暂不可用。")});

    // A message that already ends in a character below "." gets no full stop.
    dialogs.shown.clear();
    form->TokenHolder.Drop();
    peer.Handle([](const RecordedRequest&, PeerConnection& c) { c.Reset(); });
    Press("Button4");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Failure);
    EXPECT_TRUE(dialogs.shown[0].text.endsWith(u')')) << dialogs.shown[0].text.toStdString();
    EXPECT_FALSE(dialogs.shown[0].text.contains(QLatin1String("secret")));
}

}  // namespace
