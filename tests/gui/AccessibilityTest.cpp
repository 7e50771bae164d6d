// The window as a screen reader or an automation tool finds it: through QAccessible only, from the window down.
// Qt 6.4 exposes no accessible id, so such tools know a control by its role and name alone.
#include "WindowFixture.h"
#include "app/LogFindBar.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QLabel>
#include <QMap>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages; internal linkage, so other test sources may print Qt types their own way.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

// The role a control of each kind must report; nullopt for what is no control (labels, pages, panes' parts).
std::optional<QAccessible::Role> RoleOfKind(const QWidget* widget)
{
    if (qobject_cast<const QComboBox*>(widget))
        return QAccessible::ComboBox;
    if (qobject_cast<const QAbstractSpinBox*>(widget))  // the date-time pickers
        return QAccessible::SpinBox;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const LogView*>(widget))
        return QAccessible::EditableText;
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))  // a toggle is read out as a check box
        return button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    return std::nullopt;
}

// A tab page, or the window itself for the panel, the outer tab bar and the log.
QWidget* PageOf(QWidget* widget, QWidget* window)
{
    for (QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (qobject_cast<QStackedWidget*>(w->parentWidget()))
            return w;
    }
    return window;
}

struct Reached {
    QAccessibleInterface* accessible;
    QWidget* widget;
};

void Walk(QAccessibleInterface* node, std::vector<Reached>& out)
{
    if (!node)
        return;
    if (auto* widget = qobject_cast<QWidget*>(node->object()))
        out.push_back({node, widget});
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), out);
}

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Walk(QAccessible::queryAccessibleInterface(&window), reached);
        ASSERT_FALSE(reached.empty());
    }

    // The controls reached, each with the role its kind needs.
    std::vector<Reached> Controls() const
    {
        std::vector<Reached> controls;
        for (const Reached& r : reached) {
            if (RoleOfKind(r.widget))
                controls.push_back(r);
        }
        return controls;
    }

    // The label whose buddy the control is, as the accessible tree relates them (Qt 6.4 tells it on the label's side).
    QAccessibleInterface* LabelOf(const Reached& control) const
    {
        for (const Reached& r : reached) {
            if (r.accessible->role() != QAccessible::StaticText)
                continue;
            for (const auto& [other, relation] : r.accessible->relations(QAccessible::Labelled)) {
                if (other->object() == control.widget)
                    return r.accessible;
            }
        }
        return nullptr;
    }

    RecordingDialogs dialogs;
    TForm1 window{Endpoint{}, dialogs};
    std::vector<Reached> reached;
};

TEST_F(AccessibilityTest, EveryControlOfEveryPageIsReachedWithTheRoleOfItsKind)
{
    QSet<QWidget*> found;
    for (const Reached& control : Controls()) {
        SCOPED_TRACE(Utf8(control.widget->objectName()));
        EXPECT_EQ(control.accessible->role(), *RoleOfKind(control.widget));
        found.insert(control.widget);
    }

    // The pages behind the current ones are in the tree too, marked invisible.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!RoleOfKind(widget) || widget->window() != &window || widget->objectName().startsWith(u"qt_"))
            continue;
        EXPECT_TRUE(found.contains(widget)) << Utf8(widget->objectName()) << " is not in the accessible tree";
    }

    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("mmLogs"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->state().readOnly);
    EXPECT_TRUE(log->state().multiLine);
}

TEST_F(AccessibilityTest, NamesAreUniqueOnTheirPageAndSayWhatTheCaptionSays)
{
    QMap<QWidget*, QMap<QString, QString>> namesByPage;  // page -> name -> the control that has it
    for (const Reached& control : Controls()) {
        SCOPED_TRACE(Utf8(control.widget->objectName()));
        const QString name = control.accessible->text(QAccessible::Name);
        const QString description = control.accessible->text(QAccessible::Description);
        EXPECT_FALSE(name.trimmed().isEmpty());

        QMap<QString, QString>& names = namesByPage[PageOf(control.widget, &window)];
        EXPECT_FALSE(names.contains(name)) << "named \"" << Utf8(name) << "\" like " << Utf8(names.value(name));
        names.insert(name, control.widget->objectName());

        // Parts of Qt's own composite controls (the tab bars' scroll arrows) name themselves.
        if (qobject_cast<QTabBar*>(control.widget->parentWidget()))
            continue;

        // What a sighted user reads: the caption of the field's label, or the button's own caption.
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(control.widget)) {
            caption = button->text().remove(u'&');
            if (std::none_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetterOrNumber(); })) {
                EXPECT_NE(name, caption) << "a screen reader would read out the punctuation";
            } else {
                EXPECT_EQ(name, caption);
            }
        } else if (QAccessibleInterface* label = LabelOf(control)) {
            caption = label->text(QAccessible::Name);
            EXPECT_TRUE(name.startsWith(caption)) << "its label reads \"" << Utf8(caption) << "\"";

            // The label's colour marks a field the server needs; a screen reader does not say colours.
            auto* labelWidget = qobject_cast<QLabel*>(label->object());
            ASSERT_NE(labelWidget, nullptr);
            const QColor drawn = labelWidget->palette().color(QPalette::WindowText);
            const QColor usual = labelWidget->parentWidget()->palette().color(QPalette::WindowText);
            if (drawn != usual) {
                EXPECT_FALSE(description.isEmpty()) << "its label is drawn in " << Utf8(drawn.name());
            }
        } else if (!qobject_cast<LogView*>(control.widget)) {
            ADD_FAILURE() << "no label names it";
        }
        if (name != caption) {
            EXPECT_FALSE(description.isEmpty()) << "its name, \"" << Utf8(name) << "\", is not what the window shows";
        }
    }
}

// The help a screen reader reads out is where a mouse user looks for it: a field's description is its tooltip. Every
// field says what it is for and every button what it sends. The window itself is a frame, as main windows are.
TEST_F(AccessibilityTest, EveryControlIsDescribedAndItsDescriptionIsItsTooltip)
{
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), window.windowTitle());

    for (const Reached& control : Controls()) {
        if (qobject_cast<QTabBar*>(control.widget->parentWidget()) || qobject_cast<LogView*>(control.widget))
            continue;
        SCOPED_TRACE(Utf8(control.widget->objectName()));
        const QString description = control.accessible->text(QAccessible::Description);
        EXPECT_EQ(control.widget->toolTip(), description);
        EXPECT_FALSE(description.trimmed().isEmpty());
    }
}

// A drop-down's two captions do not say what goes out: its description names the member it sets, the number each
// item sends, and that an untouched list sends nothing.
TEST_F(AccessibilityTest, EachDropDownSaysWhatEachOfItsItemsSends)
{
    const char* const members[] = {"showHistoryType",     "searchable",     "validationType",
                                   "mentionAllAuthority", "chatBannedType", "managementType"};
    for (const char* member : members) {
        for (const char* page : {"", "2"}) {  // the create page, then the update page
            const QString name = QStringLiteral("ComboBox_%1%2").arg(QLatin1String(member), QLatin1String(page));
            SCOPED_TRACE(Utf8(name));
            auto* box = window.findChild<QComboBox*>(name);
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(box->count(), 2);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
            ASSERT_NE(accessible, nullptr);
            const QString description = accessible->text(QAccessible::Description);
            EXPECT_TRUE(description.startsWith(QStringLiteral("Sets %1:").arg(QLatin1String(member))))
                << Utf8(description);
            for (int item = 0; item < 2; ++item) {
                EXPECT_TRUE(description.contains(QStringLiteral(" %1 sends %2").arg(box->itemText(item)).arg(item)))
                    << Utf8(description);
            }
            EXPECT_TRUE(description.endsWith(QLatin1String("until an item is picked, nothing is sent")))
                << Utf8(description);
        }
    }
}

// The handle between the pages and the log is reached with the role Qt gives it and a name that says what it does.
TEST_F(AccessibilityTest, TheHandleAboveTheLogIsNamed)
{
    auto* splitter = window.findChild<QSplitter*>("Splitter");
    ASSERT_NE(splitter, nullptr);
    QSplitterHandle* handle = splitter->handle(1);
    ASSERT_NE(handle, nullptr);
    const auto found =
        std::find_if(reached.begin(), reached.end(), [&](const Reached& r) { return r.widget == handle; });
    ASSERT_NE(found, reached.end()) << "the handle is not in the accessible tree";
    EXPECT_EQ(found->accessible->role(), QAccessible::Grip);
    EXPECT_EQ(found->accessible->text(QAccessible::Name), QStringLiteral("Resize the log"));
    // The splitter's first handle, before the pages, is never shown, and is reached as such.
    QAccessibleInterface* unused = QAccessible::queryAccessibleInterface(splitter->handle(0));
    ASSERT_NE(unused, nullptr);
    EXPECT_TRUE(unused->state().invisible);
}

TEST_F(AccessibilityTest, TheSecretIsNotReadOutTheKeyIs)
{
    const QString key = QStringLiteral("k3y-7q2");
    const QString secret = QStringLiteral("s3cret-Zx9");
    window.findChild<QLineEdit*>("edit_AppKey")->setText(key);
    window.findChild<QLineEdit*>("edit_AppSecret")->setText(secret);

    auto everythingSaid = [](QAccessibleInterface* accessible) {
        QStringList said;
        for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
            said.append(accessible->text(t));
        if (QAccessibleTextInterface* text = accessible->textInterface())
            said.append(text->text(0, text->characterCount()));
        return said.join(u'\n');
    };
    for (const Reached& r : reached) {
        SCOPED_TRACE(Utf8(r.widget->objectName()));
        EXPECT_FALSE(everythingSaid(r.accessible).contains(secret));
    }

    auto* keyBox = QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("edit_AppKey"));
    auto* secretBox = QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("edit_AppSecret"));
    ASSERT_TRUE(keyBox && secretBox);
    EXPECT_TRUE(everythingSaid(keyBox).contains(key));
    EXPECT_FALSE(keyBox->state().passwordEdit);
    EXPECT_TRUE(secretBox->state().passwordEdit);
}

// What a screen reader is told wherever the focus is: the window's notification, shown with the text as its name, for
// each reply added to the log and for find's answer. Qt sends no accessibility event without a screen reader;
// ScreenReaderTest hears what Orca makes of them.
TEST_F(AccessibilityTest, RepliesAndFindAnswersAreAnnouncedWithoutMovingTheFocus)
{
    const auto announced = [&] {
        std::vector<Reached> now;
        Walk(QAccessible::queryAccessibleInterface(&window), now);
        QStringList shown;
        for (const Reached& r : now) {
            if (r.accessible->role() == QAccessible::Notification && !r.accessible->state().invisible &&
                !r.accessible->state().focusable)
                shown << r.accessible->text(QAccessible::Name);
        }
        return shown;
    };
    auto* key = window.findChild<QLineEdit*>("edit_AppKey");
    key->setFocus();

    const QString header = QStringLiteral("获取部门列表：\r\n");
    const struct {
        QString reply;
        QString heard;
    } replies[] = {
        {QStringLiteral(R"({"errcode":0,"department":[]})"), QStringLiteral("获取部门列表: reply, errcode 0")},
        {QStringLiteral(R"({"errcode":40078,"errmsg":"不存在的临时授权码"})"),
         QStringLiteral("获取部门列表: reply, errcode 40078, 不存在的临时授权码")},
        {QStringLiteral("<html>\r\n<body>busy</body>"), QStringLiteral("获取部门列表: reply, <html>")},
        {QString(500, u'x'), QStringLiteral("获取部门列表: reply, ") + QString(120, u'x') + u'…'},
        {QString(), QStringLiteral("获取部门列表: empty reply")},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(Utf8(r.reply.left(40)));
        window.AppendLogEntry(header, r.reply);
        EXPECT_EQ(announced(), QStringList{r.heard});
        EXPECT_EQ(QApplication::focusWidget(), key);
    }

    LogFindBar* bar = window.findChild<LogView*>("mmLogs")->FindBar();
    bar->Open();
    auto* field = bar->findChild<QLineEdit*>("logFindField");
    ASSERT_NE(field, nullptr);
    const struct {
        const char* typed;
        QString heard;
    } finds[] = {{"busy", QStringLiteral("1 of 1")}, {"omega", QStringLiteral("Not found")}};
    for (const auto& f : finds) {
        SCOPED_TRACE(f.typed);
        field->setText(QString::fromLatin1(f.typed));
        bar->FindNext();
        EXPECT_TRUE(QTest::qWaitFor([&] { return announced() == QStringList{f.heard}; }))
            << Utf8(announced().join(u'|'));
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
}

}  // namespace
