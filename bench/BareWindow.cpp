// The reference for start-up: a plain Qt Widgets window holding the same number and kinds of controls as Corvina's
// (a frame, two tab widgets over seven pages, 32 labels, 18 line edits, 12 combo boxes, 2 date-time edits,
// 11 push buttons, one plain text edit), with the same Chinese captions in the same faces, and libcurl loaded, so
// that the figures beside it show only what Corvina's own code adds.
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <curl/curl.h>

namespace {

// Corvina loads libcurl with the program; so does the reference, without calling it.
auto* volatile kLinkedCurl = &curl_version;

// The faces Corvina asks for, ahead of the platform's default.
QFont Faces(QStringList families)
{
    // The default font's families go after the requested ones and any already in the list are
    // skipped, so a family is not entered twice and the platform's own choice is tried last.
    for (const QString& family : QGuiApplication::font().families()) {
        if (!families.contains(family))
            families.append(family);
    }
    return QFont(families, 8);
}

// The texts are UTF-8 byte strings, so whoever shows them has to go through `QString::fromUtf8`,
// as `Combo` and the page loops do.
struct Option {
    const char* caption;
    const char* no;
    const char* yes;
};
// Both the create and the update page walk this table. One more entry here therefore adds two
// labels and two combo boxes to the window, and the counts named at the top have to follow.
const Option kOptions[] = {
    {"showHistoryType(新成员入群是否可查看最近100条聊天记录)", "否", "是"},
    {"searchable(群可搜索)", "不可搜索", "可搜索"},
    {"validationType(入群验证)", "不入群验证", "入群验证"},
    {"mentionAllAuthority(@all权限)", "所有人", "仅群主"},
    {"chatBannedType(群禁言)", "不禁言", "全员禁言"},
    {"managementType(管理类型)", "所有人可管理", "仅群主可管理"},
};

// A cursor that fills one parent widget from top to bottom. Each helper makes a control as a child
// of `widget`, which then owns it, and hands it to `Place`, which uses up one row. A label and the
// field after it thus stand on successive rows, not side by side.
struct Page {
    QWidget* widget;
    int row = 0;

    void Label(const QString& text) { Place(new QLabel(text, widget), 8, 80); }
    void Edit() { Place(new QLineEdit(widget), 100, 180); }
    void Combo(const Option& option)
    {
        auto* combo = new QComboBox(widget);
        // The `no` text takes index 0 and is the one shown at first, because an empty combo box
        // selects the first item it is given.
        combo->addItems({QString::fromUtf8(option.no), QString::fromUtf8(option.yes)});
        Place(combo, 100, 120);
    }
    void Button(const QString& text) { Place(new QPushButton(text, widget), 300, 90); }
    void DateTime()
    {
        auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), widget);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(true);
        Place(edit, 100, 143);
    }
    void Place(QWidget* control, int x, int width)
    {
        // Rows are 24 pixels apart, and after twelve of them the column starts again at the top, 4
        // pixels lower: row 11 lies at y = 8 + 11 * 24 = 272, row 12 at 8 + 0 + 4 = 12, and row
        // 25, the last on the update page, at 8 + 24 + 8 = 40.
        control->setGeometry(x, 8 + (row % 12) * 24 + (row / 12) * 4, width, 21);
        ++row;
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // `kLinkedCurl` is volatile, so this test really reads it, and the program keeps its reference
    // to `curl_version` and with it the library. The address of a linked function is not null, so
    // the early return is not taken.
    if (!kLinkedCurl)
        return 1;
    QWidget window;
    // Set before any child exists; the children inherit it, except the log, which gets its own
    // font below.
    window.setFont(Faces({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")}));
    window.setWindowTitle(QStringLiteral("钉钉 — bare window"));
    window.resize(696, 538);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panel = new QFrame(&window);
    // The controls in this frame are placed by coordinates, so no layout inside it reports a
    // height. Without the minimum, the window's column could squeeze it flat.
    panel->setMinimumHeight(40);
    Page top{panel};
    top.Label(QStringLiteral("AppKey"));
    top.Edit();
    top.Label(QStringLiteral("AppSecret"));
    auto* secret = new QLineEdit(panel);
    secret->setEchoMode(QLineEdit::Password);
    // `Edit` makes only plain fields, so the password field is built by hand and placed directly.
    // It still advances the row counter of `top`.
    top.Place(secret, 400, 180);
    layout->addWidget(panel);

    auto* tabs = new QTabWidget(&window);
    // The page is created without a parent because `addTab` takes it over. The returned `Page` is
    // a small value holding a plain pointer and starting at row 0; it does not own the widget.
    auto addPage = [](QTabWidget* owner, const QString& title) {
        auto* page = new QWidget;
        owner->addTab(page, title);
        return Page{page};
    };

    Page contacts = addPage(tabs, QStringLiteral("通讯录管理"));
    contacts.Button(QStringLiteral("获取部门列表"));
    contacts.Button(QStringLiteral("获取部门用户"));
    contacts.Label(QStringLiteral("department_id"));
    contacts.Edit();

    // This page holds a nested tab widget that must fill it, so it gets a layout and does not go
    // through `addPage` and its row cursor.
    auto* chatsPage = new QWidget;
    tabs->addTab(chatsPage, QStringLiteral("群会话管理"));
    auto* chatsLayout = new QVBoxLayout(chatsPage);
    chatsLayout->setContentsMargins(0, 0, 0, 0);
    auto* chatTabs = new QTabWidget(chatsPage);
    chatTabs->setTabPosition(QTabWidget::West);
    chatsLayout->addWidget(chatTabs);

    Page create = addPage(chatTabs, QStringLiteral("创建"));
    for (const char* field : {"name(群名称)", "owner(群主userId)", "useridlist(群成员列表)"}) {
        create.Label(QString::fromUtf8(field));
        create.Edit();
    }
    for (const Option& option : kOptions) {
        create.Label(QString::fromUtf8(option.caption));
        create.Combo(option);
    }
    create.Button(QStringLiteral("创建会话"));

    Page update = addPage(chatTabs, QStringLiteral("修改"));
    for (const char* field : {"chatid(群会话id)", "name(群名称)", "owner(群主userId)", "add_useridlist(添加成员列表)",
                              "del_useridlist(删除成员列表)", "icon(群头像mediaid)"}) {
        update.Label(QString::fromUtf8(field));
        update.Edit();
    }
    update.Button(QStringLiteral("..."));
    // The six fields and the button before this loop have used rows 0 to 12, so the options begin
    // at row 13, already in the second pass down the column.
    for (const Option& option : kOptions) {
        update.Label(QString::fromUtf8(option.caption));
        update.Combo(option);
    }
    update.Button(QStringLiteral("修改会话"));

    Page get = addPage(chatTabs, QStringLiteral("获取"));
    get.Label(QStringLiteral("chatid(群会话id)"));
    get.Edit();
    get.Button(QStringLiteral("获取会话"));

    Page messages = addPage(tabs, QStringLiteral("消息通知"));
    messages.Label(QStringLiteral("chatid"));
    messages.Edit();
    messages.Label(QStringLiteral("msg"));
    messages.Edit();
    messages.Button(QStringLiteral("发送群消息(文本)"));
    messages.Label(QStringLiteral("chatid"));
    messages.Edit();
    messages.Label(QStringLiteral("media_id"));
    messages.Edit();
    messages.Button(QStringLiteral("..."));
    messages.Button(QStringLiteral("发送群消息(图片)"));

    Page attendance = addPage(tabs, QStringLiteral("考勤"));
    attendance.Label(QStringLiteral("开始时间"));
    attendance.DateTime();
    attendance.Label(QStringLiteral("结束时间"));
    attendance.DateTime();
    attendance.Label(QStringLiteral("userId"));
    attendance.Edit();
    attendance.Button(QStringLiteral("获取打卡详情"));
    attendance.Button(QStringLiteral("获取打卡结果"));
    layout->addWidget(tabs);

    auto* log = new QPlainTextEdit(&window);
    log->setReadOnly(true);
    // The fixed height leaves 538 - 210 = 328 pixels of the initial window to the frame and the
    // tabs, and a taller window gives its extra height to them.
    log->setFixedHeight(210);
    log->setFont(Faces({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")}));
    // Lines may break inside a word, so a long text without spaces still wraps at the pane's edge.
    log->setWordWrapMode(QTextOption::WrapAnywhere);
    layout->addWidget(log);

    window.show();
    return app.exec();
}
