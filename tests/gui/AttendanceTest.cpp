// The attendance tab: both operations' bodies, byte for byte, from the pickers and the user id box.
#include "WindowFixture.h"

#include <QDateTimeEdit>

namespace {

// Both helpers assume that the test has first arranged a token and a reply through WithToken,
// since BodyOf expects one operation request per press.
class AttendanceTest : public WindowTest {
protected:
    void SetSpan(const QDateTime& begin, const QDateTime& end) const
    {
        Control<QDateTimeEdit>("DateTimePicker_Begin")->setDateTime(begin);
        Control<QDateTimeEdit>("DateTimePicker_End")->setDateTime(end);
    }

    // Presses the button with a token already held and returns the one body it sent.
    std::string BodyOf(const char* button)
    {
        // Requests of earlier presses would otherwise be counted below. The new request stays with
        // the peer after the return, so a test can still check its target and headers.
        peer.ClearRequests();
        Press(button);
        const auto requests = OperationRequests();
        // ASSERT_EQ cannot be used in a function that returns a value. If nothing was sent, the
        // empty string returned below fails the caller's comparison instead of back() reading an
        // empty vector.
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? std::string() : requests.back().body;
    }
};

// The 700 milliseconds must be cut, not rounded: the bodies are expected to say 08:05:09, not
// 08:05:10.
const QDateTime kBegin(QDate(2024, 3, 1), QTime(8, 5, 9, 700));
const QDateTime kEnd(QDate(2024, 3, 2), QTime(8, 5, 9, 700));

TEST_F(AttendanceTest, BothOperationsReadThePickersAndTheUserIdBox)
{
    WithToken(R"({"errcode":0,"recordresult":[]})");
    SetSpan(kBegin, kEnd);
    Type("edUserID", QStringLiteral("张三"));
    EXPECT_EQ(BodyOf("Button6"), R"({"checkDateFrom":"2024-03-01 08:05:09","checkDateTo":"2024-03-02 08:05:09",)"
                                 R"("userIds":["\u5F20\u4E09"]})");
    EXPECT_EQ(peer.Requests().back().target, "/attendance/listRecord?access_token=T0K");
    EXPECT_EQ(BodyOf("Button2"), R"({"workDateFrom":"2024-03-01 08:05:09","workDateTo":"2024-03-02 08:05:09",)"
                                 R"("userIdList":["\u5F20\u4E09"],"offset":0,"limit":50})");
    EXPECT_EQ(peer.Requests().back().target, "/attendance/list?access_token=T0K");
    EXPECT_EQ(peer.Requests().back().Header("Content-Type"), "application/json");
    EXPECT_EQ(Log(), QStringLiteral("获取打卡详情：\n{\"errcode\":0,\"recordresult\":[]}\n\n"
                                    "获取打卡结果：\n{\"errcode\":0,\"recordresult\":[]}\n"));
}

TEST_F(AttendanceTest, ThePresetSpanIsTheLastDay)
{
    WithToken();
    const QDateTime begin = Control<QDateTimeEdit>("DateTimePicker_Begin")->dateTime();
    const QDateTime end = Control<QDateTimeEdit>("DateTimePicker_End")->dateTime();
    const std::string body = BodyOf("Button2");
    const auto stamp = [](const QDateTime& t) {
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    };
    // An empty user id box still sends a list, holding one empty string.
    EXPECT_EQ(body, R"({"workDateFrom":")" + stamp(begin) + R"(","workDateTo":")" + stamp(end) +
                        R"(","userIdList":[""],"offset":0,"limit":50})");
    EXPECT_EQ(begin.date().addDays(1), end.date());
    // The times of day may differ by a second: 08:05:09 to 08:05:10 passes.
    EXPECT_LE(begin.time().secsTo(end.time()), 1);
}

TEST_F(AttendanceTest, AFailedExchangeLogsNothingAndKeepsTheBoxes)
{
    WithToken();
    // This press succeeds, because the failing reply is set only later. It fixes the log text that
    // the failed press must leave unchanged.
    Press("Button6");
    const QString logBefore = Log();
    SetSpan(kBegin, kEnd);
    Type("edUserID", QStringLiteral("u9"));
    peer.Reply(TlsPeer::HttpReply(500, "Internal Server Error", "{}"));
    Press("Button2");
    // The assertion stops the test before shown[0] is read from an empty list.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("HTTP/1.1 500 Internal Server Error."));
    EXPECT_EQ(Log(), logBefore);
    EXPECT_EQ(Text("edUserID"), "u9");
    EXPECT_EQ(peer.Requests().back().target, "/attendance/list?access_token=T0K");
}

}  // namespace
