// The runner without a window: the token step, a refusal, one run at a time, a Cancel and a close while it runs,
// against the local TLS peer with answered boxes.
#include "api/ExchangeError.h"
#include "operations/Contacts.h"
#include "operations/OperationRunner.h"
#include "support/PeerEndpoint.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Drives an OperationRunner through scripted exchanges with a local peer and checks what was sent,
// shown, logged and recorded. A run takes the keys from a callback, gets a token if none is held,
// then sends the request its operation returns; ReplyReceived adds the reply to `logged` and
// writes its index into the exchange's record. The monitor wraps the exchanges, so a test can act
// from inside a run by setting its hook first. The dialogs collect their texts instead of waiting
// for a user, which lets a run end unattended.
struct AnsweredDialogs final : RunnerDialogs {
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    void ShowFailure(const QString& text) override { failures.push_back(text); }
    std::vector<QString> messages;
    std::vector<QString> failures;
};

// Runs each exchange plainly, after `before` (when set) has had its turn, as the window's progress lets events in.
struct SteppedMonitor final : ExchangeMonitor {
    void Run(const std::function<void()>& exchange) override
    {
        ++runs;
        // The hook is emptied before it is called, so it fires in one exchange and must be set
        // again for another. If it throws, the exchange below is never started and the exception
        // passes to the caller of Run.
        if (before)
            std::exchange(before, {})();
        exchange();
    }
    bool Progress(std::int64_t, std::int64_t, bool) override { return true; }
    std::function<void()> before;
    int runs = 0;
};

class OperationRunnerTest : public ::testing::Test {
protected:
    OperationRunnerTest()
    {
        runner.SetMonitor(monitor);
        QObject::connect(&runner, &OperationRunner::ReplyReceived,
                         [this](const QString& header, const QString& body, const auto&, const auto& record) {
                             logged.push_back(header + body);
                             // The index is taken after the push, so the first logged reply gets
                             // 0. Token replies do not come through here.
                             record->logEntry = int(logged.size()) - 1;
                         });
    }

    // The departments' list, as its button runs it.
    void RunList()
    {
        runner.Run([] { return std::optional(DepartmentListRequest()); });
    }

    // The token goes into the JSON unescaped, so it must hold no quotes or backslashes.
    static std::string TokenReplyOf(const std::string& token)
    {
        return Ok(R"({"errcode":0,"access_token":")" + token + R"(","expires_in":7200})");
    }

    TlsPeer peer;
    AnsweredDialogs dialogs;
    AppKeys keys{QStringLiteral("key"), QStringLiteral("secret")};
    std::shared_ptr<SteppedMonitor> monitor = std::make_shared<SteppedMonitor>();
    // Declared after the peer, dialogs and keys because its initializer uses all three; it is also
    // destroyed before them. The callback reads `keys` at the time of the call, not a copy made
    // here.
    OperationRunner runner{PeerEndpoint(peer), dialogs, [this] { return keys; }};
    std::vector<QString> logged;
};

TEST_F(OperationRunnerTest, ObtainsTheTokenOnceAndSendsItUntilTheServerRefusesIt)
{
    // The three runs use up these five answers as 2, 1 and 2: T1 and a list, a refusal of T1, then
    // T2 and a list.
    peer.Script({Answer(TokenReplyOf("T1")), Answer(Ok(R"({"errcode":0})")),
                 Answer(Ok(R"({"errcode":40014,"errmsg":"invalid access_token"})")), Answer(TokenReplyOf("T2")),
                 Answer(Ok(R"({"errcode":0})"))});
    RunList();
    RunList();
    EXPECT_TRUE(runner.AccessToken().isEmpty()) << "a refusal drops the token";
    RunList();

    const auto requests = peer.Requests();
    // Stops the test on a wrong count, since the lines below index up to 4.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].target, "/gettoken?appkey=key&appsecret=secret");
    EXPECT_EQ(requests[1].target, "/department/list?access_token=T1");
    EXPECT_EQ(requests[2].target, "/department/list?access_token=T1");
    EXPECT_EQ(requests[3].target.substr(0, 10), "/gettoken?");
    EXPECT_EQ(requests[4].target, "/department/list?access_token=T2");
    EXPECT_EQ(runner.AccessToken(), "T2");
    // The refusal is logged too: exchanges 1, 2 and 4 get entries 0, 1 and 2, while 0 and 3 are
    // token requests.
    EXPECT_EQ(logged.size(), 3u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.failures.empty());
    // Every exchange is on the record, the token requests' included, each logged one with its entry.
    const auto& records = runner.Exchanges().Records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_TRUE(records[0]->tokenRequest);
    EXPECT_EQ(records[2]->logEntry, 1);
    EXPECT_EQ(records[4]->logEntry, 2);
}

TEST_F(OperationRunnerTest, StopsBeforeSendingWhenTheTokenStepFailsOrTheKeysChange)
{
    struct Case {
        const char* name;
        AppKeys keys;
        std::string tokenReply;
        bool changeKeysInOperation;
        size_t requests;
        QString message;  // its start
    };
    // A secret of one space counts as blank, just like an empty key.
    const Case cases[] = {
        {"blank key", {QString(), QStringLiteral("secret")}, {}, false, 0, QStringLiteral("AppKey为空")},
        {"blank secret", {QStringLiteral("key"), QStringLiteral(" ")}, {}, false, 0, QStringLiteral("AppSecret为空")},
        {"refused keys", keys, Ok(R"({"errcode":40089,"errmsg":"invalid appkey"})"), false, 1,
         QStringLiteral("Access Token获取失败！\nerrcode 40089")},
        {"keys changed after the token step", keys, TokenReplyOf("T1"), true, 1, QStringLiteral("The AppKey")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer, dialogs and runner for each case, so no token or message carries over from
        // the one before.
        TlsPeer casePeer;
        AnsweredDialogs caseDialogs;
        AppKeys typed = c.keys;
        // The callback refers to `typed`, so the change made inside the operation below is what
        // the runner reads next.
        OperationRunner caseRunner(PeerEndpoint(casePeer), caseDialogs, [&] { return typed; });
        std::vector<bool> missing;
        QObject::connect(&caseRunner, &OperationRunner::KeyMissing, [&](bool secret) { missing.push_back(secret); });
        casePeer.Script({Answer(c.tokenReply)});
        caseRunner.Run([&] {
            // The operation is called after the token step, so the token request is already
            // counted here and the list request is the one held back.
            if (c.changeKeysInOperation)
                typed.appKey = QStringLiteral("other");
            return std::optional(DepartmentListRequest());
        });
        EXPECT_EQ(casePeer.RequestCount(), c.requests);
        // A blank key's box comes before the one that says no token came.
        ASSERT_EQ(caseDialogs.messages.size(), c.requests == 0 ? 2u : 1u);
        EXPECT_TRUE(caseDialogs.messages[0].startsWith(c.message)) << caseDialogs.messages[0].toStdString();
        EXPECT_EQ(missing.size(), c.requests == 0 ? 1u : 0u);
        EXPECT_EQ(caseRunner.CurrentState(), OperationRunner::State::Idle);
    }
}

TEST_F(OperationRunnerTest, RunsOneOperationAtATime)
{
    peer.Script({Answer(TokenReplyOf("T1")), Answer(Ok(R"({"errcode":0})"))});
    std::vector<OperationRunner::State> states;
    QObject::connect(&runner, &OperationRunner::StateChanged, [&](OperationRunner::State s) { states.push_back(s); });
    // Stays 0 because the nested Run returns without calling its operation.
    int secondReads = 0;
    // A second press while the token request runs, and one while the operation's own exchange runs.
    monitor->before = [&] {
        EXPECT_EQ(runner.CurrentState(), OperationRunner::State::Running);
        runner.Run([&] {
            ++secondReads;
            return std::optional<OperationRequest>();
        });
    };
    RunList();
    EXPECT_EQ(secondReads, 0);
    EXPECT_EQ(peer.RequestCount(), 2u);
    EXPECT_EQ(logged.size(), 1u);
    // A nested Run that was accepted would add states between these two.
    EXPECT_EQ(states, (std::vector{OperationRunner::State::Running, OperationRunner::State::Idle}));
    EXPECT_FALSE(runner.DeferClose()) << "nothing runs, so the window may close at once";
}

TEST_F(OperationRunnerTest, ACancelOrACloseEndsTheRunWithoutAnEntry)
{
    struct Case {
        const char* name;
        std::function<void(OperationRunner&)> stop;
        bool post;
        size_t messages;
        bool readyToClose;
    };
    // The flag given to Cancelled matters for a POST: true brings one message, false none. A GET
    // brings none even with true.
    const Case cases[] = {
        {"Cancel of a GET", [](OperationRunner&) { throw ExchangeError::Cancelled(true); }, false, 0, false},
        {"Cancel of a POST that went out", [](OperationRunner&) { throw ExchangeError::Cancelled(true); }, true, 1,
         false},
        {"Cancel of a POST before it went", [](OperationRunner&) { throw ExchangeError::Cancelled(false); }, true, 0,
         false},
        {"close",
         [](OperationRunner& r) {
             EXPECT_TRUE(r.DeferClose());
             EXPECT_EQ(r.CurrentState(), OperationRunner::State::Closing);
             throw ExchangeError::Abandoned();
         },
         true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The runner keeps referring to this same object, so it is emptied in place rather than
        // replaced.
        dialogs = {};
        logged.clear();
        // With a token already held there is no token request, so the hook fires in the
        // operation's own exchange.
        runner.TokenHolder().Hold(QStringLiteral("T0K"), keys, std::chrono::system_clock::now(), std::nullopt);
        int ready = 0;
        const auto connection = QObject::connect(&runner, &OperationRunner::ReadyToClose, [&] { ++ready; });
        // Set anew for each case, as the monitor empties it on use.
        monitor->before = [&] { c.stop(runner); };
        runner.Run([&] {
            OperationRequest request = DepartmentListRequest();
            if (c.post) {
                request.shape = OperationRequest::Shape::PostJson;
                request.body = std::make_shared<JsonDocument>(JsonDocument::object());
            }
            return std::optional(request);
        });
        // The lambda refers to this iteration's `ready`, while the runner outlives it.
        QObject::disconnect(connection);
        EXPECT_TRUE(logged.empty());
        EXPECT_TRUE(dialogs.failures.empty());
        EXPECT_EQ(dialogs.messages.size(), c.messages);
        EXPECT_EQ(ready, c.readyToClose ? 1 : 0);
        EXPECT_EQ(runner.CurrentState(), OperationRunner::State::Idle);
        ASSERT_FALSE(runner.Exchanges().Records().empty());
        // Records pile up over the cases, so the last one belongs to this run; -1 means it has no
        // log entry.
        EXPECT_EQ(runner.Exchanges().Records().back()->logEntry, -1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Created before the tests run and alive until they end; the core application is enough, as no
    // window is shown.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
