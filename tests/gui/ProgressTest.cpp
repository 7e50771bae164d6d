// While an exchange runs the window keeps repainting, shows it is busy, takes no input, and offers a way out.
#include "WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <future>

namespace {

using namespace std::chrono_literals;

// A reply that comes once the test releases it.
PeerHandler AnswerOnceReleased(std::shared_future<void> released, std::string raw)
{
    return [released = std::move(released), raw = std::move(raw)](const RecordedRequest&, PeerConnection& c) {
        released.wait_for(30s);
        c.Send(raw);
    };
}

// A reply that never comes while the client waits for it.
PeerHandler NoAnswerBeforeClose()
{
    return [](const RecordedRequest&, PeerConnection& c) { c.WaitForClientClose(20s); };
}

// As the user does it: the dialog's own Cancel button, or Esc.
void ClickCancel(QProgressDialog* dialog)
{
    QPushButton* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
}

void PressEscape(QProgressDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }

// The exchange's clock is the test's: the reply is held while the test moves it on past the moments that matter.
TEST_F(WindowTest, ALongExchangeKeepsTheWindowAliveButDeaf)
{
    WithToken();
    Press("Button4");  // the token is held from here on
    std::promise<void> released;
    peer.Script({AnswerOnceReleased(released.get_future().share(), Ok(R"({"slow":true})")), Answer(Ok("{}"))});

    bool ran = false, busyCursor = false, dialogEarly = true, noTotal = false;
    QString title, label, laterLabel;
    QTimer::singleShot(0, form.get(), [&] {
        const auto release = qScopeGuard([&] { released.set_value(); });
        ASSERT_TRUE(peer.WaitForRequests(1, 30s));
        ran = true;  // the event loop runs while the exchange waits
        busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        QTest::mouseClick(Control<QPushButton>("Button4"), Qt::LeftButton);  // swallowed: no second operation
        QTest::keyClicks(Control<QLineEdit>("edit_AppKey"), QStringLiteral("typed"));
        ASSERT_TRUE(MoveExchangeClock(999ms));
        dialogEarly = ShownProgress() != nullptr;
        ASSERT_TRUE(MoveExchangeClock(1ms));
        QProgressDialog* dialog = ShownProgress();
        ASSERT_NE(dialog, nullptr);
        noTotal = dialog->maximum() == 0;
        title = dialog->windowTitle();
        label = dialog->labelText();
        ASSERT_TRUE(MoveExchangeClock(1500ms));
        laterLabel = dialog->labelText();
    });
    peer.ClearRequests();
    Press("Button4");

    EXPECT_TRUE(ran);
    EXPECT_TRUE(busyCursor);
    EXPECT_FALSE(dialogEarly);
    EXPECT_TRUE(noTotal);
    // It says which operation waits, and for how long.
    EXPECT_EQ(title, QStringLiteral("获取部门列表"));
    EXPECT_EQ(label, QStringLiteral("获取部门列表\nWaiting for the server… 1 s"));
    EXPECT_EQ(laterLabel, QStringLiteral("获取部门列表\nWaiting for the server… 2 s"));
    EXPECT_EQ(peer.RequestCount(), 1u);
    EXPECT_EQ(Text("edit_AppKey"), "key");
    EXPECT_EQ(form->AccessToken, "T0K");
    EXPECT_TRUE(Log().endsWith(QStringLiteral("获取部门列表：\n{\"slow\":true}\n")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The dialog is wide enough for its whole title as a window manager draws it: the caption, then " — Corvina" that Qt
// adds, in the bold title face, with room for the frame's icon and three buttons. The token request, whose caption
// is the longest, and the longest operation caption.
TEST_F(WindowTest, TheProgressDialogIsWideEnoughForItsTitle)
{
    const struct {
        const char* button;
        bool hasToken;  // from the row before: the held request is the operation's own
        QString title;
    } cases[] = {
        {"Button4", false, QStringLiteral("Obtaining the access token")},
        {"Button7", true, QStringLiteral("发送群消息(文本)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Type("edit_AppKey", QStringLiteral("key"));
        Type("edit_AppSecret", QStringLiteral("secret"));
        Type("edchatid", QStringLiteral("chat91"));
        Type("edmsg", QStringLiteral("hello"));
        std::promise<void> released;
        const auto held = AnswerOnceReleased(released.get_future().share(), Ok(R"({"errcode":0,"access_token":"T"})"));
        if (c.hasToken)
            peer.Script({held});
        else
            peer.Script({held, Answer(Ok("{}"))});
        QString title;
        int width = 0;
        QTimer::singleShot(0, form.get(), [&] {
            const auto release = qScopeGuard([&] { released.set_value(); });
            ASSERT_TRUE(peer.WaitForRequests(1, 30s));
            ASSERT_TRUE(MoveExchangeClock(1000ms));
            QProgressDialog* dialog = ShownProgress();
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            width = dialog->width();
        });
        peer.ClearRequests();
        Press(c.button);
        EXPECT_EQ(title, c.title);
        QFont face = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        face.setBold(true);
        const QFontMetrics metrics(face);
        EXPECT_GE(width, metrics.horizontalAdvance(title + QStringLiteral(" — Corvina")) + 4 * metrics.height());
    }
}

TEST_F(WindowTest, NothingStartsAnotherOperationWhileOneRuns)
{
    WithToken();
    Press("Button4");  // the token is held from here on
    const QString logBefore = Log();
    std::promise<void> released;
    peer.Script({AnswerOnceReleased(released.get_future().share(), Ok(R"({"slow":true})")), Answer(Ok("{}"))});
    Type("edchatid", QStringLiteral("c"));
    QLineEdit* appKey = Control<QLineEdit>("edit_AppKey");
    auto* button7 = Control<QPushButton>("Button7");
    bool contextMenu = true;
    QTimer::singleShot(0, form.get(), [&] {
        const auto release = qScopeGuard([&] { released.set_value(); });
        ASSERT_TRUE(peer.WaitForRequests(1, 30s));
        // What a screen reader's press becomes: a click a moment later, which no input filter sees.
        QAccessible::queryAccessibleInterface(button7)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QTest::mouseClick(Control<QPushButton>("Button5"), Qt::LeftButton);
        QTest::keyClick(Control<QPushButton>("Button12"), Qt::Key_Space);
        form->Button10Click();  // as a timer would
        // A right click through the platform window, which makes a context-menu event of its own.
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, appKey->mapTo(form.get(), QPoint(5, 5)));
        contextMenu = QApplication::activePopupWidget() != nullptr;
        // The reply waits until the screen reader's click has come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !button7->isDown(); }, 8000));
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
        peer.Script({NoAnswerBeforeClose(), Answer(Ok(R"({"next":true})"))});
        peer.ClearRequests();
        const auto watch = WhenProgressShows(peer, 1, c.cancel);
        Press(c.button);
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

// A POST that a redirect answered went out in full, and after a 303 the server has acted on it: a cancel while the
// next hop connects says so. The peer serves one connection at a time, so the second hop cannot connect while the
// first hop's handler holds on after the client has closed its connection.
TEST_F(WindowTest, ACancelAfterARedirectOfAPostSaysItReachedTheServer)
{
    WithToken();
    Press("Button4");  // the token is held from here on
    Type("edchatid", QStringLiteral("c"));
    Type("edmsg", QStringLiteral("hi"));
    for (const int status : {303, 307}) {
        SCOPED_TRACE(status);
        dialogs.shown.clear();
        const QString logBefore = Log();
        std::promise<void> firstClosed, released;
        peer.Script({[&, status, held = released.get_future().share()](const RecordedRequest&, PeerConnection& c) {
                         c.Send(TlsPeer::HttpReply(status, "Moved", "", {{"Location", "/second"}}));
                         if (c.WaitForClientClose(20s))
                             firstClosed.set_value();
                         held.wait_for(30s);
                     },
                     NoAnswerBeforeClose()});
        peer.ClearRequests();
        bool cancelled = false;
        QTimer::singleShot(0, form.get(), [&] {
            ASSERT_EQ(firstClosed.get_future().wait_for(30s), std::future_status::ready);
            ASSERT_TRUE(MoveExchangeClock(1s));
            ASSERT_TRUE(QTest::qWaitFor([] { return ShownProgress() != nullptr; }, 8000));
            ClickCancel(ShownProgress());
            cancelled = true;
        });
        {
            const auto release = qScopeGuard([&] { released.set_value(); });
            Press("Button7");
        }
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(peer.RequestCount(), 1u);  // the second hop's request never went out
        EXPECT_EQ(dialogs.Texts(),
                  std::vector<QString>{QStringLiteral("发送群消息(文本): the request reached the server, and its reply "
                                                      "was not awaited. The server may have acted on it.")});
        EXPECT_EQ(Log(), logBefore);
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
    Endpoint endpoint = WithExchangeClock(PeerEndpoint(slow));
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

    bool dialogEarly = true;
    qint64 shownMaximum = -1, shownValue = -1;
    QString label;
    // Once the upload's request has reached the peer: no dialog before half a second, then one with the bytes.
    const auto watch = OnceRequested(slow, 2, [&] {
        ASSERT_TRUE(MoveExchangeClock(499ms));
        dialogEarly = ShownProgress() != nullptr;
        ASSERT_TRUE(MoveExchangeClock(1ms));
        // The next tick that knows the body's size shows it.
        ASSERT_TRUE(QTest::qWaitFor([] { return ShownProgress() != nullptr; }, 8000));
        QProgressDialog* dialog = ShownProgress();
        shownMaximum = dialog->maximum();
        shownValue = dialog->value();
        label = dialog->labelText();
        ClickCancel(dialog);
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button9")), Qt::LeftButton);

    EXPECT_FALSE(dialogEarly);
    EXPECT_GT(shownMaximum, 0);  // the total is known
    EXPECT_GE(shownValue, 0);
    EXPECT_LT(shownValue, shownMaximum);
    EXPECT_TRUE(label.startsWith(QStringLiteral("上传媒体文件\nSending the file: "))) << label.toStdString();
    // The total is the body's, the file and its part header around it.
    const QRegularExpressionMatch total = QRegularExpression(QStringLiteral(" of ([0-9,]+) bytes, 0 s$")).match(label);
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
        form = std::make_unique<TForm1>(WithExchangeClock(PeerEndpoint(peer)), dialogs);
        form->show();
        WithToken();
        peer.Script({Answer(Ok(R"({"access_token":"T0K"})")), NoAnswerBeforeClose()});
        peer.ClearRequests();
        // Closes through the platform window, as the title bar's close button does, once the operation's own
        // request has reached the peer and, where the dialog is to show, a second has passed.
        bool dialogWasUp = false, modal = true;
        const auto closer = OnceRequested(peer, 2, [&] {
            if (c.dialogShown) {
                ASSERT_TRUE(MoveExchangeClock(1s));
            }
            dialogWasUp = ShownProgress() != nullptr;
            // Qt drops the window manager's close of a window that a modal one blocks.
            modal = QGuiApplication::modalWindow() != nullptr;
            form->windowHandle()->close();
        });
        Type("edchatid", QStringLiteral("c"));
        Press(c.button);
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
