// The pane's exchange actions on the entry at the caret and under the context menu: the exchange window with what
// crossed the wire (the token as ***), one per exchange, closed by Esc; the curl command copied; nothing for an entry
// without an exchange.
#include "WindowFixture.h"
#include "api/CurlCommand.h"
#include "app/LogEntryActions.h"
#include "app/ExchangeWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

namespace {

class ShowRequestTest : public WindowTest {
protected:
    void SetUp() override
    {
        sendingFrom = QDateTime::currentDateTime();
        WindowTest::SetUp();
        Type("edit_AppKey", QStringLiteral("key"));
        Type("edit_AppSecret", QStringLiteral("secret"));
        peer.Script({Answer(Ok(R"({"errcode":0,"access_token":"T0K"})")), Answer(Ok(R"({"errcode":0})")),
                     Answer(Ok(R"({"errcode":0,"media_id":"m"})"))});
        Type("edchatid", QStringLiteral("chat91"));
        Type("edmsg", QStringLiteral("你好 'x'"));
        Press("Button7");
        QFile file(files.filePath(QStringLiteral("截图 1.jpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2000, 'p'));
        file.close();
        dialogs.fileAnswers.push_back(file.fileName());
        Press("Button9");
        form->AppendLogEntry(QStringLiteral("手写：\r\n"), QStringLiteral("{}"));  // an entry without a request
        view = Control<LogView>("mmLogs");
        ASSERT_EQ(view->Entries().size(), 3u);
        view->setFocus();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void CaretInto(int entry) const
    {
        // One past the start lies inside the entry and not on its border with the one before;
        // equal ends make a caret with nothing selected.
        const qsizetype at = view->Entries()[size_t(entry)].start + 1;
        view->SetSelection(at, at);
    }

    QList<ExchangeWindow*> Windows() const { return form->findChildren<ExchangeWindow*>(); }

    QTemporaryDir files;
    LogView* view = nullptr;
    QDateTime sendingFrom;
};

// The time sent is the local time with the local offset, whatever the zone: east or west of UTC, a half hour, and
// UTC itself, whose offset is written as the others are rather than as "Z".
TEST(RequestDescriptionTest, TheTimeSentIsLocalWithItsOffset)
{
    const QByteArray zone = qgetenv("TZ");
    const auto restore = qScopeGuard([&] {
        qputenv("TZ", zone);
        tzset();
    });
    const QDateTime sentAt(QDate(2026, 12, 31), QTime(2, 5, 9, 250), Qt::UTC);
    const struct {
        const char* zone;
        const char* shown;
    } cases[] = {
        {"Asia/Shanghai", "2026-12-31T10:05:09+08:00"},
        {"UTC", "2026-12-31T02:05:09+00:00"},
        {"America/St_Johns", "2026-12-30T22:35:09-03:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        qputenv("TZ", c.zone);
        tzset();
        EXPECT_EQ(LocalTimeWithOffset(sentAt), QLatin1String(c.shown));
    }
}

// The window shows the request head the peer received, byte for byte but the token as ***, the reply head the peer
// sent and its body, and the timings; one window per exchange, closed by Esc.
TEST_F(ShowRequestTest, TheWindowShowsTheExchangeAsItCrossedTheWire)
{
    const std::vector<RecordedRequest> received = peer.Requests();
    ASSERT_EQ(received.size(), 3u);  // the token, the message, the upload
    const auto lines = [](std::string bytes) {
        for (size_t at; (at = bytes.find("T0K")) != std::string::npos;)
            bytes.replace(at, 3, "***");
        return QString::fromStdString(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    };
    const auto head = [&](const RecordedRequest& request) {
        return lines(request.raw.substr(0, request.raw.find("\r\n\r\n") + 4));
    };

    CaretInto(1);
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(Windows().size(), 1);
    ExchangeWindow* uploadWindow = Windows()[0];
    EXPECT_EQ(uploadWindow->windowTitle(), QStringLiteral("上传媒体文件 — Exchange"));
    const QString upload = uploadWindow->RequestText()->toPlainText();
    EXPECT_TRUE(upload.contains(head(received[2]))) << upload.toStdString() << "\n---\n"
                                                    << head(received[2]).toStdString();
    EXPECT_TRUE(upload.contains(QStringLiteral("Accept: */*\n")));
    EXPECT_TRUE(
        upload.contains(QStringLiteral("Content-Disposition: form-data; name=\"media\"; "
                                       "filename=\"=?UTF-8?B?5oiq5Zu+?= 1.jpg\"\n"
                                       "Content-Type: image/jpeg\n"
                                       "Content-Transfer-Encoding: binary\n\n")))
        << upload.toStdString();
    EXPECT_TRUE(
        upload.contains(QStringLiteral("[the 2000 bytes of %1]").arg(files.filePath(QStringLiteral("截图 1.jpg")))));
    // The body as the peer received it, boundary and all, with the file's bytes named rather than shown.
    const std::string& sentBody = received[2].body;
    const size_t fileAt = sentBody.find(std::string(2000, 'p'));
    ASSERT_NE(fileAt, std::string::npos);
    EXPECT_TRUE(
        upload.contains(head(received[2]) + lines(sentBody.substr(0, fileAt)) +
                        QStringLiteral("[the 2000 bytes of %1]").arg(files.filePath(QStringLiteral("截图 1.jpg"))) +
                        lines(sentBody.substr(fileAt + 2000))))
        << upload.toStdString();
    const QString reply = uploadWindow->ReplyText()->toPlainText();
    EXPECT_TRUE(reply.contains(lines(Ok(R"({"errcode":0,"media_id":"m"})")))) << reply.toStdString();
    EXPECT_TRUE(uploadWindow->TimingText()->toPlainText().contains(QStringLiteral("Total: ")));
    // When it was sent, in local time (the tests run in Asia/Shanghai) with its offset, to the second.
    const QRegularExpressionMatch sent =
        QRegularExpression(QStringLiteral("^Sent: (\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+08:00)\n"))
            .match(upload);
    ASSERT_TRUE(sent.hasMatch()) << upload.toStdString();
    const QDateTime sentAt = QDateTime::fromString(sent.captured(1), Qt::ISODate);
    EXPECT_GE(sentAt.toSecsSinceEpoch(), sendingFrom.toSecsSinceEpoch());
    EXPECT_LE(sentAt, QDateTime::currentDateTime());
    for (QPlainTextEdit* text : {uploadWindow->RequestText(), uploadWindow->ReplyText(), uploadWindow->TimingText()})
        EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("T0K")));

    // One window per exchange: asking again raises the same one.
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Windows().size(), 1);

    CaretInto(0);
    ExchangeWindow* message = view->findChild<LogEntryActions*>()->ShowExchange(0);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->windowTitle(), QStringLiteral("发送群消息(文本) — Exchange"));
    EXPECT_EQ(Windows().size(), 2);
    const QString json = message->RequestText()->toPlainText();
    const std::string body = R"({"chatid":"chat91","msgtype":"text","text":{"content":"\u4F60\u597D 'x'"}})";
    EXPECT_EQ(received[1].body, body);
    EXPECT_TRUE(json.contains(head(received[1]) + QString::fromStdString(body) + u'\n')) << json.toStdString();

    // Esc closes the window it is pressed in.
    const QPointer<ExchangeWindow> closing = message;
    QTest::keyClick(message->RequestText(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    EXPECT_EQ(Windows().size(), 1);
}

TEST_F(ShowRequestTest, TheShortcutCopiesTheCaretEntrysCommand)
{
    QApplication::clipboard()->setText(QStringLiteral("before"));
    CaretInto(2);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(Windows().empty());

    CaretInto(0);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // The expected text comes from CurlCommand itself, so this checks which request is copied, not
    // how the command is spelled.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), CurlCommand(*view->Entries()[0].request));
    // The selection pasted with the middle button exists on X11 but not on every platform.
    if (QApplication::clipboard()->supportsSelection()) {
        EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), QApplication::clipboard()->text());
    }
}

// The context menu opened from the keyboard (Menu, Shift+F10) acts on the entry at the caret, opened by the mouse on
// the entry under it; its request actions are there, with their shortcuts, and off for an entry without a request.
TEST_F(ShowRequestTest, TheContextMenuOffersTheActionsForTheEntry)
{
    enum class Way { MenuKey, ShiftF10, Mouse };
    const struct {
        int entry;
        Way way;
    } rows[] = {{2, Way::MenuKey}, {2, Way::ShiftF10}, {2, Way::Mouse},
                {1, Way::MenuKey}, {1, Way::ShiftF10}, {1, Way::Mouse}};
    for (const auto& [entry, way] : rows) {
        SCOPED_TRACE(entry * 10 + static_cast<int>(way));
        // The mouse opens it on the entry under the pointer, away from the caret.
        CaretInto(way == Way::Mouse ? (entry == 2 ? 0 : 2) : entry);
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            seen = MenuRows(menu);
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Show exchange") && action->isEnabled())
                    action->trigger();
            menu->close();
        });
        if (way == Way::ShiftF10) {
            QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            const QPoint at = way == Way::Mouse
                                  ? view->CharacterRect(view->Entries()[size_t(entry)].start + 1).center().toPoint()
                                  : view->viewport()->rect().center();
            QContextMenuEvent event(way == Way::Mouse ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard, at,
                                    view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &event);
        }
        const char* on = entry == 2 ? "0" : "1";
        EXPECT_TRUE(seen.contains(QStringLiteral("Copy as curl command|Ctrl+Shift+C|") + QLatin1String(on)))
            << seen.join(u' ').toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("Show exchange|Ctrl+Shift+R|") + QLatin1String(on)));
        EXPECT_TRUE(seen.contains(QStringLiteral("Send again|Ctrl+Shift+Return|") + QLatin1String(on)));
        EXPECT_TRUE(seen.contains(QStringLiteral("List of exchanges|Ctrl+Shift+L|1")));
        EXPECT_TRUE(seen.contains(QStringLiteral("Save log…|Ctrl+S|1")));
        EXPECT_EQ(Windows().size(), entry == 2 ? 0 : 1);
    }
}

}  // namespace
