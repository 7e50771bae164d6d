// The window as the user first sees it: every control of its kind and caption, shown whole and apart from the
// others, empty, in tab order, and the regions that follow a resize. Operations are not run here.
#include "TestDialogs.h"
#include "app/LogView.h"
#include "app/TForm1.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontDatabase>
#include <QFrame>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyleOption>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

// Readable failure messages; internal linkage, so other test sources may print Qt types their own way.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// Has to stay in the global namespace, where QRect itself lives: GoogleTest finds PrintTo by
// argument-dependent lookup, which would not look into the unnamed namespace below. A rectangle at
// 0,0 that is 696 wide and 41 high prints as "0,0 696x41".
static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

// RedLabel is a QLabel like Label; it differs only in that its text colour must be exactly
// Qt::red. A plain Label fails when it is red, so the colour is checked both ways.
enum class Kind { Label, RedLabel, Edit, Button, List, Picker };

// One row of the table the tests compare the window with. Names are matched against Qt object
// names, not against members of the form.
struct Control {
    const char* name;
    Kind kind;
    // The object name of the direct parent. Controls on a nested page name that inner page
    // (TabSheet6, 7 or 8), not TabSheet4 around it.
    const char* parent;
    // One string for a label or button, the complete item list in order for a List, and empty and
    // unread for an Edit or Picker. A button without a caption still needs one empty string, since
    // its text is compared as a list of one.
    QStringList captionOrItems;
    // Values must differ within one parent, because the sort in TabChainOf() does not keep equal
    // ones in row order. They need not follow the order of the rows: Button3 is the last row of
    // TabSheet6 but has 0, so Tab reaches it first. A value of 0 or more also makes the accessible
    // name a requirement.
    int tabOrder;  // within its parent; -1 for labels, which take no focus
};

// The expected content of Panel1 and the pages. A control added to the window needs a row here, or
// the test of kinds and captions fails on an unknown child. The rows may stand in any order; tests
// select them by parent or walk them all.
const std::vector<Control>& Controls()
{
    // Built on the first call and never changed afterwards, so references and pointers to its rows
    // stay valid for the rest of the run.
    static const std::vector<Control> controls = {
        {"Label5", Kind::Label, "Panel1", {"AppKey"}, -1},
        {"edit_AppKey", Kind::Edit, "Panel1", {}, 0},
        {"Label6", Kind::Label, "Panel1", {"AppSecret"}, -1},
        {"edit_AppSecret", Kind::Edit, "Panel1", {}, 1},
        {"SavedKeysButton", Kind::Button, "Panel1", {QString()}, 2},  // a key drawn, no caption

        {"Button4", Kind::Button, "TabSheet1", {"获取部门列表"}, 0},
        {"Button5", Kind::Button, "TabSheet1", {"获取部门用户"}, 1},
        {"Label3", Kind::Label, "TabSheet1", {"department_id"}, -1},
        {"eddepartment_id", Kind::Edit, "TabSheet1", {}, 2},

        {"Label11", Kind::RedLabel, "TabSheet6", {"name(群名称)"}, -1},
        {"Edit_name", Kind::Edit, "TabSheet6", {}, 3},
        {"Label10", Kind::RedLabel, "TabSheet6", {"owner(群主userId)"}, -1},
        {"Edit_owner", Kind::Edit, "TabSheet6", {}, 2},
        {"Label8", Kind::RedLabel, "TabSheet6", {"useridlist(群成员列表)"}, -1},
        {"Edit_useridlist", Kind::Edit, "TabSheet6", {}, 1},
        {"Label9", Kind::Label, "TabSheet6", {"showHistoryType(新成员入群是否可查看最近100条聊天记录)"}, -1},
        {"ComboBox_showHistoryType", Kind::List, "TabSheet6", {"否", "是"}, 4},
        {"Label16", Kind::Label, "TabSheet6", {"searchable(群可搜索)"}, -1},
        {"ComboBox_searchable", Kind::List, "TabSheet6", {"不可搜索", "可搜索"}, 5},
        {"Label17", Kind::Label, "TabSheet6", {"validationType(入群验证)"}, -1},
        {"ComboBox_validationType", Kind::List, "TabSheet6", {"不入群验证", "入群验证"}, 6},
        {"Label18", Kind::Label, "TabSheet6", {"mentionAllAuthority(@all权限)"}, -1},
        {"ComboBox_mentionAllAuthority", Kind::List, "TabSheet6", {"所有人", "仅群主"}, 7},
        {"Label19", Kind::Label, "TabSheet6", {"chatBannedType(群禁言)"}, -1},
        {"ComboBox_chatBannedType", Kind::List, "TabSheet6", {"不禁言", "全员禁言"}, 8},
        {"Label20", Kind::Label, "TabSheet6", {"managementType(管理类型)"}, -1},
        {"ComboBox_managementType", Kind::List, "TabSheet6", {"所有人可管理", "仅群主可管理"}, 9},
        {"Button3", Kind::Button, "TabSheet6", {"创建会话"}, 0},

        {"Label30", Kind::RedLabel, "TabSheet7", {"chatid(群会话id)"}, -1},
        {"Edit_chatid2", Kind::Edit, "TabSheet7", {}, 10},
        {"Label23", Kind::Label, "TabSheet7", {"name(群名称)"}, -1},
        {"Edit_name2", Kind::Edit, "TabSheet7", {}, 3},
        {"Label22", Kind::Label, "TabSheet7", {"owner(群主userId)"}, -1},
        {"Edit_owner2", Kind::Edit, "TabSheet7", {}, 2},
        {"Label21", Kind::Label, "TabSheet7", {"add_useridlist(添加成员列表)"}, -1},
        {"Edit_add_useridlist2", Kind::Edit, "TabSheet7", {}, 1},
        {"Label31", Kind::Label, "TabSheet7", {"del_useridlist(删除成员列表)"}, -1},
        {"Edit_del_useridlist2", Kind::Edit, "TabSheet7", {}, 11},
        {"Label32", Kind::Label, "TabSheet7", {"icon(群头像mediaid)"}, -1},
        {"Edit_icon2", Kind::Edit, "TabSheet7", {}, 12},
        {"Button11", Kind::Button, "TabSheet7", {"..."}, 13},
        {"Label24", Kind::Label, "TabSheet7", {"showHistoryType(新成员入群是否可查看最近100条聊天记录)"}, -1},
        {"ComboBox_showHistoryType2", Kind::List, "TabSheet7", {"否", "是"}, 4},
        {"Label25", Kind::Label, "TabSheet7", {"searchable(群可搜索)"}, -1},
        {"ComboBox_searchable2", Kind::List, "TabSheet7", {"不可搜索", "可搜索"}, 5},
        {"Label26", Kind::Label, "TabSheet7", {"validationType(入群验证)"}, -1},
        {"ComboBox_validationType2", Kind::List, "TabSheet7", {"不入群验证", "入群验证"}, 6},
        {"Label27", Kind::Label, "TabSheet7", {"mentionAllAuthority(@all权限)"}, -1},
        {"ComboBox_mentionAllAuthority2", Kind::List, "TabSheet7", {"所有人", "仅群主"}, 7},
        {"Label28", Kind::Label, "TabSheet7", {"chatBannedType(群禁言)"}, -1},
        {"ComboBox_chatBannedType2", Kind::List, "TabSheet7", {"不禁言", "全员禁言"}, 8},
        {"Label29", Kind::Label, "TabSheet7", {"managementType(管理类型)"}, -1},
        {"ComboBox_managementType2", Kind::List, "TabSheet7", {"所有人可管理", "仅群主可管理"}, 9},
        {"Button10", Kind::Button, "TabSheet7", {"修改会话"}, 0},

        {"Label33", Kind::RedLabel, "TabSheet8", {"chatid(群会话id)"}, -1},
        {"Edit_chatid3", Kind::Edit, "TabSheet8", {}, 0},
        {"Button12", Kind::Button, "TabSheet8", {"获取会话"}, 1},

        {"Label12", Kind::Label, "TabSheet3", {"chatid"}, -1},
        {"edchatid", Kind::Edit, "TabSheet3", {}, 0},
        {"Label13", Kind::Label, "TabSheet3", {"msg"}, -1},
        {"edmsg", Kind::Edit, "TabSheet3", {}, 1},
        {"Button7", Kind::Button, "TabSheet3", {"发送群消息(文本)"}, 2},
        {"Label15", Kind::Label, "TabSheet3", {"chatid"}, -1},
        {"edchatid2", Kind::Edit, "TabSheet3", {}, 5},
        {"Label14", Kind::Label, "TabSheet3", {"media_id"}, -1},
        {"edmedia_id", Kind::Edit, "TabSheet3", {}, 4},
        {"Button9", Kind::Button, "TabSheet3", {"..."}, 6},
        {"Button8", Kind::Button, "TabSheet3", {"发送群消息(图片)"}, 3},

        {"Label2", Kind::Label, "TabSheet2", {"开始时间"}, -1},
        {"DateTimePicker_Begin", Kind::Picker, "TabSheet2", {}, 2},
        {"Label7", Kind::Label, "TabSheet2", {"结束时间"}, -1},
        {"DateTimePicker_End", Kind::Picker, "TabSheet2", {}, 3},
        {"Label4", Kind::Label, "TabSheet2", {"userId"}, -1},
        {"edUserID", Kind::Edit, "TabSheet2", {}, 4},
        {"Button6", Kind::Button, "TabSheet2", {"获取打卡详情"}, 0},
        {"Button2", Kind::Button, "TabSheet2", {"获取打卡结果"}, 1},
    };
    return controls;
}

// The names a page's controls take the focus in, by their tab order.
QStringList TabChainOf(const char* parent)
{
    // Points into the static table instead of copying rows with their string lists.
    std::vector<const Control*> focusable;
    for (const Control& control : Controls()) {
        // qstrcmp() compares the characters; == on two const char* would compare addresses. The
        // test for >= 0 leaves out the labels.
        if (control.tabOrder >= 0 && qstrcmp(control.parent, parent) == 0)
            focusable.push_back(&control);
    }
    // For TabSheet6 this gives Button3 (0), Edit_useridlist (1), Edit_owner (2), Edit_name (3) and
    // then the six lists (4 to 9).
    std::sort(focusable.begin(), focusable.end(),
              [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
    QStringList names;
    for (const Control* control : focusable)
        names.append(QString::fromLatin1(control->name));
    return names;
}

// The width and height that `text` takes in `font`, laid out by Qt's text engine.
QSizeF TextSize(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    // The line gets no width, so the text is not wrapped and its natural width is that of the
    // whole caption. It is measured only after endLayout(), which completes the layout of this
    // last line.
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return {line.naturalTextWidth(), line.height()};
}

// Whether the text, set on one line, has room both ways. An exact fit passes.
bool Fits(const QString& text, const QFont& font, QSize room)
{
    const QSizeF needed = TextSize(text, font);
    // Sizes are rounded up because a part of a pixel still needs a whole one: a text 40.2 wide
    // needs 41 and is cut off in 40.
    return std::ceil(needed.width()) <= room.width() && std::ceil(needed.height()) <= room.height();
}

// Where a control shows what it says, in its own coordinates: a label's or button's caption, the text of an edit
// box, the item of a list or the value of a picker.
QRect TextArea(QWidget* widget)
{
    // The area is asked of the style, so it leaves out frames and bevels and follows whatever
    // style the tests run under. The option has to be filled by hand here, as a widget does before
    // it paints itself.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom() copies only what all widgets share and leaves the line width at 0. Without
        // this line the frame could count as room for text.
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        // Only the edit field counts, so an item that would run under the drop-down arrow is
        // reported as cut off.
        return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    }
    if (auto* picker = qobject_cast<QDateTimeEdit*>(widget)) {
        // The field inside the picker; its text starts two pixels in from each side.
        auto* field = picker->findChild<QLineEdit*>();
        // A picker without an inner field yields an empty rectangle, in which Fits() finds no
        // room, so the missing field shows up as a failure. The field's position is mapped because
        // the result is in the picker's coordinates.
        return field ? QRect(field->mapTo(picker, QPoint()), field->size()).adjusted(2, 0, -2, 0) : QRect();
    }
    // Labels end up here; their text may use the whole contents rectangle.
    return widget->contentsRect();
}

// Every text the control shows: its caption, each item of a list, the value of a picker.
QStringList ShownTexts(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return {label->text()};
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return {button->text()};
    // All items are measured, not just the current one: the lists start with nothing chosen, and
    // an item too long for the field would otherwise go unnoticed until a user picked it.
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->itemText(i));
        return items;
    }
    if (auto* picker = qobject_cast<QDateTimeEdit*>(widget))
        return {picker->text()};
    // Edit boxes return nothing, so no text of theirs is measured; ExpectReadable() checks their
    // height with a sample instead.
    return {};
}

// Puts widgets into the one coordinate system of `page`, so that their rectangles can be compared.
// mapTo() requires `page` to be an ancestor of the widget.
QRect RectIn(QWidget* widget, QWidget* page) { return QRect(widget->mapTo(page, QPoint()), widget->size()); }

// Whether two rectangles share at least one pixel row. QRect::bottom() is the last row inside: a
// rectangle with top 10 and height 20 ends at 29, so it meets one that starts at 29 but not one
// that starts at 30.
bool RowsMeet(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

// The name an assistive tool would be given. A widget without an accessible interface gives an
// empty string, which the caller reports as a failure. The interface belongs to Qt and must not be
// deleted here.
QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Each test gets its own window, built but not yet shown, so a test may resize it or choose pages
// first and no state carries over to the next.
class WindowLayoutTest : public ::testing::Test {
protected:
    // Looks through all descendants, hidden pages included, and gives null when the name is
    // missing or the widget is not a T. The expectation records the failure but does not stop the
    // test, so a caller that needs the pointer has to check it with ASSERT. Names must be unique
    // within the window, or the lookup may find another widget.
    template <typename T = QWidget>
    T* Find(const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Needed before any check that depends on the laid-out geometry or on isVisible(). The ASSERT
    // leaves only this helper, not the test that called it.
    void ShowWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // What a user needs of the page shown: every text of each control shown whole, no control over another, and
    // each label before the control it names, on its row, with nothing between them.
    void ExpectReadable(const char* page)
    {
        SCOPED_TRACE(page);
        QWidget* sheet = Find(page);
        ASSERT_NE(sheet, nullptr);
        // Only the controls of this page are compared with each other; those on other pages occupy
        // the same area while hidden.
        std::vector<QWidget*> controls;
        for (const Control& control : Controls()) {
            if (qstrcmp(control.parent, page) == 0)
                controls.push_back(Find(control.name));
        }
        for (QWidget* widget : controls) {
            SCOPED_TRACE(widget->objectName().toStdString());
            const QRect text = TextArea(widget);
            for (const QString& shown : ShownTexts(widget))
                EXPECT_TRUE(Fits(shown, widget->font(), text.size())) << "cut off: " << shown.toStdString();
            if (qobject_cast<QLineEdit*>(widget)) {
                // The boxes are empty, so a sample stands in for their text: a capital, a letter
                // with a descender and a Han character, which may come from another, taller face
                // than the Latin letters.
                EXPECT_GE(text.height(), std::ceil(TextSize(QStringLiteral("Xg群"), widget->font()).height()));
            }

            for (QWidget* other : controls) {
                // A widget always intersects itself, hence the first condition. Rectangles that
                // only touch do not intersect. Each overlapping pair is reported twice, once from
                // either side.
                EXPECT_FALSE(other != widget && RectIn(widget, sheet).intersects(RectIn(other, sheet)))
                    << "overlaps " << other->objectName().toStdString();
            }

            auto* label = qobject_cast<QLabel*>(widget);
            if (!label)
                continue;
            // The buddy is how a label says which control it names, and the checks below
            // dereference it. A label without one ends the check of this page.
            ASSERT_NE(label->buddy(), nullptr);
            const QRect caption = RectIn(label, sheet), named = RectIn(label->buddy(), sheet);
            EXPECT_TRUE(RowsMeet(caption, named)) << "not on the row of " << label->buddy()->objectName().toStdString();
            // right() is the last column inside the caption, so this alone would let the control
            // start on that same column; the overlap check above rules that out.
            EXPECT_LE(caption.right(), named.left()) << "after " << label->buddy()->objectName().toStdString();
            for (QWidget* other : controls) {
                const QRect between = RectIn(other, sheet);
                // Counts a control that is on the rows of both and lies wholly in the gap: with
                // the caption ending at 59 and the named control starting at 100, one from 70 to
                // 90 fails. One that reaches out of the gap would cover a column of the label or
                // of the named control, so the overlap check reports it.
                EXPECT_FALSE(other != label && other != label->buddy() && RowsMeet(between, caption) &&
                             RowsMeet(between, named) && between.left() >= caption.right() &&
                             between.right() <= named.left())
                    << other->objectName().toStdString() << " stands between the label and "
                    << label->buddy()->objectName().toStdString();
            }
        }
    }

    // Every control of the pages shown lies wholly inside its page and every container around it up to the
    // window's content: the pages have the room their controls need.
    void ExpectControlsWithinTheirPages()
    {
        // The walk ends at the scrolled content, because the content may rightly be larger than
        // the pane that shows it.
        QWidget* content = Find<QScrollArea>("FormScrollArea")->widget();
        for (const Control& control : Controls()) {
            QWidget* widget = Find(control.name);
            ASSERT_NE(widget, nullptr);
            // Skips controls on pages that are not in front. In a window not yet shown this skips
            // every control and the check passes without having looked at anything, so call
            // ShowWindow() first.
            if (!widget->isVisible())
                continue;
            // Checking the direct parent is not enough: a page may hold its control whole and
            // itself be cut off by the tab widget around it.
            for (QWidget* around = widget->parentWidget(); around && around != content;
                 around = around->parentWidget()) {
                EXPECT_TRUE(around->rect().contains(QRect(widget->mapTo(around, QPoint()), widget->size())))
                    << control.name << " cut off by " << around->objectName().toStdString() << ", " << around->height()
                    << " high";
            }
        }
    }

    // Declared before the window, so that it exists when the window's constructor receives it and
    // is destroyed after the window.
    NoDialogs dialogs;
    TForm1 window{Endpoint{}, dialogs};
};

// Works in both directions: first each row of the table must be found in the window, then each
// direct child of the panel and the pages must be found in the table.
TEST_F(WindowLayoutTest, EveryControlHasItsKindCaptionAndAccessibleName)
{
    ShowWindow();
    QMap<QString, QStringList> accessibleNamesByPage;
    for (const Control& control : Controls()) {
        SCOPED_TRACE(control.name);
        QWidget* widget = Find(control.name);
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        // findChild() searches the whole window, so the parent is compared separately; a control
        // moved to another page would be found all the same.
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(control.parent));

        switch (control.kind) {
        case Kind::Label:
        case Kind::RedLabel: {
            auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(QStringList{label->text()}, control.captionOrItems);
            // Reads the colour through the label's own foreground role, so the check still holds
            // if the label draws with a role other than the default.
            const bool red = label->palette().color(label->foregroundRole()) == QColor(Qt::red);
            EXPECT_EQ(red, control.kind == Kind::RedLabel);
            break;
        }
        case Kind::Edit:
            EXPECT_NE(qobject_cast<QLineEdit*>(widget), nullptr);
            break;
        case Kind::Button: {
            auto* button = qobject_cast<QPushButton*>(widget);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(QStringList{button->text()}, control.captionOrItems);
            break;
        }
        case Kind::List: {
            auto* list = qobject_cast<QComboBox*>(widget);
            ASSERT_NE(list, nullptr);
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items.append(list->itemText(i));
            EXPECT_EQ(items, control.captionOrItems);
            break;
        }
        case Kind::Picker:
            EXPECT_NE(qobject_cast<QDateTimeEdit*>(widget), nullptr);
            break;
        }

        if (control.tabOrder >= 0) {
            const QString name = AccessibleName(widget);
            EXPECT_FALSE(name.isEmpty());
            // Names need to differ within a page only, since the pages for creating and changing a
            // chat repeat each other's captions. On TabSheet3 two labels both read "chatid", so
            // edchatid and edchatid2 must still have different accessible names.
            QStringList& names = accessibleNamesByPage[QString::fromLatin1(control.parent)];
            EXPECT_FALSE(names.contains(name)) << "accessible name shared on one page: " << name.toStdString();
            names.append(name);
        }
    }

    // Nothing on the panel or the pages that the table does not know of.
    QSet<QString> known;
    for (const Control& control : Controls())
        known.insert(QString::fromLatin1(control.name));
    for (const char* container :
         {"Panel1", "TabSheet1", "TabSheet6", "TabSheet7", "TabSheet8", "TabSheet3", "TabSheet2"}) {
        // Direct children only: the inner parts of a control, such as the text field of a picker,
        // are children of that control and not in the table. A child without an object name fails
        // too.
        for (QWidget* child : Find(container)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(known.contains(child->objectName()))
                << container << " holds " << child->objectName().toStdString();
        }
    }
}

TEST_F(WindowLayoutTest, EveryPageShowsItsControlsWholeAndApart)
{
    ShowWindow();
    // `inner` is null for a page that holds its controls directly; otherwise it names the page of
    // PageControl2 to bring up within `outer`.
    const struct {
        const char* outer;
        const char* inner;
    } pages[] = {{"TabSheet1", nullptr},     {"TabSheet4", "TabSheet6"}, {"TabSheet4", "TabSheet7"},
                 {"TabSheet4", "TabSheet8"}, {"TabSheet3", nullptr},     {"TabSheet2", nullptr}};
    for (const auto& page : pages) {
        Find<QTabWidget>("PageControl1")->setCurrentWidget(Find(page.outer));
        if (page.inner)
            Find<QTabWidget>("PageControl2")->setCurrentWidget(Find(page.inner));
        // This covers whatever is visible, Panel1 included, so it runs after both tab widgets have
        // been switched.
        ExpectControlsWithinTheirPages();
        ExpectReadable(page.inner ? page.inner : page.outer);
    }
    // Panel1 is outside the tab widgets and the same for all pages, so reading it once is enough.
    ExpectReadable("Panel1");
}

TEST_F(WindowLayoutTest, PagesComeInOrderWithTheirCaptions)
{
    struct Pages {
        const char* pageControl;
        std::vector<std::pair<const char*, const char*>> pages;
    };
    const Pages cases[] = {
        {"PageControl1",
         {{"TabSheet1", "通讯录管理"}, {"TabSheet4", "群会话管理"}, {"TabSheet3", "消息通知"}, {"TabSheet2", "考勤"}}},
        {"PageControl2", {{"TabSheet6", "创建"}, {"TabSheet7", "修改"}, {"TabSheet8", "获取"}}},
    };
    for (const Pages& c : cases) {
        SCOPED_TRACE(c.pageControl);
        auto* pageControl = Find<QTabWidget>(c.pageControl);
        ASSERT_NE(pageControl, nullptr);
        // Has to be an ASSERT: the loop indexes the expected pages by the tab widget's count and
        // would run past their end if it had more tabs.
        ASSERT_EQ(pageControl->count(), int(c.pages.size()));
        for (int i = 0; i < pageControl->count(); ++i) {
            EXPECT_EQ(pageControl->widget(i)->objectName(), QString::fromLatin1(c.pages[i].first));
            // The captions hold Chinese in UTF-8 and need fromUtf8(); the object names are plain
            // ASCII, for which fromLatin1() is enough.
            EXPECT_EQ(pageControl->tabText(i), QString::fromUtf8(c.pages[i].second));
        }
    }
    auto* inner = Find<QTabWidget>("PageControl2");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->tabPosition(), QTabWidget::West);
    EXPECT_EQ(inner->parentWidget(), Find("TabSheet4"));
}

// Checks the state the constructor leaves, so the window is never shown.
TEST_F(WindowLayoutTest, StartsEmptyOnTheFirstPages)
{
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("钉钉")));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(window.size(), QSize(696, 538));
    EXPECT_TRUE(window.AccessToken.isEmpty());

    EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget(), Find("TabSheet1"));
    EXPECT_EQ(Find<QTabWidget>("PageControl2")->currentWidget(), Find("TabSheet6"));

    for (const Control& control : Controls()) {
        SCOPED_TRACE(control.name);
        if (control.kind == Kind::Edit) {
            EXPECT_TRUE(Find<QLineEdit>(control.name)->text().isEmpty());
        } else if (control.kind == Kind::List) {
            auto* list = Find<QComboBox>(control.name);
            // -1 means that nothing is chosen, which differs from index 0: the first item of
            // ComboBox_showHistoryType, for instance, is itself an answer ("否").
            EXPECT_EQ(list->currentIndex(), -1);
            EXPECT_TRUE(list->currentText().isEmpty());
            EXPECT_FALSE(list->isEditable());
        }
    }
    EXPECT_EQ(Find<QLineEdit>("edit_AppSecret")->echoMode(), QLineEdit::Password);

    auto* log = Find<LogView>("mmLogs");
    EXPECT_TRUE(log->Text().isEmpty());
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// The window reads the clock once: the pickers start one calendar day apart to the millisecond.
TEST(WindowStart, PickersStartOneCalendarDayApartAtTheClocksTime)
{
    using namespace std::chrono_literals;
    Endpoint endpoint;
    // The clock must be set before the window is built, which is why this test makes its own
    // window instead of using the fixture's. The odd 250 ms reveal a start time cut to whole
    // seconds.
    endpoint.clock = [] { return std::chrono::system_clock::time_point(1'800'000'000'250ms); };
    NoDialogs dialogs;
    TForm1 window(endpoint, dialogs);
    auto* begin = window.findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker_Begin"));
    auto* end = window.findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker_End"));
    ASSERT_TRUE(begin && end);

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'250);
    EXPECT_EQ(end->dateTime(), now);
    // A calendar day, not 24 hours: across a change of daylight saving time addDays() keeps the
    // time of day, as the comparison of the two times below expects.
    EXPECT_EQ(begin->dateTime(), now.addDays(-1));
    EXPECT_EQ(begin->date().daysTo(end->date()), 1);
    EXPECT_EQ(begin->time(), end->time());
    for (QDateTimeEdit* picker : {begin, end}) {
        SCOPED_TRACE(picker->objectName().toStdString());
        EXPECT_EQ(picker->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(picker->calendarPopup());
        EXPECT_EQ(picker->text(), picker->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    // 1,800,000,000 s after the epoch is 2027-01-15 08:00:00 UTC. The picker shows local time, so
    // the test process has to run in a zone eight hours ahead of UTC.
    EXPECT_EQ(end->text(), QStringLiteral("2027-01-15 16:00:00"));
}

TEST_F(WindowLayoutTest, TypingAKeyDropsTheCachedToken)
{
    for (const char* name : {"edit_AppKey", "edit_AppSecret"}) {
        SCOPED_TRACE(name);
        // Held anew in each round, because typing into the first box has already dropped the token
        // by the time the second is tried.
        window.TokenHolder.Hold(QStringLiteral("token-of-the-old-keys"), {}, {}, std::nullopt);
        auto* edit = Find<QLineEdit>(name);
        // Sends key events one by one, as typing does, instead of setting the text from code.
        QTest::keyClicks(edit, QStringLiteral("k3y"));
        EXPECT_TRUE(window.AccessToken.isEmpty());
        EXPECT_EQ(edit->text(), QStringLiteral("k3y"));
    }
    auto* secret = Find<QLineEdit>("edit_AppSecret");
    // text() returns what was typed whatever the echo mode; displayText() is what appears on the
    // screen, and there the secret must be masked.
    EXPECT_FALSE(secret->displayText().contains(QStringLiteral("k3y")));
}

TEST_F(WindowLayoutTest, TabVisitsTheShownControlsInTheirOrder)
{
    ShowWindow();
    // Key presses go to QApplication::focusWidget(), which is null while no window of the
    // application is active.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QSet<QString> named = {QStringLiteral("mmLogs"), QStringLiteral("PageControl1"), QStringLiteral("PageControl2")};
    for (const Control& control : Controls())
        named.insert(QString::fromLatin1(control.name));
    // The widget that has the focus may be a part of a control (a tab bar, the text field of a picker).
    auto focusedControl = [&named]() -> QString {
        // Climbs from the focused widget to the nearest one with a known name. A control on a page
        // is thus reported as itself, and a tab bar as the tab widget it belongs to. Empty when
        // nothing known has the focus.
        for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
            if (named.contains(widget->objectName()))
                return widget->objectName();
        }
        return {};
    };

    struct Shown {
        const char* outer;
        const char* inner;
    };
    const Shown cases[] = {
        {"TabSheet1", nullptr},     {"TabSheet4", "TabSheet6"}, {"TabSheet4", "TabSheet7"},
        {"TabSheet4", "TabSheet8"}, {"TabSheet3", nullptr},     {"TabSheet2", nullptr},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(std::string(c.outer) + (c.inner ? std::string(" / ") + c.inner : std::string()));
        Find<QTabWidget>("PageControl1")->setCurrentWidget(Find(c.outer));
        // For TabSheet1 the whole round is mmLogs, edit_AppKey, edit_AppSecret, SavedKeysButton,
        // PageControl1, Button4, Button5, eddepartment_id and back to mmLogs. With an inner page,
        // PageControl2 comes between PageControl1 and that page's controls.
        QStringList expected =
            QStringList{QStringLiteral("mmLogs")} + TabChainOf("Panel1") + QStringList{QStringLiteral("PageControl1")};
        if (c.inner) {
            Find<QTabWidget>("PageControl2")->setCurrentWidget(Find(c.inner));
            expected += QStringList{QStringLiteral("PageControl2")} + TabChainOf(c.inner);
        } else {
            expected += TabChainOf(c.outer);
        }

        // A picker keeps the focus while Tab walks through its sections, so each control counts once however
        // many presses it takes.
        Find("mmLogs")->setFocus(Qt::OtherFocusReason);
        QStringList visited{focusedControl()};
        // Runs until the focus is back where it began. The size test lets the first press happen,
        // since at that point first and last are the same entry. The limit of 100 ends the loop if
        // Tab gets stuck or circles without reaching the log.
        for (int presses = 0; presses < 100 && (visited.size() == 1 || visited.last() != visited.first()); ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (focusedControl() != visited.last())
                visited.append(focusedControl());
        }
        EXPECT_EQ(visited, expected + QStringList{QStringLiteral("mmLogs")});
    }
}

// In a window too short and narrow for the form, Tab brings each control it reaches into view: the caret of a box,
// as much of any other control as the form's pane can show.
TEST_F(WindowLayoutTest, TabBringsEachControlIntoViewInAShortWindow)
{
    // Resized before it is shown, so the form has to scroll from the start.
    window.resize(400, 200);
    ShowWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* area = Find<QScrollArea>("FormScrollArea");
    ASSERT_NE(area, nullptr);
    // The scroll bar appears only once the layout has been worked through, which may be after the
    // window is exposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->isVisible(); }));
    QWidget* viewport = area->viewport();
    for (const char* page : {"TabSheet1", "TabSheet4", "TabSheet3", "TabSheet2"}) {
        SCOPED_TRACE(page);
        Find<QTabWidget>("PageControl1")->setCurrentWidget(Find(page));
        Find("mmLogs")->setFocus(Qt::OtherFocusReason);
        for (int presses = 0; presses < 60; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            if (focused == Find("mmLogs"))
                break;
            // The focus can also land outside the scrolled form, where there is nothing to bring
            // into view.
            if (!viewport->isAncestorOf(focused))
                continue;
            SCOPED_TRACE(focused->objectName().toStdString());
            if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused)) {
                // Where typing goes: the caret.
                const QRect caret = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                EXPECT_TRUE(viewport->rect().contains(caret.translated(focused->mapTo(viewport, QPoint()))));
                continue;
            }
            const QRect rect(focused->mapTo(viewport, QPoint()), focused->size());
            const QRect shown = rect.intersected(viewport->rect());
            // The smaller of the two sizes is the most that can show: a control 500 wide in a pane
            // 380 wide has to fill all 380, one 80 wide has to show whole.
            EXPECT_GE(shown.width(), std::min(rect.width(), viewport->width()));
            EXPECT_GE(shown.height(), std::min(rect.height(), viewport->height()));
        }
    }
}

// At the design size the log is 210 high. Above it the pages keep their height and the log takes every pixel more;
// below it the log gives way down to a few lines while the pages keep what their controls need; a window shorter
// still scrolls the form, and the log stays in view with its few lines.
TEST_F(WindowLayoutTest, TheLogTakesTheHeightBeyondTheFormAndAShortWindowScrollsTheForm)
{
    // TabSheet7 has the most controls of the pages in the table, so it is the hardest to fit into
    // a low window.
    Find<QTabWidget>("PageControl1")->setCurrentWidget(Find("TabSheet4"));
    Find<QTabWidget>("PageControl2")->setCurrentWidget(Find("TabSheet7"));
    ShowWindow();
    auto* area = Find<QScrollArea>("FormScrollArea");
    auto* splitter = Find<QSplitter>("Splitter");
    ASSERT_TRUE(area && splitter);
    QWidget* pages = Find("PageControl1");
    QWidget* log = Find("mmLogs");
    // What the window's 538 leave for the pages after the panel (41), the handle and the log
    // (210).
    const int designedPages = 538 - 41 - splitter->handleWidth() - 210;
    const int fewLines = 3 * log->fontMetrics().lineSpacing();
    // Goes back to the design size at the end, which shows that the shrunken layouts leave nothing
    // behind.
    const QSize sizes[] = {{696, 538}, {900, 1000}, {760, 700}, {696, 470},
                           {560, 300}, {400, 300},  {400, 200}, {696, 538}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window.resize(size);
        QWidget* content = area->widget();
        // Resizing takes effect over several passes of the event loop, so all parts must agree
        // before anything is measured. The content never gets narrower than 696: at 400 wide it
        // keeps that width and scrolls sideways.
        const bool settled = QTest::qWaitFor([&] {
            return (size.height() < 538 || !area->verticalScrollBar()->isVisible()) &&
                   splitter->geometry() == window.rect() &&
                   content->width() == std::max(area->viewport()->width(), 696) &&
                   area->height() + splitter->handleWidth() + log->height() == size.height();
        });
        ASSERT_TRUE(settled) << content->width() << "x" << content->height();
        EXPECT_EQ(Find("Panel1")->geometry(), QRect(0, 0, content->width(), 41));
        EXPECT_EQ(log->geometry(), QRect(0, size.height() - log->height(), size.width(), log->height()));
        EXPECT_GE(log->height(), fewLines);
        if (size.height() >= 538) {
            EXPECT_FALSE(area->verticalScrollBar()->isVisible());
            EXPECT_EQ(pages->height(), designedPages);
            // The handle's width cancels out, leaving the window's height less 328: 210 at 538,
            // 372 at 700 and 672 at 1000.
            EXPECT_EQ(log->height(), size.height() - 41 - splitter->handleWidth() - designedPages);
        } else {
            EXPECT_LE(log->height(), 210);
            // The form scrolls only once the log is down to its few lines.
            if (area->verticalScrollBar()->isVisible()) {
                EXPECT_EQ(log->height(), log->minimumHeight());
            }
        }
        EXPECT_EQ(Find("PageControl2")->geometry(), Find("TabSheet4")->rect());
        ExpectControlsWithinTheirPages();
    }
    // What does not fit can be reached: the scroll range covers the whole form.
    window.resize(400, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->isVisible(); }));
    // The scroll bar's maximum is how far the content can move, so adding the viewport gives the
    // extent that can be reached. With a viewport 380 wide, the horizontal maximum must be at
    // least 316 to reach 696.
    EXPECT_GE(area->viewport()->height() + area->verticalScrollBar()->maximum(), area->widget()->minimumHeight());
    EXPECT_GE(area->viewport()->width() + area->horizontalScrollBar()->maximum(), 696);
}

// At the design size the handle moves either way: up until the pages hold just their controls, down until the log
// shows just a few lines. The log then takes up a resize, the pages keeping the height the user gave them.
TEST_F(WindowLayoutTest, TheHandleMovesEitherWayAtTheDesignSize)
{
    Find<QTabWidget>("PageControl1")->setCurrentWidget(Find("TabSheet4"));
    Find<QTabWidget>("PageControl2")->setCurrentWidget(Find("TabSheet7"));
    ShowWindow();
    auto* splitter = Find<QSplitter>("Splitter");
    QWidget* log = Find("mmLogs");
    ASSERT_TRUE(splitter && log);
    ASSERT_EQ(log->height(), 210);
    // Handle 1 lies between the first and second widgets; QSplitter keeps handle 0, before the
    // first widget, hidden.
    QSplitterHandle* handle = splitter->handle(1);
    // A negative distance moves the handle up, which makes the log taller and the pages lower.
    const auto drag = [&](int by) {
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(handle, grip + QPoint(0, by));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, by));
    };

    drag(-20);
    EXPECT_EQ(log->height(), 230);
    drag(40);
    EXPECT_EQ(log->height(), 190);
    // Far more than there is room for, so the handle stops at its limit. The test needs no exact
    // limit, only that the log grew past 230 and that the pages still hold their controls.
    drag(-1000);
    EXPECT_GT(log->height(), 230);
    ExpectControlsWithinTheirPages();
    drag(1000);
    EXPECT_LT(log->height(), 100);
    EXPECT_GE(log->height(), 3 * log->fontMetrics().lineSpacing());

    // Lifts the handle off its lowest stop, so that the pages have a height of the user's choosing
    // and not one forced by a limit.
    drag(-60);
    const int pagesHeight = Find("PageControl1")->height();
    // No size is lower than the one the handle was set at, so the log can take up each change
    // alone. The last one returns to the design size.
    for (const QSize& size : {QSize(1000, 800), QSize(760, 660), QSize(696, 538)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window.resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return splitter->height() == size.height(); }));
        EXPECT_EQ(Find("PageControl1")->height(), pagesHeight);
        EXPECT_EQ(log->height(), size.height() - 41 - pagesHeight - splitter->handleWidth());
    }
}

// fontconfig's default for Han characters is the Japanese face under C.UTF-8; captions and log must come out in a
// Simplified Chinese one.
TEST_F(WindowLayoutTest, ChineseTextIsDrawnInASimplifiedChineseFace)
{
    const QStringList simplifiedChinese = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                           QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑")};
    const QStringList installed = QFontDatabase::families();
    // Without any of these faces the result would say something about the machine and not about
    // the window, so the test is skipped.
    if (std::none_of(simplifiedChinese.begin(), simplifiedChinese.end(),
                     [&](const QString& family) { return installed.contains(family); }))
        GTEST_SKIP() << "no Simplified Chinese face installed";

    for (const char* name : {"Label9", "Button7", "mmLogs"}) {
        SCOPED_TRACE(name);
        QTextLayout layout(QStringLiteral("群会话管理"), Find(name)->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // The font a widget asks for need not be the one that draws: Qt may take characters from a
        // fallback face. The glyph runs name the faces really used, and since a text can be split
        // among several, each run is checked.
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun& run : runs) {
            const QString family = run.rawFont().familyName();
            EXPECT_TRUE(simplifiedChinese.contains(family)) << family.toStdString();
        }
    }
}

}  // namespace
