// The window at the scale this run was started with. Qt reads QT_SCALE_FACTOR only when the application starts,
// so ctest runs this binary once per scale: pictures of every page, and every caption whole and drawn in glyphs
// the fonts have.
#include "TestDialogs.h"
#include "app/JsonTreeModel.h"
#include "app/JsonWindow.h"
#include "app/LogFindBar.h"
#include "app/LogView.h"
#include "app/TForm1.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

static void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << "x" << size.height(); }
static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

struct Page {
    const char* outer;
    const char* inner;
    const char* file;
};

const Page kPages[] = {
    {"TabSheet1", nullptr, "window-1-contacts.png"},        {"TabSheet4", "TabSheet6", "window-2-chat-create.png"},
    {"TabSheet4", "TabSheet7", "window-2-chat-update.png"}, {"TabSheet4", "TabSheet8", "window-2-chat-lookup.png"},
    {"TabSheet3", nullptr, "window-3-messages.png"},        {"TabSheet2", nullptr, "window-4-attendance.png"},
};

// One line of text as the widget's font lays it out.
QTextLayout* LaidOut(QTextLayout& layout)
{
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return &layout;
}

int TextWidth(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    return int(std::ceil(LaidOut(layout)->lineAt(0).naturalTextWidth()));
}

class ScaledWindowTest : public ::testing::Test {
protected:
    static double Scale()
    {
        bool ok = false;
        const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        return ok ? scale : 1.0;
    }

    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    template <typename T = QWidget>
    T* Find(const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Brings the page to the front and returns it, laid out and polished as the user sees it.
    QWidget* Show(const Page& page)
    {
        Find<QTabWidget>("PageControl1")->setCurrentWidget(Find(page.outer));
        if (page.inner)
            Find<QTabWidget>("PageControl2")->setCurrentWidget(Find(page.inner));
        QWidget* shown = Find(page.inner ? page.inner : page.outer);
        QCoreApplication::processEvents();
        return shown;
    }

    // The captions on a page and the panel above it, each with the font it is drawn in.
    std::vector<std::pair<QString, QFont>> Captions(QWidget* page)
    {
        std::vector<std::pair<QString, QFont>> captions;
        for (QWidget* area : {page, Find("Panel1")}) {
            for (QLabel* label : area->findChildren<QLabel*>())
                captions.emplace_back(label->text(), label->font());
            for (QPushButton* button : area->findChildren<QPushButton*>())
                captions.emplace_back(button->text(), button->font());
            for (QComboBox* list : area->findChildren<QComboBox*>()) {
                for (int i = 0; i < list->count(); ++i)
                    captions.emplace_back(list->itemText(i), list->font());
            }
        }
        for (QTabBar* bar : window.findChildren<QTabBar*>()) {
            for (int i = 0; i < bar->count(); ++i)
                captions.emplace_back(bar->tabText(i), bar->font());
        }
        return captions;
    }

    NoDialogs dialogs;
    TForm1 window{Endpoint{}, dialogs};
};

// The window opens wholly inside the available area of the screen it is shown on. Where the form does not fit at
// this scale, the window is as large as the area allows: the form scrolls, and the log below it keeps a few lines.
TEST_F(ScaledWindowTest, OpensInsideTheAvailableAreaOfEachScreen)
{
    const QSize designed = window.size();
    ASSERT_EQ(designed, QSize(696, 538));
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 3) << "the offscreen platform was not given the three screens";
    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        TForm1 shown{Endpoint{}, dialogs};
        // Where a window manager would put it: at the top left of that screen.
        shown.setScreen(screen);
        shown.move(screen->availableGeometry().topLeft());
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        const QRect room = screen->availableGeometry();
        EXPECT_EQ(shown.screen(), screen);
        EXPECT_TRUE(room.contains(shown.frameGeometry()))
            << testing::PrintToString(room) << " holds not " << testing::PrintToString(shown.frameGeometry());

        const QMargins frame = shown.windowHandle()->frameMargins();
        const bool fits = room.width() >= designed.width() + frame.left() + frame.right() &&
                          room.height() >= designed.height() + frame.top() + frame.bottom();
        auto* area = shown.findChild<QScrollArea*>(QStringLiteral("FormScrollArea"));
        ASSERT_NE(area, nullptr);
        QWidget* log = shown.findChild<QWidget*>(QStringLiteral("mmLogs"));
        ASSERT_NE(log, nullptr);
        // At the design size the form above the log is as the form has it; the log below it is 210 high.
        const QSize form(designed.width(), designed.height() - 210 - shown.findChild<QSplitter*>()->handleWidth());
        ASSERT_TRUE(QTest::qWaitFor([&] { return area->widget()->size() == form || !fits; }));
        const QSize least = area->widget()->minimumSize();
        EXPECT_EQ(least.width(), designed.width());
        EXPECT_EQ(area->widget()->size().expandedTo(least), area->widget()->size()) << "content below its least size";
        if (fits) {
            EXPECT_EQ(shown.size(), designed);
            EXPECT_EQ(log->height(), 210);
            EXPECT_FALSE(area->verticalScrollBar()->isVisible());
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        } else {
            EXPECT_EQ(shown.frameGeometry().size(), room.size().boundedTo(designed.grownBy(frame)));
            // The form scrolls; the log, below it, stays in view with a few lines at least.
            EXPECT_GE(log->height(), 3 * log->fontMetrics().lineSpacing());
            EXPECT_EQ(log->mapTo(&shown, QPoint(0, log->height())).y(), shown.height());
            EXPECT_TRUE(area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible());
            // Everything can be reached: the scroll range covers what the viewport does not show.
            EXPECT_GE(area->viewport()->width() + area->horizontalScrollBar()->maximum(), least.width());
            EXPECT_GE(area->viewport()->height() + area->verticalScrollBar()->maximum(), least.height());
        }
    }
}

// Not only a check: the pictures are for a person to look at, in the build's screenshots folder.
TEST_F(ScaledWindowTest, EveryPageIsDrawnAtTheScaleOfTheRun)
{
    EXPECT_DOUBLE_EQ(window.devicePixelRatio(), Scale()) << "QT_SCALE_FACTOR was not applied";
    const QString folder =
        QDir(qEnvironmentVariable("CORVINA_SCREENSHOT_DIR")).filePath(QStringLiteral("scale-%1").arg(Scale()));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.file);
        Show(page);
        const QImage image = window.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), (QSizeF(window.size()) * Scale()).toSize());
        const QString path = QDir(folder).filePath(QString::fromLatin1(page.file));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

TEST_F(ScaledWindowTest, NoCaptionIsCutOff)
{
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.file);
        QWidget* shown = Show(page);
        for (QWidget* area : {shown, Find("Panel1")}) {
            for (QLabel* label : area->findChildren<QLabel*>()) {
                SCOPED_TRACE(label->objectName().toStdString());
                EXPECT_LE(label->sizeHint().width(), label->width());
                EXPECT_LE(label->sizeHint().height(), label->height());
            }
            for (QPushButton* button : area->findChildren<QPushButton*>()) {
                SCOPED_TRACE(button->objectName().toStdString());
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                EXPECT_LE(TextWidth(button->text(), button->font()), room.width());
                EXPECT_LE(button->fontMetrics().height(), room.height());
            }
            for (QComboBox* list : area->findChildren<QComboBox*>()) {
                SCOPED_TRACE(list->objectName().toStdString());
                QStyleOptionComboBox option;
                option.initFrom(list);
                const QRect room =
                    list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
                for (int i = 0; i < list->count(); ++i)
                    EXPECT_LE(TextWidth(list->itemText(i), list->font()), room.width())
                        << list->itemText(i).toStdString();
            }
            // The pickers measure the longest text their format can show.
            for (QAbstractSpinBox* picker : area->findChildren<QAbstractSpinBox*>()) {
                SCOPED_TRACE(picker->objectName().toStdString());
                EXPECT_LE(picker->sizeHint().width(), picker->width());
            }
        }
        // A tab bar that cannot show all its tabs shows scroll arrows instead.
        for (QTabBar* bar : window.findChildren<QTabBar*>()) {
            if (!bar->isVisible())
                continue;
            for (QToolButton* arrow : bar->findChildren<QToolButton*>())
                EXPECT_FALSE(arrow->isVisible()) << bar->parentWidget()->objectName().toStdString();
            for (int i = 0; i < bar->count(); ++i)
                EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
        }
    }
}

// The log with replies in it: a short one, one that wraps over several lines, and bytes that were not UTF-8; then
// with its find bar on a hit, and one reply in the JSON window.
TEST_F(ScaledWindowTest, TheLogItsFindBarAndTheJsonWindowAreDrawnAtTheScaleOfTheRun)
{
    Show(kPages[0]);
    window.AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"errcode\":0,\"errmsg\":\"ok\"}"));
    QString users = QStringLiteral(R"({"errcode":0,"errmsg":"ok","hasMore":false,"userlist":[)");
    for (int i = 0; i < 12; ++i)
        users += QStringLiteral(R"(%1{"userid":"manager%2","name":"张伟%3"})").arg(i ? "," : "").arg(i * 7919).arg(i);
    window.AppendLogEntry(QStringLiteral("获取部门用户：\r\n"), users + QStringLiteral("]}"));
    window.AppendLogEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral("\uFFFD\uFFFD{\"chatid\":\"chat\uFFFD\"}"));
    QCoreApplication::processEvents();
    const QString folder =
        QDir(qEnvironmentVariable("CORVINA_SCREENSHOT_DIR")).filePath(QStringLiteral("scale-%1").arg(Scale()));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(window.grab().toImage().save(QDir(folder).filePath(QStringLiteral("window-5-log.png"))));

    auto* log = Find<LogView>("mmLogs");
    log->setFocus();
    QTest::keyClick(log, Qt::Key_F, Qt::ControlModifier);
    auto* field = log->FindBar()->findChild<QLineEdit*>(QStringLiteral("logFindField"));
    ASSERT_NE(field, nullptr);
    // Typed, with no Enter: the first of the three hits is the selection, the other two are marked.
    for (const QChar c : QStringLiteral("张伟1"))
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->SelectedText() == QStringLiteral("张伟1"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->FindBar()->Status() == QStringLiteral("1 of 3"); }));
    EXPECT_EQ(log->VisibleHits().size(), 3u);
    // The bar sits in the log pane, above its text.
    EXPECT_TRUE(log->rect().contains(log->FindBar()->geometry()));
    EXPECT_FALSE(log->FindBar()->geometry().intersects(log->viewport()->geometry()));
    EXPECT_TRUE(window.grab().toImage().save(QDir(folder).filePath(QStringLiteral("window-6-log-find.png"))));

    JsonWindow* json = log->findChild<JsonWindows*>()->Open(1);
    ASSERT_NE(json, nullptr);
    json->resize(520, 300);
    const QModelIndex userlist = json->Model()->index(3, 0, json->Model()->index(0, 0));
    json->Tree()->expand(userlist);
    json->Tree()->expand(json->Model()->index(1, 0, userlist));
    json->Tree()->setCurrentIndex(json->Model()->index(1, 0, userlist));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(json));
    EXPECT_TRUE(json->grab().toImage().save(QDir(folder).filePath(QStringLiteral("json-window.png"))));
    json->close();
}

// A character that no installed font has is drawn as an empty box.
TEST_F(ScaledWindowTest, EveryCharacterOfEveryCaptionHasAGlyph)
{
    std::vector<std::pair<QString, QFont>> captions;
    for (const Page& page : kPages) {
        for (auto& caption : Captions(Show(page)))
            captions.push_back(std::move(caption));
    }
    // The log's own headers are Chinese, in the log's font.
    captions.emplace_back(QStringLiteral("获取部门列表：发送群消息(图片)：上传头像："), Find("mmLogs")->font());

    for (const auto& [text, font] : captions) {
        SCOPED_TRACE(text.toStdString());
        QTextLayout layout(text, font);
        for (const QGlyphRun& run : LaidOut(layout)->glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << "missing in " << run.rawFont().familyName().toStdString();
        }
    }
}

}  // namespace
