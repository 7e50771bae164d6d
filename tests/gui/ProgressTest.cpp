// While an exchange runs the window keeps repainting, shows it is busy, takes no input, and offers a way out.
#include "WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <future>

namespace {

using namespace std::chrono_literals;

// A reply that comes only after `delay`, or never when the client goes away first.
PeerHandler AnswerAfter(std::chrono::milliseconds delay, std::string raw)
{
    return [delay, raw = std::move(raw)](const RecordedRequest&, PeerConnection& c) {
        if (!c.WaitForClientClose(delay))
            c.Send(raw);
    };
}

QProgressDialog* ShownProgress()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Calls `then` with the progress dialog once it shows, looking every 20 ms for up to 8 s; the timer lives as long as
// the returned object.
std::unique_ptr<QTimer> WhenProgressShows(std::function<void(QProgressDialog*)> then)
{
    auto timer = std::make_unique<QTimer>();
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer.get(), &QTimer::timeout, [timer = timer.get(), started, then = std::move(then)] {
        if (QProgressDialog* dialog = ShownProgress()) {
            timer->stop();
            then(dialog);
        } else if (started->elapsed() > 8000) {
            timer->stop();
        }
    });
    timer->start(20);
    return timer;
}

// As the user does it: the dialog's own Cancel button, or Esc.
void ClickCancel(QProgressDialog* dialog)
{
    QPushButton* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
}

void PressEscape(QProgressDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }

TEST_F(WindowTest, ALongExchangeKeepsTheWindowAliveButDeaf)
{
    WithToken();
    Press("Button4");  // the token is held from here on
    peer.Script({AnswerAfter(1800ms, Ok(R"({"slow":true})")), Answer(Ok("{}"))});

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    bool busyCursor = false, dialogAtHalf = true, dialogLater = false, noTotal = false;
    QString title, label;
    QTimer::singleShot(300ms, [&] {
        busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        QTest::mouseClick(Control<QPushButton>("Button4"), Qt::LeftButton);  // swallowed: no second operation
        QTest::keyClicks(Control<QLineEdit>("edit_AppKey"), QStringLiteral("typed"));
    });
    QTimer::singleShot(600ms, [&] { dialogAtHalf = ShownProgress() != nullptr; });
    const auto watch = WhenProgressShows([&](QProgressDialog* dialog) {
        dialogLater = true;
        noTotal = dialog->maximum() == 0;
        title = dialog->windowTitle();
        label = dialog->labelText();
    });
    peer.ClearRequests();
    Press("Button4");

    EXPECT_GT(ticks, 20);  // the event loop ran throughout
    EXPECT_TRUE(busyCursor);
    EXPECT_FALSE(dialogAtHalf);
    EXPECT_TRUE(dialogLater);
    EXPECT_TRUE(noTotal);
    // It says which operation waits, and for how long.
    EXPECT_EQ(title, QStringLiteral("获取部门列表"));
    EXPECT_EQ(label, QStringLiteral("获取部门列表\nWaiting for the server… 1 s"));
    EXPECT_EQ(peer.RequestCount(), 1u);
    EXPECT_EQ(Text("edit_AppKey"), "key");
    EXPECT_EQ(form->AccessToken, "T0K");
    EXPECT_TRUE(Log().endsWith(QStringLiteral("获取部门列表：\n{\"slow\":true}\n")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WindowTest, NothingStartsAnotherOperationWhileOneRuns)
{
    WithToken();
    Press("Button4");  // the token is held from here on
    const QString logBefore = Log();
    peer.Script({AnswerAfter(1500ms, Ok(R"({"slow":true})")), Answer(Ok("{}"))});
    Type("edchatid", QStringLiteral("c"));
    QLineEdit* appKey = Control<QLineEdit>("edit_AppKey");
    bool contextMenu = true;
    QTimer::singleShot(300ms, [&] {
        // What a screen reader's press becomes: a click a moment later, which no input filter sees.
        QAccessible::queryAccessibleInterface(Control("Button7"))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTest::mouseClick(Control<QPushButton>("Button5"), Qt::LeftButton);
        QTest::keyClick(Control<QPushButton>("Button12"), Qt::Key_Space);
        form->Button10Click();  // as a timer would
        // A right click through the platform window, which makes a context-menu event of its own.
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, appKey->mapTo(form.get(), QPoint(5, 5)));
        contextMenu = QApplication::activePopupWidget() != nullptr;
    });
    peer.ClearRequests();
    Press("Button4");

    EXPECT_EQ(peer.RequestCount(), 1u);
    EXPECT_EQ(peer.Requests()[0].target, "/department/list?access_token=T0K");
    EXPECT_FALSE(contextMenu);
    EXPECT_EQ(Log(), logBefore + QStringLiteral("\n获取部门列表：\n{\"slow\":true}\n"));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(appKey->text(), "key");
    EXPECT_EQ(form->AccessToken, "T0K");

    // Once it has ended, the next press works.
    peer.ClearRequests();
    Press("Button7");
    EXPECT_EQ(peer.RequestCount(), 1u);
}

TEST_F(WindowTest, APressBegunDuringAnExchangeDoesNothingWhenItsClickComesAfterTheEnd)
{
    WithToken();
    Press("Button4");
    std::promise<void> pressed;
    auto pressedFuture = pressed.get_future().share();
    peer.Handle([pressedFuture](const RecordedRequest&, PeerConnection& connection) {
        pressedFuture.wait_for(30s);
        connection.Send(Ok(R"({"errcode":0})"));
    });
    Type("edchatid", QStringLiteral("c"));
    auto* button7 = Control<QPushButton>("Button7");
    QTimer::singleShot(0, form.get(), [&] {
        ASSERT_TRUE(peer.WaitForRequests(1, 30s));
        // The press begins now and clicks ~100 ms later; the reply is released at once, so the exchange ends first.
        QAccessible::queryAccessibleInterface(button7)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        pressed.set_value();
    });
    peer.ClearRequests();
    Press("Button4");
    EXPECT_TRUE(button7->isDown()) << "the exchange outlasted the press; the test shows nothing";
    QTRY_VERIFY(!button7->isDown());
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.RequestCount(), 1u);
    EXPECT_TRUE(dialogs.shown.empty());

    // A press begun after the end works.
    peer.ClearRequests();
    QAccessible::queryAccessibleInterface(button7)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(peer.RequestCount(), 1u);
    EXPECT_TRUE(peer.Requests()[0].target.starts_with("/chat/send?")) << peer.Requests()[0].target;
}

// A cancel leaves no entry and changes no box. Of a request that changes something on the server and went out in
// full, it says so: the server may have acted on it. A GET changed nothing, so its cancel stays quiet.
TEST_F(WindowTest, CancelEndsTheExchangeAndTheNextPressWorks)
{
    const QString chatSendNotAwaited = QStringLiteral(
        "发送群消息(文本): the request reached the server, and its reply was not awaited. The server may have acted on "
        "it.");
    const struct {
        const char* how;
        void (*cancel)(QProgressDialog*);
        const char* button;
        std::vector<QString> shown;
    } cases[] = {
        {"Cancel of a chat send", ClickCancel, "Button7", {chatSendNotAwaited}},
        {"Esc of a chat send", PressEscape, "Button7", {chatSendNotAwaited}},
        {"Cancel of a department list", ClickCancel, "Button4", {}},
    };
    WithToken();
    Press("Button4");  // the token is held from here on
    Type("edchatid", QStringLiteral("c"));
    Type("edmsg", QStringLiteral("hi"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        dialogs.shown.clear();
        const QString logBefore = Log();
        peer.Script({AnswerAfter(20s, Ok("{}")), Answer(Ok(R"({"next":true})"))});
        peer.ClearRequests();
        const auto watch = WhenProgressShows(c.cancel);
        const auto start = std::chrono::steady_clock::now();
        Press(c.button);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
        EXPECT_EQ(peer.RequestCount(), 1u);
        EXPECT_EQ(dialogs.Texts(), c.shown);
        for (const auto& shown : dialogs.shown)
            EXPECT_EQ(shown.kind, RecordingDialogs::Kind::Message);  // not an error
        EXPECT_EQ(Log(), logBefore);
        EXPECT_EQ(Text("edchatid"), "c");
        EXPECT_EQ(Text("edmsg"), "hi");
        EXPECT_EQ(form->AccessToken, "T0K");
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        dialogs.shown.clear();
        Press(c.button);
        EXPECT_EQ(peer.RequestCount(), 2u);
        EXPECT_TRUE(Log().endsWith(QStringLiteral("：\n{\"next\":true}\n")));
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(WindowTest, AnUploadShowsItsBytesAndCanBeCancelled)
{
    QTemporaryDir folder;
    // Three tebibytes, sparse: more kibibytes than an int holds.
    const QString path = folder.filePath(QStringLiteral("big.png"));
    const qint64 size = qint64(3) << 40;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    TlsPeer slow(PeerOptions{.readBody = false});  // never reads the body: the upload stops moving once buffers fill
    Endpoint endpoint = PeerEndpoint(slow);
    endpoint.stallTimeoutSeconds = 30;
    RecordingDialogs uploadDialogs;
    TForm1 window(endpoint, uploadDialogs);
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("edit_AppKey"))->setText(QStringLiteral("key"));
    window.findChild<QLineEdit*>(QStringLiteral("edit_AppSecret"))->setText(QStringLiteral("secret"));
    auto* mediaId = window.findChild<QLineEdit*>(QStringLiteral("edmedia_id"));
    mediaId->setText(QStringLiteral("before"));
    slow.Script({Answer(Ok(R"({"access_token":"T0K"})")),
                 [](const RecordedRequest&, PeerConnection& c) { c.WaitForClientClose(30s); }});
    uploadDialogs.fileAnswers.push_back(path);

    qint64 shownMaximum = -1, shownValue = -1;
    QString label;
    const auto watch = WhenProgressShows([&](QProgressDialog* dialog) {
        shownMaximum = dialog->maximum();
        shownValue = dialog->value();
        label = dialog->labelText();
        ClickCancel(dialog);
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button9")), Qt::LeftButton);

    EXPECT_GT(shownMaximum, 0);  // the total is known
    EXPECT_GE(shownValue, 0);
    EXPECT_LT(shownValue, shownMaximum);
    EXPECT_TRUE(label.startsWith(QStringLiteral("上传媒体文件\nSending the file: "))) << label.toStdString();
    // The total is the body's, the file and its part header around it.
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral(" of ([0-9,]+) bytes, [0-9]+ s$")).match(label);
    ASSERT_TRUE(total.hasMatch()) << label.toStdString();
    EXPECT_GT(total.captured(1).remove(u',').toLongLong(), size);
    EXPECT_TRUE(uploadDialogs.shown.empty());
    EXPECT_EQ(mediaId->text(), "before");
    EXPECT_EQ(window.findChild<LogView*>(QStringLiteral("mmLogs"))->Text(), "");
}

TEST_F(WindowTest, ClosingDuringAnExchangeEndsItAndTheWindowWithOrWithoutTheDialog)
{
    const struct {
        const char* when;
        bool dialogShown;
        const char* button;
    } cases[] = {{"before the dialog shows", false, "Button4"},
                 {"while the dialog shows", true, "Button4"},
                 {"while a chat send waits for its reply", true, "Button7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        dialogs.shown.clear();
        form = std::make_unique<TForm1>(PeerEndpoint(peer), dialogs);
        form->show();
        WithToken();
        peer.Script({Answer(Ok(R"({"access_token":"T0K"})")), AnswerAfter(20s, Ok("{}"))});
        peer.ClearRequests();
        // Closes through the platform window, as the title bar's close button does, once the operation's own
        // request has reached the peer and, in the second case, the dialog is up.
        bool dialogWasUp = false, modal = true;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (peer.RequestCount() >= 2 && QApplication::overrideCursor() && (!c.dialogShown || ShownProgress())) {
                closer.stop();
                dialogWasUp = ShownProgress() != nullptr;
                // Qt drops the window manager's close of a window that a modal one blocks.
                modal = QGuiApplication::modalWindow() != nullptr;
                form->windowHandle()->close();
            }
        });
        closer.start(20);
        Type("edchatid", QStringLiteral("c"));
        const auto start = std::chrono::steady_clock::now();
        Press(c.button);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
        EXPECT_EQ(dialogWasUp, c.dialogShown);
        EXPECT_FALSE(modal);
        EXPECT_EQ(peer.RequestCount(), 2u);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(Log(), "");
    }
}

}  // namespace
