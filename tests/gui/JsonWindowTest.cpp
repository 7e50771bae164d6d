// A log entry's reply as a tree: keys in their order, values, arrays with their length, copies as compact JSON,
// read lazily from the raw text whatever its size or depth; and refused for a reply that is not JSON.
#include "app/JsonTreeModel.h"
#include "app/JsonWindow.h"
#include "app/LogView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

QString Show(const JsonTreeModel& model, const QModelIndex& index)
{
    return model.data(index.siblingAtColumn(0)).toString() + u'=' + model.data(index.siblingAtColumn(1)).toString();
}

// Every member, made as far as the view would ask for them.
std::vector<QModelIndex> Children(JsonTreeModel& model, const QModelIndex& parent)
{
    while (model.canFetchMore(parent))
        model.fetchMore(parent);
    std::vector<QModelIndex> children;
    children.reserve(model.rowCount(parent));
    for (int row = 0; row < model.rowCount(parent); ++row)
        children.push_back(model.index(row, 0, parent));
    return children;
}

class JsonWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.resize(400, 210);
        log.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    }

    // The window for the entry, owned by the test.
    std::unique_ptr<JsonWindow> Open(int entry)
    {
        std::unique_ptr<JsonWindow> window(windows.Open(entry));
        if (window)
            window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }

    LogView log;
    JsonWindows windows{&log};
};

TEST_F(JsonWindowTest, ShowsKeysInTheirOrderValuesAndLengthsAndCopiesCompactJson)
{
    log.AppendEntry(QStringLiteral("获取部门列表：\r\n"),
                    QStringLiteral("{ \"errcode\": 0, \"department\": [ {\"id\":1, \"name\":\"研发\\u90E8\"},\n"
                                   "  {\"id\":2,\"name\":\"a \\\"quoted\\\" name\",\"sub\":[]} ],"
                                   " \"zeta\": true, \"alpha\": null }"));
    std::unique_ptr<JsonWindow> window = Open(0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("获取部门列表： — JSON"));  // an entry without a request
    JsonTreeModel& model = *window->Model();
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(Show(model, root), QStringLiteral("reply=object of 4 member(s)"));
    EXPECT_TRUE(window->Tree()->isExpanded(root));

    std::vector<QString> shown;
    for (const QModelIndex& member : Children(model, root))
        shown.push_back(Show(model, member));
    EXPECT_EQ(shown,
              (std::vector<QString>{"errcode=0", "department=array of 2 element(s)", "zeta=true", "alpha=null"}));
    const QModelIndex department = model.index(1, 0, root);
    const auto people = Children(model, department);
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(Show(model, people[1]), QStringLiteral("[1]=object of 3 member(s)"));
    const auto second = Children(model, people[1]);
    EXPECT_EQ(Show(model, second[1]), QStringLiteral("name=\"a \"quoted\" name\""));
    EXPECT_FALSE(model.hasChildren(second[2]));

    window->Tree()->setCurrentIndex(people[0]);
    window->CopyJson();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("{\"id\":1,\"name\":\"研发\\u90E8\"}"));
    window->Tree()->setCurrentIndex(department);
    window->CopyJson();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("[{\"id\":1,\"name\":\"研发\\u90E8\"},{\"id\":2,\"name\":\"a \\\"quoted\\\" name\","
                             "\"sub\":[]}]"));
    window->Tree()->setCurrentIndex(Children(model, people[0])[1]);
    QTest::keyClick(window->Tree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("研发部"));
}

TEST_F(JsonWindowTest, ALongArrayIsReadInBatchesAndADeepOneLevelByLevel)
{
    QString list = QStringLiteral("[");
    for (int i = 0; i < 1200; ++i)
        list += QString::number(i * 3) + (i + 1 < 1200 ? QStringLiteral(",") : QStringLiteral("]"));
    constexpr int kDepth = 100000;
    log.AppendEntry(QStringLiteral("a：\r\n"), list);
    log.AppendEntry(QStringLiteral("b：\r\n"), QString(kDepth, u'[') + QString(kDepth, u']'));

    std::unique_ptr<JsonWindow> window = Open(0);
    ASSERT_NE(window, nullptr);
    JsonTreeModel& model = *window->Model();
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(Show(model, root), QStringLiteral("reply=array of 1200 element(s)"));
    EXPECT_LT(model.rowCount(root), 1200);
    const auto all = Children(model, root);
    ASSERT_EQ(all.size(), 1200u);
    EXPECT_EQ(Show(model, all.back()), QStringLiteral("[1199]=3597"));

    std::unique_ptr<JsonWindow> deep = Open(1);
    ASSERT_NE(deep, nullptr);
    JsonTreeModel& nested = *deep->Model();
    QModelIndex level = nested.index(0, 0);
    for (int depth = 1; depth <= 40; ++depth) {
        const auto children = Children(nested, level);
        ASSERT_EQ(children.size(), 1u) << depth;
        level = children[0];
        deep->Tree()->expand(level);
    }
    EXPECT_EQ(Show(nested, level), QStringLiteral("[0]=array of 1 element(s)"));
    deep->Tree()->setCurrentIndex(level);
    deep->CopyJson();
    EXPECT_EQ(QApplication::clipboard()->text(), QString(kDepth - 40, u'[') + QString(kDepth - 40, u']'));
}

// The context menu offers the window only on an entry whose reply is JSON, and opens it for the entry clicked.
TEST_F(JsonWindowTest, TheContextMenuOffersTheTreeOnlyForAJsonReply)
{
    log.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral("<html>502 Bad Gateway</html>"));
    log.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"errcode\":0}"));
    for (int entry : {0, 1}) {
        SCOPED_TRACE(entry);
        const LogView::Entry& e = log.Entries()[static_cast<size_t>(entry)];
        const QPoint at = log.CharacterRect(e.start + e.headerLength + 1).center().toPoint();
        bool offered = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("View as JSON")) {
                    offered = action->isEnabled();
                    if (offered)
                        action->trigger();
                }
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, log.viewport()->mapToGlobal(at));
        QApplication::sendEvent(log.viewport(), &event);
        EXPECT_EQ(offered, entry == 1);
        EXPECT_EQ(log.EntryIsJson(entry), entry == 1);
    }
    std::unique_ptr<JsonWindow> opened(log.window()->findChild<JsonWindow*>());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(Show(*opened->Model(), opened->Model()->index(0, 0)), QStringLiteral("reply=object of 1 member(s)"));
    EXPECT_EQ(windows.Open(0), nullptr);
}

// The pane offers the tree for what the reply reader reads, by the same rule: an empty body holds no value, a
// number beyond a double is refused, and a byte-order mark before the value is passed over.
TEST_F(JsonWindowTest, ThePaneAndTheWindowFollowTheReadersRule)
{
    const struct {
        QString body;
        const char* root;  // the root row of the window; null: no window
    } cases[] = {
        {QString(), nullptr},
        {QStringLiteral("[1e400]"), nullptr},
        {QStringLiteral("\uFEFF {\"a\":1}"), "reply=object of 1 member(s)"},
    };
    for (int entry = 0; entry < int(std::size(cases)); ++entry) {
        const auto& c = cases[entry];
        SCOPED_TRACE(c.body.toStdString());
        log.AppendEntry(QStringLiteral("获取部门列表：\r\n"), c.body);
        EXPECT_EQ(log.EntryIsJson(entry), c.root != nullptr);
        const std::unique_ptr<JsonWindow> window = Open(entry);
        ASSERT_EQ(window != nullptr, c.root != nullptr);
        if (window) {
            EXPECT_EQ(Show(*window->Model(), window->Model()->index(0, 0)), QString::fromUtf8(c.root));
        }
    }
}

// A string is shown in quotes, so that "0" and 0 differ; a key of megabytes is cut for its cell like a value, and
// copied whole.
TEST_F(JsonWindowTest, ShowsStringsQuotedAndCutsLongKeysOnlyForTheEye)
{
    const QString key(5000, u'k');
    log.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral("{\"a\":\"0\",\"b\":0,\"%1\":1}").arg(key));
    std::unique_ptr<JsonWindow> window = Open(0);
    ASSERT_NE(window, nullptr);
    JsonTreeModel& model = *window->Model();
    const auto members = Children(model, model.index(0, 0));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(Show(model, members[0]), QStringLiteral("a=\"0\""));
    EXPECT_EQ(Show(model, members[1]), QStringLiteral("b=0"));
    const QString shownKey = model.data(members[2]).toString();
    EXPECT_LE(shownKey.size(), 1001);
    EXPECT_TRUE(shownKey.endsWith(u'…'));
    EXPECT_TRUE(model.CompactJson(model.index(0, 0)).contains(key));
}

// Ctrl+J on an entry whose window is open raises that window instead of opening another; Esc and Ctrl+W close it.
TEST_F(JsonWindowTest, OneWindowPerEntryClosedByEscOrCtrlW)
{
    log.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral("{\"errcode\":0}"));
    log.SetSelection(3, 3);
    for (const QKeySequence& close : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(close.toString().toStdString());
        log.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&log));
        log.setFocus();
        QTest::keyClick(&log, Qt::Key_J, Qt::ControlModifier);
        QTest::keyClick(&log, Qt::Key_J, Qt::ControlModifier);
        const QList<JsonWindow*> open = log.findChildren<JsonWindow*>();
        ASSERT_EQ(open.size(), 1);
        QPointer<JsonWindow> window = open.first();
        EXPECT_TRUE(window->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_EQ(QApplication::activeWindow(), window);
        QTest::keySequence(window->Tree(), close);
        EXPECT_FALSE(window->isVisible());
        // The window frees itself when closed, on a later turn of the event loop.
        for (int turn = 0; turn < 10 && window; ++turn)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
}

}  // namespace
