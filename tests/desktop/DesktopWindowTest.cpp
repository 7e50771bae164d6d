// The window on a desktop with a window manager (openbox on an X server of the test's own, see UnderOpenbox.sh),
// whose frame and title bar the offscreen platform and a bare X server do not have; and as a Wayland client under
// weston (UnderWeston.sh), where the compositor places the windows and Qt draws their frames.
#include "TestDialogs.h"
#include "app/JsonWindow.h"
#include "app/LogView.h"
#include "app/TForm1.h"
#include "support/RuntimeFolder.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>

static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

// Where the window manager puts frames and what the X server says of them; a Wayland client places nothing and
// cannot learn where its windows are.
bool PlacedByTheCompositor() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// The frame the window manager put around the window, in the X server's pixels, as the server has it.
QRect FrameOnTheServer(const QWidget& window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const auto wid = xcb_window_t(window.winId());
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, wid), nullptr), &std::free);
    if (!tree || tree->parent == tree->root)
        return {};
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> frame(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, tree->parent), nullptr), &std::free);
    if (!frame)
        return {};
    return QRect(frame->x, frame->y, frame->width + 2 * frame->border_width, frame->height + 2 * frame->border_width);
}

class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.windowHandle()->frameMargins().isNull(); }))
            << "no window manager framed the window";
    }

    NoDialogs dialogs;
    TForm1 window{Endpoint{}, dialogs};
};

// The title bar can be grabbed and the bottom edge is on the screen: the whole frame lies in the free area, at
// every scale, where a window without one would be centred by its client area alone. It is centred there, with as
// much room above the title bar as below the bottom edge: a frame put where its client was asked for is a title bar
// too low.
TEST_F(DesktopWindowTest, TheFrameLiesInsideTheAvailableAreaAndIsCentredInIt)
{
    if (PlacedByTheCompositor())
        GTEST_SKIP() << "on Wayland the compositor places the windows, and no client can see where";
    const QRect room = window.screen()->availableGeometry();
    const double scale = window.devicePixelRatio();
    const QRect roomOnTheServer(QPoint(qRound(room.x() * scale), qRound(room.y() * scale)),
                                QSize(int(room.width() * scale), int(room.height() * scale)));
    // Logical pixels are rounded to the server's on each edge, the frame's and the window's.
    const int slack = 2 * int(std::ceil(scale));
    const auto centred = [&](const QRect& frame) {
        const int left = frame.left() - roomOnTheServer.left();
        const int right = roomOnTheServer.x() + roomOnTheServer.width() - frame.x() - frame.width();
        const int top = frame.top() - roomOnTheServer.top();
        const int bottom = roomOnTheServer.y() + roomOnTheServer.height() - frame.y() - frame.height();
        return std::abs(left - right) <= slack && std::abs(top - bottom) <= slack;
    };
    const bool inside = QTest::qWaitFor([&] {
        return room.contains(window.frameGeometry()) && roomOnTheServer.contains(FrameOnTheServer(window)) &&
               centred(FrameOnTheServer(window));
    });
    EXPECT_TRUE(inside) << testing::PrintToString(roomOnTheServer) << " holds not centred "
                        << testing::PrintToString(FrameOnTheServer(window)) << " (at scale " << scale << ")";
}

// The JSON window opens with its whole frame inside the available area, its top level with the main window's title
// bar, right of the main window or, where that has no room for it, at an edge of the area.
TEST_F(DesktopWindowTest, TheJsonWindowOpensBesideTheMainWindowInsideTheAvailableArea)
{
    if (PlacedByTheCompositor())
        GTEST_SKIP() << "on Wayland the compositor places the windows, and no client can see where";
    const double scale = window.devicePixelRatio();
    const QRect room = window.screen()->availableGeometry();
    const QRect roomOnTheServer(QPoint(qRound(room.x() * scale), qRound(room.y() * scale)),
                                QSize(int(room.width() * scale), int(room.height() * scale)));
    window.AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"errcode\":0}"));
    auto* log = window.findChild<LogView*>(QStringLiteral("mmLogs"));
    ASSERT_NE(log, nullptr);
    const QRect main = FrameOnTheServer(window);
    QPointer<JsonWindow> json = log->findChild<JsonWindows*>()->Open(0);
    ASSERT_NE(json, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(json));
    const int slack = 2 * int(std::ceil(scale));
    const auto beside = [&](const QRect& frame) {
        const bool right = std::abs(frame.x() - (main.x() + main.width())) <= slack;
        const bool atTheEdge =
            std::abs(frame.x() + frame.width() - (roomOnTheServer.x() + roomOnTheServer.width())) <= slack ||
            std::abs(frame.x() - roomOnTheServer.x()) <= slack;
        return roomOnTheServer.contains(frame) && std::abs(frame.y() - main.y()) <= slack && (right || atTheEdge);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return beside(FrameOnTheServer(*json)); }))
        << testing::PrintToString(FrameOnTheServer(*json)) << " beside " << testing::PrintToString(main) << " in "
        << testing::PrintToString(roomOnTheServer);
    json->close();
}

// Maximised, the pages keep the height their controls were given and the log takes all the rest.
TEST_F(DesktopWindowTest, AMaximisedWindowGivesTheRoomToTheLog)
{
    auto* splitter = window.findChild<QSplitter*>(QStringLiteral("Splitter"));
    QWidget* pages = window.findChild<QWidget*>(QStringLiteral("PageControl1"));
    QWidget* log = window.findChild<QWidget*>(QStringLiteral("mmLogs"));
    ASSERT_TRUE(splitter && pages && log);
    const int pagesHeight = pages->height();
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowState().testFlag(Qt::WindowMaximized); }));
    const QRect room = window.screen()->availableGeometry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().height() > room.height() * 9 / 10; }))
        << window.frameGeometry().height() << " of " << room.height();
    if (window.height() <= 538)
        GTEST_SKIP() << "the screen has no room above the form's height at this scale";
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->height() > 210; })) << log->height();
    EXPECT_EQ(pages->height(), pagesHeight);
    EXPECT_EQ(log->height(), splitter->height() - 41 - pagesHeight - splitter->handleWidth());
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateRuntimeFolder runtimeFolder;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    return RUN_ALL_TESTS();
}
