// The window on a desktop with a window manager (openbox on an X server of the test's own, see UnderOpenbox.sh),
// whose frame and title bar the offscreen platform and a bare X server do not have; and as a Wayland client under
// weston (UnderWeston.sh), where the compositor places the windows and Qt draws their frames.
#include "TestDialogs.h"
#include "app/JsonWindow.h"
#include "app/QtUserDialogs.h"
#include "app/LogView.h"
#include "app/TForm1.h"
#include "support/PeerEndpoint.h"
#include "support/RuntimeFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStringList>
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

// Whether the X server sends the keys to the window: a window manager may still move the focus once Qt reports a
// window active.
bool HasTheServersFocus(const QWidget& window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    return focus && focus->focus == xcb_window_t(window.winId());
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

// An upload whose path was typed into Qt's file dialog, the completion popup open over it, and Return pressed: once
// the dialog has closed, the focus is back in the main window, the one widget that reports it to a screen reader,
// and no popup of the dialog stays on the screen.
TEST(DesktopDialogTest, AfterATypedPathTheFocusIsBackInTheWindowAlone)
{
    if (!qApp->nativeInterface<QNativeInterface::QX11Application>())
        GTEST_SKIP() << "this asks the X server where its focus is; on Wayland the session tests drive the dialog";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("icon.png"));
    for (const QString& name : {path, folder.filePath(QStringLiteral("icon2.png"))}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("png") == 3);
    }
    TlsPeer peer;
    peer.Script({Answer(Ok(R"({"access_token":"T"})")), Answer(Ok(R"({"errcode":0,"media_id":"@typed"})"))});
    QtUserDialogs dialogs;
    TForm1 window(PeerEndpoint(peer), dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.findChild<QLineEdit*>(QStringLiteral("edit_AppKey"))->setText(QStringLiteral("key"));
    window.findChild<QLineEdit*>(QStringLiteral("edit_AppSecret"))->setText(QStringLiteral("secret"));

    // The keys go through the window system, as typed keys do, so that the popup takes them while it is open.
    bool typed = false;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (typed || !name || !dialog->isActiveWindow() || !name->hasFocus() || !HasTheServersFocus(*dialog))
            return;
        typed = true;
        typist.stop();
        for (QChar c : path.chopped(1))
            QTest::keyClick(dialog->windowHandle(), c.toLatin1());
        const bool popupShown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
        EXPECT_TRUE(popupShown) << "no completion popup opened";
        QTest::keyClick(popupShown ? QApplication::activePopupWidget()->windowHandle() : dialog->windowHandle(),
                        path.back().toLatin1());
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget()->windowHandle()
                                                          : dialog->windowHandle(),
                        Qt::Key_Return);
    });
    typist.start(20);
    QTimer::singleShot(30000, [] { ADD_FAILURE() << "the file dialog did not close"; });
    window.findChild<QPushButton*>(QStringLiteral("Button9"))->click();
    ASSERT_TRUE(typed);
    ASSERT_EQ(window.findChild<QLineEdit*>(QStringLiteral("edmedia_id"))->text(), QStringLiteral("@typed"));

    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QApplication::activePopupWidget() == nullptr && window.isActiveWindow() && QApplication::focusWidget() &&
               QApplication::focusWidget()->window() == &window;
    })) << "active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
        << ", the server's focus there: " << HasTheServersFocus(window) << ", the focus in "
        << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
    QStringList focused;
    for (QWidget* widget : QApplication::allWidgets()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible && accessible->state().focused)
            focused << widget->objectName();
    }
    EXPECT_EQ(focused.size(), 1) << focused.join(u' ').toStdString();
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_TRUE(widget == &window || !widget->isVisible()) << widget->metaObject()->className() << " stays open";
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
