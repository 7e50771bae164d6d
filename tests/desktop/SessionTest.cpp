// The window as a user's session drives it, on X11 with openbox (UnderOpenbox.sh) and on Wayland under weston
// (UnderWeston.sh): keys sent through the display server (xdotool), a screen reader's press over the accessibility
// bus, the clipboard and the primary selection read back by another client, the side windows and the file dialog
// opened and closed from the keys, and the window closed from its frame.
#include "app/JsonWindow.h"
#include "app/LogView.h"
#include "app/QtUserDialogs.h"
#include "app/ExchangeWindow.h"
#include "app/TForm1.h"
#include "support/PeerEndpoint.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <optional>
#include <vector>

static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

struct Ran {
    bool ok = false;  // ended by itself with status 0 within the deadline
    QString out;
    QString err;
};

// Runs a program to its end, the window's events served meanwhile; it is killed after `deadlineMs`.
Ran Run(const QString& program, const QStringList& arguments, int deadlineMs = 10000)
{
    QProcess process;
    process.start(program, arguments);
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, deadlineMs);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    return {ended && process.error() == QProcess::UnknownError && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0,
            QString::fromUtf8(process.readAllStandardOutput()),
            program + QLatin1String(": ") + QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

// Keys and pointer actions through the display server, as a user's (xdotool's commands).
bool Input(const QStringList& commands) { return Run(QStringLiteral("xdotool"), commands).ok; }

// The X server's screen, in its pixels, as xdotool reads it ("WIDTH HEIGHT").
QSize XScreenSize()
{
    const QStringList size = Run(QStringLiteral("xdotool"), {"getdisplaygeometry"}).out.split(QLatin1Char(' '));
    return {size.value(0).toInt(), size.value(1).toInt()};
}

// Whether the window has the keyboard, once it comes within the deadline. Qt's Wayland platform cannot ask for it
// (it has no window activation): the compositor gives it.
bool HasTheKeyboard(const QWidget& window)
{
    return QTest::qWaitFor([&] { return window.isActiveWindow(); }, 8000);
}

// What another client of the display reads from the clipboard or the primary selection, as UTF-8 text.
Ran ReadByAnotherClient(QClipboard::Mode mode)
{
    const bool primary = mode == QClipboard::Selection;
    if (OnWayland()) {
        QStringList arguments{QStringLiteral("--no-newline"), QStringLiteral("--type"),
                              QStringLiteral("text/plain;charset=utf-8")};
        if (primary)
            arguments << QStringLiteral("--primary");
        return Run(QStringLiteral("wl-paste"), arguments);
    }
    return Run(QStringLiteral("xclip"), {QStringLiteral("-out"), QStringLiteral("-selection"),
                                         primary ? QStringLiteral("primary") : QStringLiteral("clipboard"),
                                         QStringLiteral("-target"), QStringLiteral("UTF8_STRING")});
}

// The accessibility bus as a screen reader reaches it: through the session bus, then the registry of applications.
class AccessibilityBus {
public:
    struct Node {
        QString service;
        QString path;
    };

    AccessibilityBus()
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected()) {
            missing = QStringLiteral("there is no session bus");
            return;
        }
        const QDBusMessage address =
            session.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
            missing = QStringLiteral("the session bus has no accessibility bus: ") + address.errorMessage();
            return;
        }
        bus_ = QDBusConnection::connectToBus(address.arguments().first().toString(), QStringLiteral("screen-reader"));
        if (!bus_.isConnected())
            missing = QStringLiteral("the accessibility bus cannot be reached: ") + bus_.lastError().message();
    }
    ~AccessibilityBus() { QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader")); }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // The calls, all sent at once, answered with the window's events served meanwhile; an error is an error reply.
    std::vector<QDBusMessage> Call(const std::vector<QDBusMessage>& calls)
    {
        std::vector<QDBusPendingCall> pending;
        pending.reserve(calls.size());
        for (const QDBusMessage& call : calls)
            pending.push_back(bus_.asyncCall(call, 5000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return std::all_of(pending.begin(), pending.end(), [](const auto& p) { return p.isFinished(); }); },
            8000));
        std::vector<QDBusMessage> replies;
        replies.reserve(pending.size());
        for (const QDBusPendingCall& call : pending)
            replies.push_back(call.reply());
        return replies;
    }

    static QDBusMessage Method(const Node& node, const char* interface, const char* method,
                               const QVariantList& arguments = {})
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(node.service, node.path, QLatin1String(interface), QLatin1String(method));
        call.setArguments(arguments);
        return call;
    }
    static QDBusMessage Accessible(const Node& node, const char* method)
    {
        return Method(node, "org.a11y.atspi.Accessible", method);
    }
    static QDBusMessage Name(const Node& node)
    {
        return Method(node, "org.freedesktop.DBus.Properties", "Get",
                      {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    }
    static QString NameIn(const QDBusMessage& reply)
    {
        return reply.arguments().isEmpty() ? QString()
                                           : reply.arguments().first().value<QDBusVariant>().variant().toString();
    }
    static std::vector<Node> ChildrenIn(const QDBusMessage& reply)
    {
        std::vector<Node> children;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return children;
        const auto list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Node child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            children.push_back(child);
        }
        list.endArray();
        return children;
    }

    // This process's application as the registry lists it, once it has registered.
    std::optional<Node> ThisApplication()
    {
        const Node desktop{QStringLiteral("org.a11y.atspi.Registry"),
                           QStringLiteral("/org/a11y/atspi/accessible/root")};
        std::optional<Node> found;
        (void)QTest::qWaitFor(
            [&] {
                for (const Node& application : ChildrenIn(Call({Accessible(desktop, "GetChildren")}).front())) {
                    const QDBusMessage pid = bus_.call(
                        QDBusMessage::createMethodCall(
                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"))
                        << application.service);
                    if (!pid.arguments().isEmpty() &&
                        pid.arguments().first().toLongLong() == QCoreApplication::applicationPid())
                        found = application;
                }
                return found.has_value();
            },
            8000);
        return found;
    }

    // The first object under `root`, level by level, with that role and name.
    std::optional<Node> Find(const Node& root, const QString& role, const QString& name)
    {
        std::vector<Node> level{root};
        for (int depth = 0; depth < 16 && !level.empty(); ++depth) {
            std::vector<QDBusMessage> calls;
            for (const Node& node : level)
                calls.insert(calls.end(),
                             {Accessible(node, "GetRoleName"), Name(node), Accessible(node, "GetChildren")});
            const std::vector<QDBusMessage> replies = Call(calls);
            std::vector<Node> next;
            for (size_t i = 0; i < level.size(); ++i) {
                const QDBusMessage& roleReply = replies[3 * i];
                if (!roleReply.arguments().isEmpty() && roleReply.arguments().first().toString() == role &&
                    NameIn(replies[3 * i + 1]) == name)
                    return level[i];
                const std::vector<Node> children = ChildrenIn(replies[3 * i + 2]);
                next.insert(next.end(), children.begin(), children.end());
            }
            level = std::move(next);
        }
        return std::nullopt;
    }

    QString missing;  // why there is no bus to use, or empty

private:
    QDBusConnection bus_{QString()};
};

// Counts the presses of one key that reach the application, whatever window has the keyboard.
class KeyArrivals : public QObject {
public:
    explicit KeyArrivals(Qt::Key key) : key_(key) { qApp->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWindowType() && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == key_ && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ++count;
        return false;
    }

private:
    Qt::Key key_;
};

// Counts the update requests the window receives.
class UpdateRequests : public QObject {
public:
    explicit UpdateRequests(QWindow& window) { window.installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++count;
        return false;
    }
};

// The window's boxes recorded, its file dialog the real one.
class SessionDialogs final : public UserDialogs {
public:
    void ShowMessageOver(QWidget*, const QString& text) override { shown.push_back(text); }
    void ShowFailureOver(QWidget*, const QString& text) override { shown.push_back(text); }
    QString ChooseFile() override { return real.ChooseFile(); }
    QString ChooseSaveFile(const QString& proposed) override { return real.ChooseSaveFile(proposed); }

    QtUserDialogs real;
    std::vector<QString> shown;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>(PeerEndpoint(peer), dialogs);
        form->show();
        ASSERT_TRUE(HasTheKeyboard(*form)) << "the window never got the keyboard";
    }

    template <typename T = QWidget>
    T* Control(const char* name) const
    {
        T* control = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    LogView* Log() const { return Control<LogView>("mmLogs"); }

    // The control's pages brought to the front.
    void ShowPageOf(const char* control) const
    {
        for (QWidget* w = Control(control); w && w != form.get(); w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(w);
    }

    // The keys in the boxes and a token held for them: one request per press.
    void WithToken() const
    {
        Control<QLineEdit>("edit_AppKey")->setText(QStringLiteral("key"));
        Control<QLineEdit>("edit_AppSecret")->setText(QStringLiteral("secret"));
        form->TokenHolder.Hold(QStringLiteral("T0K"), {QStringLiteral("key"), QStringLiteral("secret")}, {},
                               std::nullopt);
    }

    // One entry in the log with its request, and the log given the keyboard.
    void OneEntry()
    {
        WithToken();
        peer.Reply(Ok(R"({"errcode":0,"department":[{"id":1}]})"));
        QTest::mouseClick(Control<QPushButton>("Button4"), Qt::LeftButton);
        ASSERT_EQ(peer.RequestCount(), 1u);
        Log()->setFocus();
    }

    TlsPeer peer;
    SessionDialogs dialogs;
    std::unique_ptr<TForm1> form;
};

// Keys typed reach the boxes through the display server and the compositor, a key presses the focused button, the
// reply reaches the log, and the curl command copied from the log's keys reads back in another client unchanged.
TEST_F(SessionTest, KeysTypeAndPressAndCopyAsCurlReadsBackInAnotherClient)
{
    peer.Script({Answer(Ok(R"({"errcode":0,"access_token":"T0K"})")), Answer(Ok(R"({"errcode":0,"department":[]})"))});
    auto* appKey = Control<QLineEdit>("edit_AppKey");
    appKey->setFocus();
    // xdotool's "type" takes every word after it as text.
    ASSERT_TRUE(Input({"type", "--delay", "5", "k3y"}));
    ASSERT_TRUE(Input({"key", "Tab"}));
    ASSERT_TRUE(Input({"type", "--delay", "5", "s3cret"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Control<QLineEdit>("edit_AppSecret")->text() == "s3cret"; }))
        << appKey->text().toStdString() << " / " << Control<QLineEdit>("edit_AppSecret")->text().toStdString();
    EXPECT_EQ(appKey->text(), QStringLiteral("k3y"));

    Control<QPushButton>("Button4")->setFocus();
    ASSERT_TRUE(Input({"key", "space"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Log()->Text().contains(QLatin1String(R"("department":[])")); }))
        << Log()->Text().toStdString();
    ASSERT_EQ(peer.RequestCount(), 2u);
    EXPECT_TRUE(peer.Requests()[1].target.starts_with("/department/list?")) << peer.Requests()[1].target;
    EXPECT_TRUE(dialogs.shown.empty());

    Log()->setFocus();
    ASSERT_TRUE(Input({"key", "ctrl+shift+c"}));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QApplication::clipboard()->text().contains(QLatin1String("/department/list?")); }));
    const QString command = QApplication::clipboard()->text();
    EXPECT_TRUE(command.contains(QString::fromStdString("curl --http1.1 "))) << command.toStdString();
    EXPECT_TRUE(command.contains(QString::fromStdString(peer.BaseUrl() + "/department/list?")))
        << command.toStdString();
    const Ran read = ReadByAnotherClient(QClipboard::Clipboard);
    ASSERT_TRUE(read.ok) << read.err.toStdString();
    EXPECT_EQ(read.out, command);
}

// A screen reader finds the application in the registry, the window as a frame with its title, and the button by
// its role and name; its press runs the button's request.
TEST_F(SessionTest, AScreenReadersPressOverTheAccessibilityBusRunsTheButton)
{
    AccessibilityBus bus;
    if (!bus.missing.isEmpty())
        GTEST_SKIP() << "no screen reader can reach the window here: " << bus.missing.toStdString();
    const std::optional<AccessibilityBus::Node> application = bus.ThisApplication();
    ASSERT_TRUE(application) << "the application never registered";
    ASSERT_TRUE(bus.Find(*application, QStringLiteral("frame"), form->windowTitle()))
        << "no frame named " << form->windowTitle().toStdString();
    const std::optional<AccessibilityBus::Node> button =
        bus.Find(*application, QStringLiteral("push button"), QStringLiteral("获取部门列表"));
    ASSERT_TRUE(button);

    WithToken();
    peer.Reply(Ok(R"({"errcode":0,"department":[]})"));
    const QDBusMessage pressed =
        bus.Call({AccessibilityBus::Method(*button, "org.a11y.atspi.Action", "DoAction", {0})}).front();
    EXPECT_EQ(pressed.type(), QDBusMessage::ReplyMessage) << pressed.errorMessage().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Log()->Text().contains(QLatin1String(R"("department":[])")); }));
    ASSERT_EQ(peer.RequestCount(), 1u);
    EXPECT_TRUE(peer.Requests()[0].target.starts_with("/department/list?")) << peer.Requests()[0].target;
}

// What the log's keys select and the copied curl command become the primary selection, which another client reads,
// where the display server has one.
TEST_F(SessionTest, TheLogsSelectionAndTheCurlCommandReachThePrimarySelection)
{
    OneEntry();
    if (!QApplication::clipboard()->supportsSelection()) {
        const Ran read = ReadByAnotherClient(QClipboard::Selection);
        EXPECT_FALSE(read.ok) << "another client reads a primary selection the window cannot set";
        GTEST_SKIP() << "the compositor offers no primary selection (" << read.err.toStdString() << ")";
    }
    ASSERT_TRUE(Input({"key", "ctrl+a"}));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const Ran read = ReadByAnotherClient(QClipboard::Selection);
        return read.ok && read.out == Log()->Text();
    })) << ReadByAnotherClient(QClipboard::Selection).out.toStdString();
    ASSERT_TRUE(Input({"key", "ctrl+shift+c"}));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QApplication::clipboard()->text().contains(QLatin1String("/department/list?")); }));
    const Ran read = ReadByAnotherClient(QClipboard::Selection);
    ASSERT_TRUE(read.ok) << read.err.toStdString();
    EXPECT_EQ(read.out, QApplication::clipboard()->text());
}

// Ctrl+J opens the reply as a tree and Ctrl+Shift+R the whole exchange, each a window of its own inside the
// screen that gets the keyboard; Esc closes it and the keyboard goes back to the main window.
TEST_F(SessionTest, TheSideWindowsOpenFromTheLogsKeysAndEscClosesThem)
{
    OneEntry();
    const struct {
        const char* keys;
        const char* kind;
    } cases[] = {{"ctrl+j", "JsonWindow"}, {"ctrl+shift+r", "ExchangeWindow"}};
    const QRect screen = form->screen()->geometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(Input({"key", c.keys}));
        QPointer<QWidget> side;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            side = QApplication::activeWindow();
            return side && side->inherits(c.kind);
        })) << "active: "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        EXPECT_TRUE(side->windowHandle()->isExposed());
        EXPECT_LE(side->frameGeometry().width(), screen.width());
        EXPECT_LE(side->frameGeometry().height(), screen.height());
        ASSERT_TRUE(Input({"key", "Escape"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !side || !side->isVisible(); }));
        ASSERT_TRUE(HasTheKeyboard(*form)) << "the keyboard did not come back to the window";
        Log()->setFocus();
    }
}

// The upload's file dialog gets the keyboard; a path typed and Return upload that file, Esc sends nothing. A key
// that only closes the dialog's completion list is pressed again.
TEST_F(SessionTest, TheFileDialogChoosesATypedPathAndEscCancels)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.png"));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n", 8);
    }
    WithToken();
    ShowPageOf("Button9");
    const struct {
        QString typed;
        const char* key;
        Qt::Key code;
        size_t requests;
        const char* mediaId;
    } cases[] = {
        {photo, "Return", Qt::Key_Return, 1, "M1"},
        {QString(), "Escape", Qt::Key_Escape, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Control<QLineEdit>("edmedia_id")->clear();
        peer.ClearRequests();
        peer.Reply(Ok(R"({"errcode":0,"media_id":"M1"})"));
        KeyArrivals arrivals(c.code);
        // The dialog runs its own loop: the keys go from a timer of that loop, each once the one before has arrived.
        QProcess keys;
        bool typed = false;
        int pressed = 0;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog && waited.elapsed() > 10000) {
                ADD_FAILURE() << "the file dialog stayed open, its name box reading \""
                              << dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString()
                              << "\"";
                dialog->reject();
            }
            // The dialog has the keyboard, or its completion list once it shows.
            const bool keyboard = QApplication::activeWindow() == dialog ||
                                  (typed && QApplication::activePopupWidget() &&
                                   QApplication::activePopupWidget() == QApplication::activeWindow());
            if (!dialog || !keyboard || keys.state() != QProcess::NotRunning)
                return;
            if (!typed) {
                typed = true;
                if (!c.typed.isEmpty())
                    keys.start(QStringLiteral("xdotool"), {"type", "--delay", "5", c.typed});
            } else if (dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().endsWith(c.typed) &&
                       arrivals.count == pressed) {
                ++pressed;
                keys.start(QStringLiteral("xdotool"), {"key", c.key});
            }
        });
        poll.start(20);
        Control<QPushButton>("Button9")->click();
        ASSERT_GT(pressed, 0) << "the file dialog never got the keyboard";
        EXPECT_EQ(peer.RequestCount(), c.requests);
        EXPECT_EQ(Control<QLineEdit>("edmedia_id")->text(), QLatin1String(c.mediaId));
        EXPECT_TRUE(dialogs.shown.empty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return keys.state() == QProcess::NotRunning; }));
        EXPECT_EQ(arrivals.count, pressed);
    }
}

// The window closes from its frame: the window manager's Alt+F4 on X11; on Wayland, where weston has no key that
// closes a window, the close button of the frame Qt draws, at the top right corner of the maximised window.
TEST_F(SessionTest, TheWindowClosesFromItsFrame)
{
    if (OnWayland()) {
        form->showMaximized();
        const QRect screen = form->screen()->geometry();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return form->windowState().testFlag(Qt::WindowMaximized) && form->frameGeometry().width() >= screen.width();
        })) << testing::PrintToString(form->frameGeometry())
            << " on " << testing::PrintToString(screen);
        const int titleBar = form->windowHandle()->frameMargins().top();
        ASSERT_GT(titleBar, 0) << "Qt drew no frame";
        // Qt delivers an update request only once the compositor has shown the frame drawn before it: after two, the
        // maximised window is on the screen.
        UpdateRequests updates(*form->windowHandle());
        for (int shown = 1; shown <= 2; ++shown) {
            form->windowHandle()->requestUpdate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return updates.count >= shown; }));
        }
        // Weston's pointer goes where the X pointer enters weston's window and follows its steps from there; it is
        // off when weston missed that entry, as it can when its window maps under the pointer. So the pointer leaves
        // for the strip of the X screen below the window (UnderWeston.sh) and enters again on the button, which Qt
        // draws in the screen's pixels, whatever the scale: 13 of them left of the edge.
        const double scale = form->devicePixelRatio();
        const int windowHeight = qRound(screen.height() * scale);
        ASSERT_GT(XScreenSize().height(), windowHeight) << "the X screen has no room below weston's window";
        ASSERT_TRUE(Input({"mousemove", "0", QString::number(windowHeight), "mousemove",
                           QString::number(qRound(screen.width() * scale) - 13),
                           QString::number(qRound(titleBar * scale) / 2), "click", "1"}));
    } else {
        ASSERT_TRUE(Input({"key", "alt+F4"}));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
}

}  // namespace
