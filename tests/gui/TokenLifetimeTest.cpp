// The token through a working day, through the real window: renewed before the lifetime its reply announced ends,
// dropped when the server refuses it, and the server's reason in the box when it sends none.
#include "WindowFixture.h"

#include <QAccessible>
#include <QFile>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

namespace {

using namespace std::chrono_literals;

// The window with a clock that the test moves on, and the keys typed in.
class TokenDayTest : public WindowTest {
protected:
    void SetUp() override
    {
        Endpoint endpoint = PeerEndpoint(peer);
        endpoint.clock = [this] { return now; };
        form = std::make_unique<TForm1>(std::move(endpoint), dialogs);
        form->show();
        Type("edit_AppKey", QStringLiteral("key"));
        Type("edit_AppSecret", QStringLiteral("secret"));
    }

    // Every token request gets the next of T1, T2, ... with `announced` ("expires_in":7200, say) in its reply; every
    // other request gets {"errcode":0}.
    void IssueTokens(const std::string& announced)
    {
        auto issued = std::make_shared<std::atomic<int>>(0);
        peer.Handle([issued, announced](const RecordedRequest& request, PeerConnection& connection) {
            if (request.target.starts_with("/gettoken"))
                connection.Send(Ok(R"({"errcode":0,"access_token":"T)" + std::to_string(++*issued) + "\"" +
                                   (announced.empty() ? "" : "," + announced) + "}"));
            else
                connection.Send(Ok(R"({"errcode":0})"));
        });
    }

    // The targets of the requests received since the last call.
    std::vector<std::string> Targets()
    {
        std::vector<std::string> targets;
        for (const auto& request : peer.Requests())
            targets.push_back(request.target);
        peer.ClearRequests();
        return targets;
    }

    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(1'800'000'000s);
};

const std::string kToken = "/gettoken?appkey=key&appsecret=secret";
std::string Departments(const char* token) { return std::string("/department/list?access_token=") + token; }

TEST_F(TokenDayTest, ATokenIsRenewedAMarginBeforeItsAnnouncedEnd)
{
    const struct {
        std::string announced;
        std::chrono::milliseconds stillUsed;  // a press this long after the token request sends the same token
        std::chrono::milliseconds renewed;    // one this long after fetches a new one first
    } cases[] = {
        {R"("expires_in":3)", 2600ms, 4s},
        {R"("expires_in":7200)", 6899s, 6901s},
        // Nothing usable announced: kept for the run.
        {"", 1000 * 24h, std::chrono::milliseconds::max()},
        {R"("expires_in":"7200")", 1000 * 24h, std::chrono::milliseconds::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announced);
        form->TokenHolder.Drop();
        IssueTokens(c.announced);
        const auto start = now;
        Press("Button4");
        EXPECT_EQ(Targets(), (std::vector{kToken, Departments("T1")}));

        now = start + c.stillUsed;
        Press("Button4");
        EXPECT_EQ(Targets(), std::vector{Departments("T1")});

        if (c.renewed != std::chrono::milliseconds::max()) {
            now = start + c.renewed;
            Press("Button4");
            EXPECT_EQ(Targets(), (std::vector{kToken, Departments("T2")}));
            Press("Button4");
            EXPECT_EQ(Targets(), std::vector{Departments("T2")});
        }
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(TokenDayTest, TheClockSetBackEndsTheToken)
{
    IssueTokens(R"("expires_in":7200)");
    Press("Button4");
    EXPECT_EQ(Targets(), (std::vector{kToken, Departments("T1")}));
    // A day back, then on for the token's whole lifetime: by the clock it would still look fresh.
    now -= 24h;
    Press("Button4");
    EXPECT_EQ(Targets(), (std::vector{kToken, Departments("T2")}));
    now += 7200s;
    Press("Button4");
    EXPECT_EQ(Targets(), (std::vector{kToken, Departments("T3")}));
    EXPECT_TRUE(dialogs.shown.empty());
}

// The keys change by routes that type nothing: a screen reader or automation tool setting the box's value while
// the token request runs, and a change that emits no textChanged at all. The token of the old keys is never sent
// for the new ones.
TEST_F(TokenDayTest, ATokenIsSentOnlyForTheKeysItWasObtainedWith)
{
    const std::string newKeyToken = "/gettoken?appkey=key2&appsecret=secret";
    const auto setThroughAccessibility = [this](const QString& text) {
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(Control("edit_AppKey"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QAccessible::Value, text);
    };

    // While the token request of the old key is held by the server.
    {
        std::promise<void> changed;
        auto changedFuture = changed.get_future().share();
        auto issued = std::make_shared<std::atomic<int>>(0);
        peer.Handle([issued, changedFuture](const RecordedRequest& request, PeerConnection& connection) {
            if (request.target.starts_with("/gettoken")) {
                if (*issued == 0)
                    changedFuture.wait_for(30s);
                connection.Send(Ok(R"({"access_token":"T)" + std::to_string(++*issued) + "\"}"));
            } else {
                connection.Send(Ok(R"({"errcode":0})"));
            }
        });
        // Runs in the event loop that waits for the token reply.
        QTimer::singleShot(0, form.get(), [&] {
            ASSERT_TRUE(peer.WaitForRequests(1, 30s));
            setThroughAccessibility(QStringLiteral("key2"));
            changed.set_value();
        });
        Press("Button4");
        EXPECT_EQ(Text("edit_AppKey"), "key2");
        EXPECT_EQ(Targets(), (std::vector{kToken, newKeyToken, Departments("T2")}));
        Press("Button4");
        EXPECT_EQ(Targets(), std::vector{Departments("T2")});
    }

    // A change no signal reports: only the comparison before the use can see it.
    IssueTokens("");
    {
        const QSignalBlocker quiet(Control("edit_AppKey"));
        Type("edit_AppKey", QStringLiteral("key"));
    }
    Press("Button4");
    EXPECT_EQ(Targets(), (std::vector{kToken, Departments("T1")}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(TokenDayTest, ARenewalTheServerRefusesShowsItsReasonWithoutTheKeys)
{
    Type("edit_AppKey", QStringLiteral("ding-app-key-7"));
    Type("edit_AppSecret", QStringLiteral("Zx/9+secret"));
    // The server echoes both keys, the secret with its "/" escaped.
    const std::string refusal =
        R"({"errcode":40089,"errmsg":"不合法的appKey或appSecret: ding-app-key-7 / Zx\/9+secret"})";
    peer.Script({Answer(Ok(R"({"access_token":"T1","expires_in":3})")), Answer(Ok(R"({"department":[]})")),
                 Answer(Ok(refusal))});
    Press("Button4");
    const QString log = Log();

    now += 4s;
    Press("Button4");
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[2].target.starts_with("/gettoken?appkey=ding-app-key-7&")) << requests[2].target;
    EXPECT_EQ(dialogs.Texts(), std::vector{QStringLiteral("Access Token获取失败！\n"
                                                          "errcode 40089: 不合法的appKey或appSecret: *** / ***")});
    EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Kind::Message);
    EXPECT_EQ(Log(), log);  // the refused operation sent nothing and logged nothing
    EXPECT_TRUE(form->AccessToken.isEmpty());
}

TEST_F(TokenDayTest, AReplyThatRefusesTheTokenDropsItOnceLogged)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG");
    file.close();

    const struct {
        const char* button;
        std::string reply;
        bool dropped;
    } cases[] = {
        {"Button4", R"({"errcode":42001,"errmsg":"access_token超时"})", true},
        {"Button7", R"({"errcode":40014,"errmsg":"不合法的access_token"})", true},
        {"Button12", R"({"errcode":40001,"errmsg":"获取access_token时Secret错误，或者access_token无效"})", true},
        {"Button9", R"({"errcode":42001,"errmsg":"access_token超时"})", true},
        {"Button4", R"({"errcode":60011,"errmsg":"没有调用该接口的权限"})", false},
        {"Button4", R"({"result":{"errcode":42001}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button + (" " + c.reply));
        if (c.button == std::string("Button9"))
            dialogs.fileAnswers = {photo, photo};
        GiveToken(QStringLiteral("OLD"));
        peer.Script({Answer(Ok(c.reply)), Answer(Ok(R"({"access_token":"NEW"})")), Answer(Ok("{}"))});
        Press(c.button);
        EXPECT_TRUE(Log().endsWith(QString::fromStdString(c.reply) + u'\n')) << Log().toStdString();
        EXPECT_EQ(form->AccessToken.isEmpty(), c.dropped);

        // The refused request is not sent again; the next press fetches a new token first.
        Press(c.button);
        const auto requests = peer.Requests();
        peer.ClearRequests();
        ASSERT_EQ(requests.size(), c.dropped ? 3u : 2u);
        EXPECT_NE(requests[0].target.find("access_token=OLD"), std::string::npos) << requests[0].target;
        if (c.dropped) {
            EXPECT_EQ(requests[1].target, kToken);
        }
        EXPECT_NE(requests.back().target.find(c.dropped ? "access_token=NEW" : "access_token=OLD"), std::string::npos)
            << requests.back().target;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
