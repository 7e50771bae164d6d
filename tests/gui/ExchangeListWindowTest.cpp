// The list of exchanges in the real window against the local TLS peer: made on first show beside the log, hidden at
// start; a row per exchange, failures marked, no secret in any cell; the log following the chosen row; the row's
// actions; the export through the save dialog; and what a screen reader is told of the table.
#include "WindowFixture.h"
#include "app/ExchangeList.h"
#include "app/ExchangeListModel.h"
#include "app/ExchangePane.h"
#include "app/ExchangeWindow.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class ExchangeListWindowTest : public WindowTest {
protected:
    // The token request, a JSON POST whose reply says errcode 60011 (not a refusal of the token, which would drop
    // it), a GET answered 404 with a body.
    void RunThree()
    {
        Type("edit_AppKey", QStringLiteral("K3yOfTheApp"));
        Type("edit_AppSecret", QStringLiteral("s3cr3tAppSecret"));
        peer.Script({Answer(Ok(R"({"errcode":0,"access_token":"T0KEN123"})")),
                     Answer(Ok(R"({"errcode":60011,"errmsg":"no permission"})")),
                     Answer(TlsPeer::HttpReply(404, "Not Found", R"({"message":"no such chat"})"))});
        Type("edchatid", QStringLiteral("chat91"));
        Type("edmsg", QStringLiteral("hello"));
        Press("Button7");
        Press("Button4");
        ASSERT_EQ(peer.RequestCount(), 3u);
        ASSERT_EQ(form->Exchanges().Records().size(), 3u);
        dialogs.shown.clear();
    }

    ExchangeList* List() const { return form->findChild<ExchangeList*>(); }
    LogView* Log() const { return Control<LogView>("mmLogs"); }

    void Toggle() const
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // Every cell's text, header included.
    QString AllCells() const
    {
        const ExchangeListModel* model = List()->Model();
        QString text;
        for (int row = 0; row < model->rowCount(); ++row)
            for (int c = 0; c < model->columnCount(); ++c)
                text += model->index(row, c).data().toString() + u'|' +
                        model->index(row, c).data(Qt::AccessibleDescriptionRole).toString() + u'|' +
                        model->index(row, c).data(Qt::ToolTipRole).toString() + u'\n';
        return text;
    }
};

TEST_F(ExchangeListWindowTest, HiddenAtStartThenBesideTheLogAndBackByOneShortcut)
{
    EXPECT_EQ(List(), nullptr);
    EXPECT_TRUE(form->findChildren<ExchangeListModel*>().isEmpty());
    const QRect logBefore = Log()->geometry();
    const QRect logOnWindow(Log()->mapTo(form.get(), QPoint()), Log()->size());

    Toggle();
    ASSERT_NE(List(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return List()->isVisible(); }));
    // Beside the log, as tall as it, in its place.
    const QRect list(List()->mapTo(form.get(), QPoint()), List()->size());
    const QRect log(Log()->mapTo(form.get(), QPoint()), Log()->size());
    EXPECT_EQ(log.top(), logOnWindow.top());
    EXPECT_EQ(log.left(), logOnWindow.left());
    EXPECT_GT(list.left(), log.right());
    EXPECT_EQ(list.bottom(), log.bottom());
    EXPECT_EQ(list.right(), logOnWindow.right());
    EXPECT_TRUE(List()->Table()->hasFocus());
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("exchangeListAction"))->isChecked());

    Toggle();
    EXPECT_FALSE(List()->isVisible());
    EXPECT_TRUE(Log()->hasFocus());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log()->size() == logBefore.size(); }));
}

// One row per exchange, the token request's included, in order; the failed and the errcode rows marked with a
// reason a screen reader hears; nowhere the token or the AppSecret; the row chosen moves the log to its entry.
TEST_F(ExchangeListWindowTest, EveryExchangeHasARowAndTheLogFollowsTheChosenOne)
{
    RunThree();
    Toggle();
    ASSERT_NE(List(), nullptr);
    const ExchangeListModel* model = List()->Model();
    ASSERT_EQ(model->rowCount(), 3);
    const struct {
        const char* method;
        const char* pathStart;
        const char* status;
        const char* errcode;
        bool marked;
    } rows[] = {
        {"GET", "/gettoken?", "200", "0", false},
        {"POST", "/chat/send?access_token=***", "200", "60011", true},
        {"GET", "/department/list?access_token=***", "404", "", true},
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const auto cell = [&](int c) { return model->index(row, c).data().toString(); };
        EXPECT_EQ(cell(ExchangeListModel::MethodColumn), QLatin1String(rows[row].method));
        EXPECT_TRUE(cell(ExchangeListModel::PathColumn).startsWith(QLatin1String(rows[row].pathStart)))
            << cell(ExchangeListModel::PathColumn).toStdString();
        EXPECT_EQ(cell(ExchangeListModel::StatusColumn), QLatin1String(rows[row].status));
        EXPECT_EQ(cell(ExchangeListModel::ErrcodeColumn), QLatin1String(rows[row].errcode));
        EXPECT_EQ(!model->index(row, 0).data(Qt::AccessibleDescriptionRole).toString().isEmpty(), rows[row].marked);
    }
    const QString cells = AllCells();
    for (const char* secret : {"T0KEN123", "s3cr3tAppSecret"})
        EXPECT_FALSE(cells.contains(QLatin1String(secret))) << secret;

    // The errcode row holds the log's second entry (the token request has none): Down from the first row reaches it.
    QTableView* table = List()->Table();
    table->setFocus();
    table->setCurrentIndex(model->index(0, 0));
    Log()->SetSelection(0, 0);
    QTest::keyClick(table, Qt::Key_Down);
    const int entry = model->RecordAt(1)->logEntry;
    ASSERT_GE(entry, 0);
    EXPECT_EQ(Log()->CursorPosition(), Log()->Entries()[size_t(entry)].start);
    EXPECT_TRUE(table->hasFocus());
    // The log's entry carries the same mark.
    EXPECT_FALSE(Log()->EntryWarning(entry).isEmpty());
    EXPECT_TRUE(Log()->EntryNote(entry).contains(QLatin1String("200")));

    // The filter keeps the rows that mention it.
    List()->FilterBox()->setText(QStringLiteral("404"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->IsFiltering(); }));
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->RecordAt(0)->serial, 3u);
}

// A screen reader sees a table of the rows and columns, with the column names as headers and the cells' text.
TEST_F(ExchangeListWindowTest, AScreenReaderSeesATable)
{
    RunThree();
    Toggle();
    ASSERT_NE(List(), nullptr);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(List()->Table());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Exchanges"));
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(cells->columnCount(), int(ExchangeListModel::ColumnCount));
    EXPECT_EQ(cells->columnDescription(ExchangeListModel::StatusColumn), QStringLiteral("Status"));
    QAccessibleInterface* status = cells->cellAt(2, ExchangeListModel::StatusColumn);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("404"));
    EXPECT_FALSE(status->text(QAccessible::Description).isEmpty());
}

// The row's menu: the exchange's window with the failure's reply; the curl command of a failed row; export of all
// rows or the selected ones through the save dialog, readable by the user alone.
TEST_F(ExchangeListWindowTest, TheRowsMenuShowsCopiesAndExports)
{
    RunThree();
    Toggle();
    ASSERT_NE(List(), nullptr);
    QTableView* table = List()->Table();
    table->setFocus();
    table->setCurrentIndex(List()->Model()->index(2, 0));

    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        seen = MenuRows(menu);
        menu->close();
    });
    QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(seen, (QStringList{"Show exchange|Ctrl+Shift+R|1", "Send again|Ctrl+Shift+Return|1",
                                 "Copy as curl command|Ctrl+Shift+C|1", "Export as HAR…|Ctrl+Shift+S|1",
                                 "Export selected rows as HAR…||1"}));

    QTest::keyClick(table, Qt::Key_Return);
    auto* window = form->findChild<ExchangeWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->ReplyText()->toPlainText().contains(QLatin1String(R"({"message":"no such chat"})")));
    window->close();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QLatin1String("/department/list?access_token=")));
    EXPECT_FALSE(QApplication::clipboard()->text().contains(QLatin1String("T0KEN123")));
}

// Ctrl+Shift+S exports every exchange, the selected-rows item only those; the file is the user's alone and holds no
// secret; a cancelled dialog writes nothing.
TEST_F(ExchangeListWindowTest, TheExportWritesAllOrTheSelectedRowsWithoutSecrets)
{
    RunThree();
    QTemporaryDir folder;
    const QString all = folder.filePath(QStringLiteral("all.har"));
    dialogs.saveAnswers = {QString(), all};
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);  // cancelled
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialogs.proposedSavePaths.size(), 2u);
    EXPECT_TRUE(dialogs.proposedSavePaths[1].endsWith(QLatin1String(".har")));
    QFile file(all);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const QJsonDocument har = QJsonDocument::fromJson(file.readAll());
    const QByteArray text = har.toJson();
    EXPECT_EQ(har["log"]["entries"].toArray().size(), 3);
    for (const char* secret : {"T0KEN123", "s3cr3tAppSecret"})
        EXPECT_FALSE(text.contains(secret)) << secret;

    // The two rows after the token request, selected with Shift+Down.
    Toggle();
    QTableView* table = List()->Table();
    table->setCurrentIndex(List()->Model()->index(1, 0));
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(List()->SelectedRecords().size(), 2u);
    const QString selected = folder.filePath(QStringLiteral("selected.har"));
    dialogs.saveAnswers = {selected};
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Export selected rows as HAR…"))
                action->trigger();
        menu->close();
    });
    QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
    QFile part(selected);
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(part.readAll())["log"]["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]["request"]["method"].toString(), QStringLiteral("POST"));
    EXPECT_EQ(entries[1]["response"]["status"].toInt(), 404);
}

// Send again from the log's entry and from the list's row: the peer gets the same request once more, the token of
// the boxes' keys in its place, and the log a new entry as the button would make.
TEST_F(ExchangeListWindowTest, SendAgainSendsTheSameRequestAndLogsItsReply)
{
    RunThree();
    peer.Script({Answer(Ok(R"({"errcode":0})"))});
    const size_t entries = Log()->Entries().size();
    const RecordedRequest first = peer.Requests()[1];
    const qsizetype at = Log()->Entries()[0].start + 1;
    Log()->setFocus();
    Log()->SetSelection(at, at);
    QTest::keyClick(Log(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Log()->Entries().size() == entries + 1; }));
    ASSERT_EQ(peer.RequestCount(), 4u);
    EXPECT_EQ(peer.Requests()[3].raw, first.raw);

    Toggle();
    QTableView* table = List()->Table();
    table->setCurrentIndex(List()->Model()->index(2, 0));  // the 404
    QTest::keyClick(table, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.RequestCount() == 5u; }));
    EXPECT_EQ(peer.Requests()[4].raw, peer.Requests()[2].raw);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Exchanges().Records().size() == 5u; }));
    EXPECT_EQ(List()->Model()->rowCount(), 5);
}

}  // namespace
