// The window as the user first sees it: every control in its place, empty, in tab order, and the regions that
// follow a resize. Operations are not run here.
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
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

// Readable failure messages; internal linkage, so other test sources may print Qt types their own way.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// Has to stand at global scope, the namespace of QRect, because gtest finds it by
// argument-dependent lookup, which would not look into the unnamed namespace below. The first row
// of the table prints as 17,13 37x13.
static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

// Label and RedLabel are the same widget class and differ in the text colour expected. The other
// kinds each stand for one Qt class, checked by a cast in the first test.
enum class Kind { Label, RedLabel, Edit, Button, List, Picker };

// One row of the expected window. The geometry is relative to the parent, as QWidget::geometry()
// gives it; for a label it is the least size, for the other kinds the exact one.
struct Control {
    const char* name;
    Kind kind;
    const char* parent;
    QRect geometry;
    // A single caption for labels and buttons, the items from top to bottom for lists, and empty
    // for edits and pickers, whose rows are not checked for text.
    QStringList captionOrItems;
    // Independent of the order of the rows: Edit_name is the first box listed for TabSheet6 but
    // has number 3. Numbers must not repeat within a parent, since TabChainOf sorts by them alone.
    int tabOrder;  // within its parent; -1 for labels, which take no focus
};

const std::vector<Control>& Controls()
{
    // Built on the first call and kept until the program ends, so the pointers TabChainOf takes
    // into it stay valid.
    static const std::vector<Control> controls = {
        {"Label5", Kind::Label, "Panel1", {17, 13, 37, 13}, {"AppKey"}, -1},
        {"edit_AppKey", Kind::Edit, "Panel1", {60, 10, 125, 21}, {}, 0},
        {"Label6", Kind::Label, "Panel1", {212, 13, 50, 13}, {"AppSecret"}, -1},
        {"edit_AppSecret", Kind::Edit, "Panel1", {268, 10, 405, 21}, {}, 1},

        {"Button4", Kind::Button, "TabSheet1", {28, 20, 114, 25}, {"获取部门列表"}, 0},
        {"Button5", Kind::Button, "TabSheet1", {556, 20, 113, 25}, {"获取部门用户"}, 1},
        {"Label3", Kind::Label, "TabSheet1", {299, 25, 70, 13}, {"department_id"}, -1},
        {"eddepartment_id", Kind::Edit, "TabSheet1", {380, 22, 153, 21}, {}, 2},

        {"Label11", Kind::RedLabel, "TabSheet6", {13, 14, 70, 13}, {"name(群名称)"}, -1},
        {"Edit_name", Kind::Edit, "TabSheet6", {89, 11, 136, 21}, {}, 3},
        {"Label10", Kind::RedLabel, "TabSheet6", {245, 14, 93, 13}, {"owner(群主userId)"}, -1},
        {"Edit_owner", Kind::Edit, "TabSheet6", {344, 11, 271, 21}, {}, 2},
        {"Label8", Kind::RedLabel, "TabSheet6", {13, 41, 110, 13}, {"useridlist(群成员列表)"}, -1},
        {"Edit_useridlist", Kind::Edit, "TabSheet6", {129, 38, 486, 21}, {}, 1},
        {"Label9",
         Kind::Label,
         "TabSheet6",
         {13, 68, 313, 13},
         {"showHistoryType(新成员入群是否可查看最近100条聊天记录)"},
         -1},
        {"ComboBox_showHistoryType", Kind::List, "TabSheet6", {332, 65, 77, 21}, {"否", "是"}, 4},
        {"Label16", Kind::Label, "TabSheet6", {427, 68, 108, 13}, {"searchable(群可搜索)"}, -1},
        {"ComboBox_searchable", Kind::List, "TabSheet6", {541, 65, 74, 21}, {"不可搜索", "可搜索"}, 5},
        {"Label17", Kind::Label, "TabSheet6", {13, 95, 126, 13}, {"validationType(入群验证)"}, -1},
        {"ComboBox_validationType", Kind::List, "TabSheet6", {144, 92, 90, 21}, {"不入群验证", "入群验证"}, 6},
        {"Label18", Kind::Label, "TabSheet6", {248, 95, 146, 13}, {"mentionAllAuthority(@all权限)"}, -1},
        {"ComboBox_mentionAllAuthority", Kind::List, "TabSheet6", {402, 92, 114, 21}, {"所有人", "仅群主"}, 7},
        {"Label19", Kind::Label, "TabSheet6", {14, 121, 125, 13}, {"chatBannedType(群禁言)"}, -1},
        {"ComboBox_chatBannedType", Kind::List, "TabSheet6", {144, 119, 90, 21}, {"不禁言", "全员禁言"}, 8},
        {"Label20", Kind::Label, "TabSheet6", {248, 122, 142, 13}, {"managementType(管理类型)"}, -1},
        {"ComboBox_managementType", Kind::List, "TabSheet6", {402, 119, 114, 21}, {"所有人可管理", "仅群主可管理"}, 9},
        {"Button3", Kind::Button, "TabSheet6", {541, 106, 74, 25}, {"创建会话"}, 0},

        {"Label30", Kind::RedLabel, "TabSheet7", {13, 10, 81, 13}, {"chatid(群会话id)"}, -1},
        {"Edit_chatid2", Kind::Edit, "TabSheet7", {102, 5, 513, 21}, {}, 10},
        {"Label23", Kind::Label, "TabSheet7", {13, 35, 70, 13}, {"name(群名称)"}, -1},
        {"Edit_name2", Kind::Edit, "TabSheet7", {89, 32, 136, 21}, {}, 3},
        {"Label22", Kind::Label, "TabSheet7", {245, 35, 93, 13}, {"owner(群主userId)"}, -1},
        {"Edit_owner2", Kind::Edit, "TabSheet7", {344, 32, 271, 21}, {}, 2},
        {"Label21", Kind::Label, "TabSheet7", {13, 62, 146, 13}, {"add_useridlist(添加成员列表)"}, -1},
        {"Edit_add_useridlist2", Kind::Edit, "TabSheet7", {165, 59, 450, 21}, {}, 1},
        {"Label31", Kind::Label, "TabSheet7", {13, 92, 142, 13}, {"del_useridlist(删除成员列表)"}, -1},
        {"Edit_del_useridlist2", Kind::Edit, "TabSheet7", {165, 86, 450, 21}, {}, 11},
        {"Label32", Kind::Label, "TabSheet7", {13, 118, 99, 13}, {"icon(群头像mediaid)"}, -1},
        {"Edit_icon2", Kind::Edit, "TabSheet7", {120, 112, 473, 21}, {}, 12},
        {"Button11", Kind::Button, "TabSheet7", {591, 112, 24, 25}, {"..."}, 13},
        {"Label24",
         Kind::Label,
         "TabSheet7",
         {13, 143, 313, 13},
         {"showHistoryType(新成员入群是否可查看最近100条聊天记录)"},
         -1},
        {"ComboBox_showHistoryType2", Kind::List, "TabSheet7", {332, 140, 77, 21}, {"否", "是"}, 4},
        {"Label25", Kind::Label, "TabSheet7", {427, 143, 108, 13}, {"searchable(群可搜索)"}, -1},
        {"ComboBox_searchable2", Kind::List, "TabSheet7", {541, 140, 74, 21}, {"不可搜索", "可搜索"}, 5},
        {"Label26", Kind::Label, "TabSheet7", {13, 170, 126, 13}, {"validationType(入群验证)"}, -1},
        {"ComboBox_validationType2", Kind::List, "TabSheet7", {144, 167, 90, 21}, {"不入群验证", "入群验证"}, 6},
        {"Label27", Kind::Label, "TabSheet7", {248, 170, 146, 13}, {"mentionAllAuthority(@all权限)"}, -1},
        {"ComboBox_mentionAllAuthority2", Kind::List, "TabSheet7", {402, 167, 114, 21}, {"所有人", "仅群主"}, 7},
        {"Label28", Kind::Label, "TabSheet7", {14, 196, 125, 13}, {"chatBannedType(群禁言)"}, -1},
        {"ComboBox_chatBannedType2", Kind::List, "TabSheet7", {144, 194, 90, 21}, {"不禁言", "全员禁言"}, 8},
        {"Label29", Kind::Label, "TabSheet7", {248, 197, 142, 13}, {"managementType(管理类型)"}, -1},
        {"ComboBox_managementType2", Kind::List, "TabSheet7", {402, 194, 114, 21}, {"所有人可管理", "仅群主可管理"}, 9},
        {"Button10", Kind::Button, "TabSheet7", {541, 181, 74, 25}, {"修改会话"}, 0},

        {"Label33", Kind::RedLabel, "TabSheet8", {15, 15, 81, 13}, {"chatid(群会话id)"}, -1},
        {"Edit_chatid3", Kind::Edit, "TabSheet8", {104, 10, 433, 21}, {}, 0},
        {"Button12", Kind::Button, "TabSheet8", {549, 10, 74, 25}, {"获取会话"}, 1},

        {"Label12", Kind::Label, "TabSheet3", {13, 15, 29, 13}, {"chatid"}, -1},
        {"edchatid", Kind::Edit, "TabSheet3", {56, 12, 225, 21}, {}, 0},
        {"Label13", Kind::Label, "TabSheet3", {307, 15, 19, 13}, {"msg"}, -1},
        {"edmsg", Kind::Edit, "TabSheet3", {332, 12, 160, 21}, {}, 1},
        {"Button7", Kind::Button, "TabSheet3", {519, 10, 114, 25}, {"发送群消息(文本)"}, 2},
        {"Label15", Kind::Label, "TabSheet3", {13, 53, 29, 13}, {"chatid"}, -1},
        {"edchatid2", Kind::Edit, "TabSheet3", {56, 50, 225, 21}, {}, 5},
        {"Label14", Kind::Label, "TabSheet3", {284, 53, 42, 13}, {"media_id"}, -1},
        {"edmedia_id", Kind::Edit, "TabSheet3", {332, 50, 141, 21}, {}, 4},
        {"Button9", Kind::Button, "TabSheet3", {469, 47, 23, 25}, {"..."}, 6},
        {"Button8", Kind::Button, "TabSheet3", {519, 48, 114, 25}, {"发送群消息(图片)"}, 3},

        {"Label2", Kind::Label, "TabSheet2", {13, 15, 48, 13}, {"开始时间"}, -1},
        {"DateTimePicker_Begin", Kind::Picker, "TabSheet2", {93, 12, 143, 21}, {}, 2},
        {"Label7", Kind::Label, "TabSheet2", {287, 15, 48, 13}, {"结束时间"}, -1},
        {"DateTimePicker_End", Kind::Picker, "TabSheet2", {359, 12, 140, 21}, {}, 3},
        {"Label4", Kind::Label, "TabSheet2", {13, 46, 31, 13}, {"userId"}, -1},
        {"edUserID", Kind::Edit, "TabSheet2", {56, 43, 180, 21}, {}, 4},
        {"Button6", Kind::Button, "TabSheet2", {287, 39, 97, 25}, {"获取打卡详情"}, 0},
        {"Button2", Kind::Button, "TabSheet2", {396, 39, 103, 25}, {"获取打卡结果"}, 1},
    };
    return controls;
}

// The names a page's controls take the focus in, by their tab order.
QStringList TabChainOf(const char* parent)
{
    std::vector<const Control*> focusable;
    for (const Control& control : Controls()) {
        // qstrcmp compares the characters. Comparing the pointers would not do, as equal string
        // literals need not share an address.
        if (control.tabOrder >= 0 && qstrcmp(control.parent, parent) == 0)
            focusable.push_back(&control);
    }
    // std::sort does not keep the order of equal elements, so the result is fixed only while the
    // numbers differ. TabSheet3 gives edchatid, edmsg, Button7, Button8, edmedia_id, edchatid2,
    // Button9, which is not the order of its rows.
    std::sort(focusable.begin(), focusable.end(),
              [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
    QStringList names;
    for (const Control* control : focusable)
        names.append(QString::fromLatin1(control->name));
    return names;
}

bool IsLabel(const Control& control) { return control.kind == Kind::Label || control.kind == Kind::RedLabel; }

// A label may be larger than its box in the form where the face in use draws its caption wider or taller than
// Tahoma does: it grows to the right and evenly up and down, never clips its caption and never runs under the
// control it names.
void ExpectInPlace(QWidget* widget, const Control& control)
{
    SCOPED_TRACE(control.name);
    const QRect actual = widget->geometry();
    // Boxes, buttons, lists and pickers have to match to the pixel; the allowance for a different
    // font is for labels.
    if (!IsLabel(control)) {
        EXPECT_EQ(actual, control.geometry);
        return;
    }
    const QRect& form = control.geometry;
    EXPECT_EQ(actual.left(), form.left());
    EXPECT_GE(actual.width(), form.width());
    EXPECT_GE(actual.height(), form.height());
    // The sum of top and bottom is twice the middle, which keeps the check in whole numbers. The
    // tolerance of 1 covers growth by an odd number of pixels: a label at 13 to 25 has the sum 38,
    // and one pixel more gives 12 to 25 (37) or 13 to 26 (39).
    EXPECT_LE(std::abs((actual.top() + actual.bottom()) - (form.top() + form.bottom())), 1) << "moved off its row";

    auto* label = qobject_cast<QLabel*>(widget);
    ASSERT_NE(label, nullptr);
    // The caption is laid out apart from the widget, on one line with no width set, so the result
    // is what the text needs and not what the label was given.
    QTextLayout caption(label->text(), label->font());
    caption.beginLayout();
    const QTextLine line = caption.createLine();
    caption.endLayout();
    // Text widths are fractional while widgets have whole pixels, so the need is rounded up;
    // otherwise part of a pixel could be cut off unnoticed.
    EXPECT_GE(actual.width(), std::ceil(line.naturalTextWidth())) << "caption clipped";
    EXPECT_GE(actual.height(), std::ceil(line.height())) << "caption clipped";

    // Each label in the table must have a buddy. The overlap check below depends on it.
    ASSERT_NE(label->buddy(), nullptr);
    const QRect named = label->buddy()->geometry();
    // The overlap matters only where the two share some height and the control begins further
    // right than the label. Both rectangles are relative to their parents, so the comparison means
    // something only while label and buddy lie on the same page.
    if (named.top() < actual.bottom() && actual.top() < named.bottom() && named.left() > form.left()) {
        EXPECT_LE(actual.right(), named.left()) << "runs under " << label->buddy()->objectName().toStdString();
    }
}

// A widget without an accessible interface gives an empty string, which the caller reports as a
// missing name instead of crashing on a null pointer.
QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Holds a window with a default Endpoint, which is enough because these tests start no request.
// The window is built but not shown; tests that depend on layout, focus or mouse input call
// ShowWindow first, while those that read only the initial state do without.
class WindowLayoutTest : public ::testing::Test {
protected:
    // Looks a widget up by object name and type, so a widget of another class counts as missing.
    // The failure is recorded and null returned, because gtest's ASSERT macros can only be used in
    // functions that return void.
    template <typename T = QWidget>
    T* Find(const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A failed assertion in here leaves this function but not the test that called it.
    void ShowWindow()
    {
        window.show();
        // show() returns before the window is on the screen. Waiting until it is exposed gives the
        // layout its final sizes before they are measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Where each control stands, whatever the window's size.
    void ExpectControlsInPlace()
    {
        // The table's positions are relative to the parent, so scrolling the form or resizing the
        // window must not change them.
        for (const Control& control : Controls()) {
            QWidget* widget = Find(control.name);
            ASSERT_NE(widget, nullptr);
            ExpectInPlace(widget, control);
        }
    }

    // Every control of the pages shown lies wholly inside its page and every container around it up to the
    // window's content: the pages have the room their controls need.
    void ExpectControlsWithinTheirPages()
    {
        // The climb stops at this widget on purpose: it may be larger than the viewport that
        // scrolls it, so being outside the visible part is no error.
        QWidget* content = Find<QScrollArea>("FormScrollArea")->widget();
        for (const Control& control : Controls()) {
            QWidget* widget = Find(control.name);
            ASSERT_NE(widget, nullptr);
            // Controls on pages that are not in front are skipped, since hidden pages need not
            // have been laid out for the current size. A control that is merely scrolled out of
            // view still counts as visible and is checked.
            if (!widget->isVisible())
                continue;
            // Each level is checked, not just the direct parent: a page can be large enough for
            // its control and still be cut off by a tab widget further out.
            for (QWidget* around = widget->parentWidget(); around && around != content;
                 around = around->parentWidget()) {
                // mapTo moves the control's corner into the coordinates of the container being
                // looked at, where that container's own rect starts at 0,0.
                EXPECT_TRUE(around->rect().contains(QRect(widget->mapTo(around, QPoint()), widget->size())))
                    << control.name << " cut off by " << around->objectName().toStdString() << ", " << around->height()
                    << " high";
            }
        }
    }

    // Declared before the window, which receives it in its constructor: members are built in this
    // order and destroyed in reverse, so it outlives the window.
    NoDialogs dialogs;
    TForm1 window{Endpoint{}, dialogs};
};

// Checks in both directions: each row against the widget it names, then each widget on the panel
// and the pages against the table. A control added to the window without a row fails the second
// part.
TEST_F(WindowLayoutTest, EveryControlHasItsKindPlaceCaptionAndAccessibleName)
{
    ShowWindow();
    // Kept per page because the same control can rightly occur on several: TabSheet6 and TabSheet7
    // both have a list labelled searchable.
    QMap<QString, QStringList> accessibleNamesByPage;
    for (const Control& control : Controls()) {
        SCOPED_TRACE(control.name);
        QWidget* widget = Find(control.name);
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(control.parent));
        ExpectInPlace(widget, control);

        switch (control.kind) {
        case Kind::Label:
        case Kind::RedLabel: {
            auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(QStringList{label->text()}, control.captionOrItems);
            // The colour is read through the label's own foreground role, so it is the one used
            // for drawing even if that role has been changed.
            const bool red = label->palette().color(label->foregroundRole()) == QColor(Qt::red);
            // Works both ways: a plain label that turns red fails just like a red one that loses
            // its colour.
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
            // Comparing the whole list checks the number and the order of the items together. The
            // order matters because the index chosen is what tests such as CreateChat see in the
            // request.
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

        // A name has to be more than the visible caption where captions repeat: on TabSheet3 two
        // boxes stand beside a label "chatid", and their accessible names must still differ.
        if (control.tabOrder >= 0) {
            const QString name = AccessibleName(widget);
            EXPECT_FALSE(name.isEmpty());
            QStringList& names = accessibleNamesByPage[QString::fromLatin1(control.parent)];
            EXPECT_FALSE(names.contains(name)) << "accessible name shared on one page: " << name.toStdString();
            names.append(name);
        }
    }

    // Nothing on the panel or the pages that the table does not know of.
    QSet<QString> known;
    for (const Control& control : Controls())
        known.insert(QString::fromLatin1(control.name));
    // TabSheet4 is left out because it holds the inner PageControl2 and no control from the table.
    for (const char* container :
         {"Panel1", "TabSheet1", "TabSheet6", "TabSheet7", "TabSheet8", "TabSheet3", "TabSheet2"}) {
        // Direct children only: lists and pickers have inner widgets of their own, which the table
        // does not name. A child without an object name is reported too, as the empty name is not
        // in the set.
        for (QWidget* child : Find(container)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(known.contains(child->objectName()))
                << container << " holds " << child->objectName().toStdString();
        }
    }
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
        // Ends the test on a different count, because the loop indexes c.pages by the tab number.
        ASSERT_EQ(pageControl->count(), int(c.pages.size()));
        for (int i = 0; i < pageControl->count(); ++i) {
            EXPECT_EQ(pageControl->widget(i)->objectName(), QString::fromLatin1(c.pages[i].first));
            EXPECT_EQ(pageControl->tabText(i), QString::fromUtf8(c.pages[i].second));
        }
    }
    auto* inner = Find<QTabWidget>("PageControl2");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->tabPosition(), QTabWidget::West);
    // Compares the widgets themselves, so the inner tabs must be a direct child of TabSheet4.
    EXPECT_EQ(inner->parentWidget(), Find("TabSheet4"));
}

// Never shows the window, so what it reads is the state the constructor leaves.
TEST_F(WindowLayoutTest, StartsEmptyOnTheFirstPages)
{
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("钉钉")));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // The design size, which the resize tests below use as their starting point.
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
            // -1 is Qt's "nothing chosen" and differs from item 0. That lets a request leave out a
            // field the user did not touch and still send a chosen 0.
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

TEST_F(WindowLayoutTest, PickersStartOneCalendarDayApartAtTheSameClockTime)
{
    // Read after the fixture has built the window, so the end picker's time cannot lie ahead of it
    // while the clock runs normally.
    const QDateTime now = QDateTime::currentDateTime();
    auto* begin = Find<QDateTimeEdit>("DateTimePicker_Begin");
    auto* end = Find<QDateTimeEdit>("DateTimePicker_End");
    ASSERT_TRUE(begin && end);

    // The clock is read once per picker, so the second reading may be a little later.
    const qint64 drift = begin->dateTime().addDays(1).msecsTo(end->dateTime());
    // Not negative, so the begin picker must not be set from a later reading than the end picker.
    // addDays(1) keeps the clock time, so the check also holds over a daylight saving change,
    // where a day is not 24 hours long.
    EXPECT_GE(drift, 0);
    EXPECT_LE(drift, 2000);
    const qint64 age = end->dateTime().msecsTo(now);
    EXPECT_GE(age, 0);
    EXPECT_LE(age, 10000);

    for (QDateTimeEdit* picker : {begin, end}) {
        SCOPED_TRACE(picker->objectName().toStdString());
        EXPECT_EQ(picker->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(picker->calendarPopup());
        // The text is compared with the picker's own value, so the time of the run does not
        // matter.
        EXPECT_EQ(picker->text(), picker->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
}

// Gives the window a token, types into one of the key boxes and expects the token to be gone.
TEST_F(WindowLayoutTest, TypingAKeyDropsTheCachedToken)
{
    for (const char* name : {"edit_AppKey", "edit_AppSecret"}) {
        SCOPED_TRACE(name);
        // Held anew for each box; otherwise the second round would pass simply because the first
        // had already emptied the token.
        window.TokenHolder.Hold(QStringLiteral("token-of-the-old-keys"), {}, {}, std::nullopt);
        auto* edit = Find<QLineEdit>(name);
        // Sends key events to the box, the way a user changes it, instead of calling setText.
        QTest::keyClicks(edit, QStringLiteral("k3y"));
        EXPECT_TRUE(window.AccessToken.isEmpty());
        EXPECT_EQ(edit->text(), QStringLiteral("k3y"));
    }
    auto* secret = Find<QLineEdit>("edit_AppSecret");
    // The box holds "k3y" by now, as checked in the loop, but must show it masked.
    EXPECT_FALSE(secret->displayText().contains(QStringLiteral("k3y")));
}

TEST_F(WindowLayoutTest, TabVisitsTheShownControlsInTheirOrder)
{
    ShowWindow();
    // Qt gives the focus only to a widget in the active window, so the walk below cannot begin
    // before activation is confirmed.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QSet<QString> named = {QStringLiteral("mmLogs"), QStringLiteral("PageControl1"), QStringLiteral("PageControl2")};
    for (const Control& control : Controls())
        named.insert(QString::fromLatin1(control.name));
    // The widget that has the focus may be a part of a control (a tab bar, the text field of a picker).
    auto focusedControl = [&named]() -> QString {
        // Climbs from the focused widget to the nearest one with a known name, so the inner text
        // field of DateTimePicker_Begin is reported as the picker. An empty string means the focus
        // is on nothing known; it lands in `visited` and fails the comparison.
        for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
            if (named.contains(widget->objectName()))
                return widget->objectName();
        }
        return {};
    };

    // An outer page and, where that page holds PageControl2, the inner page to bring to the front;
    // null where there is none.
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
        // The walk begins at the log and continues with the key boxes and the outer tabs,
        // whichever page is shown.
        QStringList expected =
            QStringList{QStringLiteral("mmLogs")} + TabChainOf("Panel1") + QStringList{QStringLiteral("PageControl1")};
        // The inner tabs are a stop of their own before the page's controls. For TabSheet8 the
        // whole round is mmLogs, edit_AppKey, edit_AppSecret, PageControl1, PageControl2,
        // Edit_chatid3, Button12, mmLogs.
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
        // Ends when the focus is back where it started. At first that one entry is both first and
        // last, so the size test is needed to begin at all. The limit of 100 presses turns a chain
        // that never returns into a failed comparison instead of an endless loop.
        for (int presses = 0; presses < 100 && (visited.size() == 1 || visited.last() != visited.first()); ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (focusedControl() != visited.last())
                visited.append(focusedControl());
        }
        // The second mmLogs shows that the round closes and that no control was left out or
        // visited in between.
        EXPECT_EQ(visited, expected + QStringList{QStringLiteral("mmLogs")});
    }
}

// At the design size the log is 210 high. Above it the pages keep their height and the log takes every pixel more;
// below it the log gives way down to a few lines while the pages keep what their controls need; a window shorter
// still scrolls the form, and the log stays in view with its few lines.
TEST_F(WindowLayoutTest, TheLogTakesTheHeightBeyondTheFormAndAShortWindowScrollsTheForm)
{
    // TabSheet7 has the lowest controls of the table, with lists that reach down to 215, so it is
    // the page that first runs short of height.
    Find<QTabWidget>("PageControl1")->setCurrentWidget(Find("TabSheet4"));
    Find<QTabWidget>("PageControl2")->setCurrentWidget(Find("TabSheet7"));
    ShowWindow();
    auto* area = Find<QScrollArea>("FormScrollArea");
    auto* splitter = Find<QSplitter>("Splitter");
    ASSERT_TRUE(area && splitter);
    QWidget* pages = Find("PageControl1");
    QWidget* log = Find("mmLogs");
    // 41 is the height of Panel1 and 210 that of the log, so the pages get 287 less the width of
    // the handle, which depends on the style.
    const int designedPages = 538 - 41 - splitter->handleWidth() - 210;
    const int fewLines = 3 * log->fontMetrics().lineSpacing();
    // Goes above and below the design size in both directions and then back to it, so a height
    // that does not return after shrinking is noticed.
    const QSize sizes[] = {{696, 538}, {900, 1000}, {760, 700}, {696, 470},
                           {560, 300}, {400, 300},  {400, 200}, {696, 538}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window.resize(size);
        QWidget* content = area->widget();
        // A resize reaches the layout, the scroll bars and the splitter in several steps, so the
        // test waits until the sizes agree before measuring. In a window 400 wide the content must
        // stay 696 wide, while at 900 it follows the viewport.
        const bool settled = QTest::qWaitFor([&] {
            return (size.height() < 538 || !area->verticalScrollBar()->isVisible()) &&
                   splitter->geometry() == window.rect() &&
                   content->width() == std::max(area->viewport()->width(), 696) &&
                   area->height() + splitter->handleWidth() + log->height() == size.height();
        });
        ASSERT_TRUE(settled) << content->width() << "x" << content->height();
        EXPECT_EQ(Find("Panel1")->geometry(), QRect(0, 0, content->width(), 41));
        // Measured against the window, not the form: the log keeps the full window width at the
        // bottom edge while the form above it scrolls.
        EXPECT_EQ(log->geometry(), QRect(0, size.height() - log->height(), size.width(), log->height()));
        EXPECT_GE(log->height(), fewLines);
        if (size.height() >= 538) {
            EXPECT_FALSE(area->verticalScrollBar()->isVisible());
            EXPECT_EQ(pages->height(), designedPages);
            // The handle's width cancels out, which leaves the window's height less 328: 210 at
            // 538, 372 at 700 and 672 at 1000.
            EXPECT_EQ(log->height(), size.height() - 41 - splitter->handleWidth() - designedPages);
        } else {
            EXPECT_LE(log->height(), 210);
            // The form scrolls only once the log is down to its few lines.
            if (area->verticalScrollBar()->isVisible()) {
                // The form may begin to scroll only when the log has nothing left to give, so a
                // visible bar with a taller log is a failure.
                EXPECT_EQ(log->height(), log->minimumHeight());
            }
        }
        // The inner tabs must fill their page at each size, as they have no room of their own in
        // the table.
        EXPECT_EQ(Find("PageControl2")->geometry(), Find("TabSheet4")->rect());
        ExpectControlsWithinTheirPages();
        ExpectControlsInPlace();
    }
    // What does not fit can be reached: the scroll range covers the whole form.
    window.resize(400, 200);
    // The bar appears some time after the resize, and its maximum is of use only once the layout
    // has caught up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->isVisible(); }));
    // The viewport's height plus the furthest scroll position is the lowest point that can be
    // brought into view. It has to reach the least height of the content, and likewise 696 across.
    EXPECT_GE(area->viewport()->height() + area->verticalScrollBar()->maximum(), area->widget()->minimumHeight());
    EXPECT_GE(area->viewport()->width() + area->horizontalScrollBar()->maximum(), 696);
}

// At the design size the handle moves either way: up until the pages hold just their controls, down until the log
// shows just a few lines. The log then takes up a resize, the pages keeping the height the user gave them.
TEST_F(WindowLayoutTest, TheHandleMovesEitherWayAtTheDesignSize)
{
    // The page that needs the most height is in front, so the upward limit of the handle is tested
    // where it is tightest.
    Find<QTabWidget>("PageControl1")->setCurrentWidget(Find("TabSheet4"));
    Find<QTabWidget>("PageControl2")->setCurrentWidget(Find("TabSheet7"));
    ShowWindow();
    auto* splitter = Find<QSplitter>("Splitter");
    QWidget* log = Find("mmLogs");
    ASSERT_TRUE(splitter && log);
    // The drags below are checked against fixed heights, so a different start would make each of
    // them fail.
    ASSERT_EQ(log->height(), 210);
    // Qt counts a hidden handle 0 before the first widget; number 1 is the one between the form
    // and the log.
    QSplitterHandle* handle = splitter->handle(1);
    // Moves the handle by this many pixels, negative upwards, which makes the log taller. The grip
    // is taken from the handle itself, so successive drags add up.
    const auto drag = [&](int by) {
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(handle, grip + QPoint(0, by));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, by));
    };

    drag(-20);
    EXPECT_EQ(log->height(), 230);
    // Downwards from 230 by 40, past the starting point, which shows that the log can also become
    // smaller than its 210.
    drag(40);
    EXPECT_EQ(log->height(), 190);
    // Far more than the window has. The handle must stop where the pages reach their least height,
    // and the controls must still fit there.
    drag(-1000);
    EXPECT_GT(log->height(), 230);
    ExpectControlsWithinTheirPages();
    // The same overshoot the other way: the log must stop at a few lines instead of collapsing to
    // nothing.
    drag(1000);
    EXPECT_LT(log->height(), 100);
    EXPECT_GE(log->height(), 3 * log->fontMetrics().lineSpacing());

    // Moves the handle off its lower stop. The two stops lie more than 130 pixels apart, from over
    // 230 to under 100, so 60 leaves it between them and the height kept below is a chosen one,
    // not a limit.
    drag(-60);
    const int pagesHeight = Find("PageControl1")->height();
    // Ends at the design size again, so the chosen height has to survive growing and shrinking
    // alike.
    for (const QSize& size : {QSize(1000, 800), QSize(760, 660), QSize(696, 538)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window.resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return splitter->height() == size.height(); }));
        EXPECT_EQ(Find("PageControl1")->height(), pagesHeight);
        // Whatever the panel, the pages and the handle do not use belongs to the log, so a resize
        // changes its height alone.
        EXPECT_EQ(log->height(), size.height() - 41 - pagesHeight - splitter->handleWidth());
    }
}

// fontconfig's default for Han characters is the Japanese face under C.UTF-8; captions and log must come out in a
// Simplified Chinese one.
TEST_F(WindowLayoutTest, ChineseTextIsDrawnInASimplifiedChineseFace)
{
    // One family is listed under two names because a font database can report a face by its
    // English or its localised name.
    const QStringList simplifiedChinese = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                           QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑")};
    const QStringList installed = QFontDatabase::families();
    // With none of these faces installed the outcome would say something about the machine and not
    // about the window, so the test is skipped.
    if (std::none_of(simplifiedChinese.begin(), simplifiedChinese.end(),
                     [&](const QString& family) { return installed.contains(family); }))
        GTEST_SKIP() << "no Simplified Chinese face installed";

    // A label, a button and the log, because each may get its font by a different route.
    for (const char* name : {"Label9", "Button7", "mmLogs"}) {
        SCOPED_TRACE(name);
        QTextLayout layout(QStringLiteral("群会话管理"), Find(name)->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // A font's family is just a request; the glyph runs name the face each piece of text was
        // really drawn with after fallback.
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // With no runs the loop below would check nothing and the test would pass without having
        // seen a face.
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun& run : runs) {
            const QString family = run.rawFont().familyName();
            EXPECT_TRUE(simplifiedChinese.contains(family)) << family.toStdString();
        }
    }
}

}  // namespace
