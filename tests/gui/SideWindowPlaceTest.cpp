// The side windows open beside the main window where the screen has room, inside its available area always; once
// the user has moved one, the next of its kind opens there, the other kind still beside the main window.
#include "api/ExchangeRecord.h"
#include "api/RequestRecord.h"
#include "app/JsonWindow.h"
#include "app/LogEntryActions.h"
#include "app/LogView.h"
#include "app/ExchangeWindow.h"
#include "app/SideWindowPlace.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

TEST(FrameBesideTest, RightOfTheMainWindowElseLeftElseOverItAsLittleAsTheAreaAllows)
{
    const QRect laptop(0, 0, 1280, 800);
    const QRect secondScreen(1920, 24, 1280, 776);  // right of a first one, under a panel
    const struct {
        const char* what;
        QRect room;
        QRect main;
        QSize side;
        QRect expected;
    } cases[] = {
        {"room on the right", QRect(0, 0, 1920, 1200), QRect(100, 100, 698, 563), QSize(642, 505),
         QRect(798, 100, 642, 505)},
        {"exactly room on the right", laptop, QRect(0, 0, 638, 563), QSize(642, 505), QRect(638, 0, 642, 505)},
        {"room on the left only", laptop, QRect(660, 50, 600, 563), QSize(642, 505), QRect(18, 50, 642, 505)},
        {"neither, more on the right", laptop, QRect(200, 50, 698, 563), QSize(642, 505), QRect(638, 50, 642, 505)},
        {"neither, more on the left", laptop, QRect(400, 50, 698, 563), QSize(642, 505), QRect(0, 50, 642, 505)},
        {"low main window", laptop, QRect(0, 500, 300, 200), QSize(642, 505), QRect(300, 295, 642, 505)},
        {"main window above the area", secondScreen, QRect(1920, 0, 600, 500), QSize(642, 505),
         QRect(2520, 24, 642, 505)},
        {"larger than the area", QRect(0, 0, 640, 480), QRect(0, 0, 640, 480), QSize(722, 505), QRect(0, 0, 640, 480)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = FrameBeside(c.main, c.side, c.room);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(c.room.contains(placed));
    }
}

// A small main window on the offscreen screen, 800 wide: room beside it for the JSON window, not for the wider exchange
// window.
class SideWindowPlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        room = QGuiApplication::primaryScreen()->availableGeometry();
        log.setGeometry(QRect(room.topLeft() + QPoint(10, 40), QSize(100, 150)));
        log.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
        log.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral("{\"errcode\":0}"),
                        std::make_shared<RequestRecord>(Request()));
        log.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"errcode\":0}"),
                        std::make_shared<RequestRecord>(Request()));
        actions.Follow(&history);
        for (int entry = 0; entry < 2; ++entry) {
            auto record = std::make_shared<ExchangeRecord>();
            record->request = log.Entries()[size_t(entry)].request;
            record->logEntry = entry;
            history.Add(record);
        }
    }

    static RequestRecord Request()
    {
        RequestRecord record;
        record.method = QStringLiteral("GET");
        record.baseUrl = QStringLiteral("https://localhost");
        record.url = QStringLiteral("https://localhost/chat/get");
        return record;
    }

    // Opened, shown and owned by the test.
    template <typename Window>
    std::unique_ptr<Window> Shown(Window* window)
    {
        std::unique_ptr<Window> owned(window);
        if (owned) {
            owned->setAttribute(Qt::WA_DeleteOnClose, false);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(owned.get()));
        }
        return owned;
    }

    QRect room;
    LogView log;
    JsonWindows jsonWindows{&log};
    LogEntryActions actions{&log};
    ExchangeHistory history;
};

TEST_F(SideWindowPlaceTest, BothOpenBesideTheMainWindowAndWhereTheUserLastMovedOneOfTheirKind)
{
    const auto rightOfIt = [&](const QWidget& side) {
        return side.frameGeometry().left() == log.frameGeometry().right() + 1 &&
               side.frameGeometry().top() == log.frameGeometry().top() && room.contains(side.frameGeometry());
    };
    // Where it does not fit beside: at the edge of the area on the side with more room.
    const auto atTheEdge = [&](const QWidget& side, Qt::Edge edge) {
        const QRect frame = side.frameGeometry();
        return (edge == Qt::RightEdge ? frame.right() == room.right() : frame.left() == room.left()) &&
               frame.top() == log.frameGeometry().top() && room.contains(frame);
    };
    auto json = Shown(jsonWindows.Open(0));
    auto request = Shown(actions.ShowExchange(0));
    ASSERT_TRUE(json && request);
    EXPECT_TRUE(rightOfIt(*json)) << testing::PrintToString(json->frameGeometry());
    EXPECT_TRUE(atTheEdge(*request, Qt::RightEdge)) << testing::PrintToString(request->frameGeometry());

    // The user moves the JSON window and closes both; the main window is moved to the right.
    const QPoint movedTo = room.topLeft() + QPoint(5, 7);
    json->move(movedTo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return json->pos() == movedTo; }));
    json->close();
    request->close();
    const QPoint mainTo(room.right() - log.frameGeometry().width() - 10, room.top() + 30);
    log.move(mainTo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.pos() == mainTo; }));

    auto nextJson = Shown(jsonWindows.Open(1));
    auto nextRequest = Shown(actions.ShowExchange(1));
    ASSERT_TRUE(nextJson && nextRequest);
    EXPECT_EQ(nextJson->pos(), movedTo);
    EXPECT_TRUE(atTheEdge(*nextRequest, Qt::LeftEdge)) << testing::PrintToString(nextRequest->frameGeometry());
}

}  // namespace
