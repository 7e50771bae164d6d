// The reference for start-up: a plain Qt Widgets window holding the same number and kinds of controls as Corvina's
// (a frame, two tab widgets over seven pages, 32 labels, 18 line edits, 12 combo boxes, 2 date-time edits,
// 11 push buttons, one plain text edit), with the toolkit's default font and no resources.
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

namespace {

struct Page {
    QWidget* widget;
    int row = 0;

    void Label(const QString& text) { Place(new QLabel(text, widget), 8, 80); }
    void Edit() { Place(new QLineEdit(widget), 100, 180); }
    void Combo()
    {
        auto* combo = new QComboBox(widget);
        combo->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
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
        control->setGeometry(x, 8 + (row % 12) * 24 + (row / 12) * 4, width, 21);
        ++row;
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(696, 538);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panel = new QFrame(&window);
    panel->setMinimumHeight(40);
    Page top{panel};
    top.Label(QStringLiteral("Key"));
    top.Edit();
    top.Label(QStringLiteral("Secret"));
    auto* secret = new QLineEdit(panel);
    secret->setEchoMode(QLineEdit::Password);
    top.Place(secret, 400, 180);
    layout->addWidget(panel);

    auto* tabs = new QTabWidget(&window);
    auto addPage = [](QTabWidget* owner, const QString& title) {
        auto* page = new QWidget;
        owner->addTab(page, title);
        return Page{page};
    };

    Page contacts = addPage(tabs, QStringLiteral("Contacts"));
    contacts.Button(QStringLiteral("List"));
    contacts.Button(QStringLiteral("Users"));
    contacts.Label(QStringLiteral("Department"));
    contacts.Edit();

    auto* chatsPage = new QWidget;
    tabs->addTab(chatsPage, QStringLiteral("Chats"));
    auto* chatsLayout = new QVBoxLayout(chatsPage);
    chatsLayout->setContentsMargins(0, 0, 0, 0);
    auto* chatTabs = new QTabWidget(chatsPage);
    chatTabs->setTabPosition(QTabWidget::West);
    chatsLayout->addWidget(chatTabs);

    Page create = addPage(chatTabs, QStringLiteral("Create"));
    for (int i = 0; i < 3; ++i) {
        create.Label(QStringLiteral("Field %1").arg(i));
        create.Edit();
    }
    for (int i = 0; i < 6; ++i) {
        create.Label(QStringLiteral("Option %1").arg(i));
        create.Combo();
    }
    create.Button(QStringLiteral("Create"));

    Page update = addPage(chatTabs, QStringLiteral("Update"));
    for (int i = 0; i < 6; ++i) {
        update.Label(QStringLiteral("Field %1").arg(i));
        update.Edit();
    }
    update.Button(QStringLiteral("Upload"));
    for (int i = 0; i < 6; ++i) {
        update.Label(QStringLiteral("Option %1").arg(i));
        update.Combo();
    }
    update.Button(QStringLiteral("Update"));

    Page get = addPage(chatTabs, QStringLiteral("Get"));
    get.Label(QStringLiteral("Chat"));
    get.Edit();
    get.Button(QStringLiteral("Get"));

    Page messages = addPage(tabs, QStringLiteral("Messages"));
    messages.Label(QStringLiteral("Chat"));
    messages.Edit();
    messages.Label(QStringLiteral("Text"));
    messages.Edit();
    messages.Button(QStringLiteral("Send"));
    messages.Label(QStringLiteral("Chat"));
    messages.Edit();
    messages.Label(QStringLiteral("Media"));
    messages.Edit();
    messages.Button(QStringLiteral("Upload"));
    messages.Button(QStringLiteral("Send"));

    Page attendance = addPage(tabs, QStringLiteral("Attendance"));
    attendance.Label(QStringLiteral("From"));
    attendance.DateTime();
    attendance.Label(QStringLiteral("To"));
    attendance.DateTime();
    attendance.Label(QStringLiteral("User"));
    attendance.Edit();
    attendance.Button(QStringLiteral("Records"));
    attendance.Button(QStringLiteral("Results"));
    layout->addWidget(tabs);

    auto* log = new QPlainTextEdit(&window);
    log->setReadOnly(true);
    log->setFixedHeight(210);
    log->setWordWrapMode(QTextOption::WrapAnywhere);
    layout->addWidget(log);

    window.show();
    return app.exec();
}
