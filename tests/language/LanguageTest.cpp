// Every text the user sees is in one language: Simplified Chinese under a Chinese locale, English under any other.
// The window's captions are Chinese in every locale.
#include "app/TForm1.h"
#include "app/JsonWindow.h"
#include "app/LogFindBar.h"
#include "app/LogView.h"
#include "gui/WindowFixture.h"
#include "language/RunLanguage.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <memory>
#include <ostream>

// GoogleTest looks a printer up by argument-dependent lookup, so this one has to stand in the
// global namespace, where QString lives; inside the unnamed namespace below it would not be found.
// With it, a failed EXPECT_EQ on two QStrings shows both as quoted text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace std::chrono_literals;

// Qt appends a shortcut to a menu text after a tab, and only the part before it is kept:
// "&Copy\tCtrl+C" becomes "&Copy". The mnemonic's ampersand stays, so an expected text has to
// carry it.
QStringList MenuTexts(QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));
    }
    return texts;
}

// Qt switches a locale that is not installed to C.UTF-8 with a warning; the run would not be the user's.
TEST(Language, TheLocaleOfTheRunIsInstalled)
{
    // A null locale argument only asks for the current setting. QApplication has by then applied
    // the environment's locale, and main() has removed the variables that outrank LANG, so this
    // category should name exactly what LANG does.
    const char* active = std::setlocale(LC_MESSAGES, nullptr);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(qEnvironmentVariable("LANG"), QString::fromLatin1(active)) << "scripts/setup.sh generates the locale";
}

TEST(Language, QtsOwnTextsFollowTheLocale)
{
    // The standard buttons take their texts from Qt, not from the program, so a missing Qt
    // translation shows here even when the program's own is loaded.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), Expected("OK", "确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), Expected("Cancel", "取消"));

    // The menu of an edit box, the log's and the pickers' alike.
    QLineEdit edit;
    // The caller owns the menu it gets. Declared after the edit box, it is destroyed before it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList texts = MenuTexts(*menu);
    EXPECT_TRUE(texts.contains(Expected("&Copy", "复制(&C)"))) << texts.join(u' ').toStdString();
    EXPECT_TRUE(texts.contains(Expected("Select All", "全选"))) << texts.join(u' ').toStdString();

    // Qt's own file dialog, which the uploads open.
    QFileDialog files;
    // A native dialog need not have Qt child widgets; this option makes Qt build its own, so that
    // the button box can be found below.
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* box = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button(QDialogButtonBox::Open)->text(), Expected("&Open", "打开(&O)"));
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), Expected("Cancel", "取消"));
}

TEST(Language, TheWindowsOwnTextsFollowTheLocaleAndItsCaptionsStayChinese)
{
    NoDialogs dialogs;
    TForm1 window{Endpoint{}, dialogs};
    // The title starts with 钉钉 in both languages; only the part in parentheses is translated.
    EXPECT_EQ(window.windowTitle(), Expected("钉钉 (calls the open API by hand, saves only when asked) — Corvina",
                                             "钉钉 （手动调用开放接口，仅在要求时保存） — Corvina"));
    // These captions are compared without Expected(), so a translation that reached them would
    // fail the Chinese text in the English runs.
    const struct {
        const char* button;
        const char* caption;
    } captions[] = {{"Button4", "获取部门列表"}, {"Button7", "发送群消息(文本)"}, {"Button11", "..."}};
    for (const auto& c : captions)
        EXPECT_EQ(window.findChild<QPushButton*>(QString::fromLatin1(c.button))->text(), QString::fromUtf8(c.caption));
}

TEST(Language, TheCommandLineAnswersInTheLocalesLanguage)
{
    // The child process inherits this one's environment, LANG included and the overriding
    // variables already removed, so the program and Expected() go by the same locale.
    QProcess program;
    program.start(QStringLiteral(CORVINA_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString help = QString::fromUtf8(program.readAllStandardOutput());
    for (const QString& text :
         {Expected("Shows the version and the server, and exits.", "显示版本和服务器并退出。"),
          Expected("on the server " CORVINA_API_BASE_URL ", which was fixed when this program was built.",
                   "所用服务器为 " CORVINA_API_BASE_URL "，在构建本程序时确定。")})
        EXPECT_TRUE(help.contains(text)) << text.toStdString() << '\n' << help.toStdString();
    // The lines that Qt's parser writes itself, too.
    EXPECT_TRUE(help.startsWith(Expected("Usage: ", "用法："))) << help.toStdString();
    EXPECT_TRUE(help.contains(Expected("\nOptions:\n", "\n选项：\n"))) << help.toStdString();

    // The same QProcess is started again, which works only because the run before it has finished.
    program.start(QStringLiteral(CORVINA_PROGRAM), {QStringLiteral("--version")});
    ASSERT_TRUE(program.waitForFinished(30000));
    // Everything after the first line break is compared, so the version on the first line may
    // change freely: "corvina 1.0\nserver: X\n" leaves "server: X\n".
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()).section(u'\n', 1),
              Expected("server: " CORVINA_API_BASE_URL "\n", "服务器：" CORVINA_API_BASE_URL "\n"));

    program.start(QStringLiteral(CORVINA_PROGRAM), {QStringLiteral("--no-such-option")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 1);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    // The whole of standard error is compared, so a stray warning from Qt or the program fails
    // this too.
    EXPECT_EQ(error, Expected("corvina: Unknown option 'no-such-option'.\nTry 'corvina --help'.\n",
                              "corvina: 未知选项“no-such-option”。\n请尝试 “corvina --help”。\n"));
}

// A slow exchange shows the progress dialog with Qt's Cancel on it; a redirect to plain HTTP fails with the
// transport's message.
TEST_F(WindowTest, TheProgressDialogAndTheTransportSpeakTheLocalesLanguage)
{
    WithToken();
    // The first answer serves the token request. The second request is held open until the client
    // hangs up, which keeps the operation waiting long enough for the dialog to appear; after 20 s
    // it is answered anyway, so a Cancel that did not work cannot hold the test forever.
    peer.Script({Answer(Ok(R"({"access_token":"T0K"})")), [](const RecordedRequest&, PeerConnection& c) {
                     if (!c.WaitForClientClose(20s))
                         c.Send(Ok("{}"));
                 }});
    QString label;
    QString cancel;
    // This has to be set up before Press(): the label and the button's text are read as soon as
    // Press() returns, so the callback must have filled them while it was running.
    const auto watch = WhenProgressShows(peer, 2, [&](QProgressDialog* dialog) {
        label = dialog->labelText();
        QPushButton* button = dialog->findChild<QPushButton*>();
        // A failed assertion leaves only this callback, not the test; the cancel text then stays
        // empty and the comparison below fails as well.
        ASSERT_NE(button, nullptr);
        cancel = button->text();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    Press("Button4");  // a GET: no body to count
    // The operation's caption, then what it waits for and for how long.
    EXPECT_TRUE(
        label.startsWith(QStringLiteral("获取部门列表\n") + Expected("Waiting for the server… ", "正在等待服务器… ")))
        << label.toStdString();
    EXPECT_EQ(cancel, Expected("Cancel", "取消"));
    // Cancelling is the user's own choice and brings up no message. It also means that the one
    // message counted below belongs to the redirect.
    EXPECT_TRUE(dialogs.shown.empty());

    peer.Script({Answer(TlsPeer::HttpReply(302, "Found", "", {{"Location", "http://127.0.0.1/department/list"}}))});
    Press("Button4");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              Expected("The server redirected the request to a location that is not HTTPS; the redirect was refused.",
                       "服务器将请求重定向到非 HTTPS 的地址，已拒绝该重定向."));
}

// A widget without an accessible interface gives an empty name, so the comparison fails with a
// readable message instead of a null pointer being followed.
QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The log pane's find bar and JSON window, and what a screen reader says of the window's controls.
TEST_F(WindowTest, TheLogPaneAndTheAccessibleNamesSpeakTheLocalesLanguage)
{
    auto* log = Control<LogView>("mmLogs");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(AccessibleName(log), Expected("Log", "日志"));
    EXPECT_EQ(AccessibleName(Control("Button11")), Expected("Upload chat icon", "上传群头像"));
    EXPECT_EQ(AccessibleName(Control("edit_AppKey")), QStringLiteral("AppKey"));
    // Handle 0 of a QSplitter is always hidden; handle 1 is the one between the first two panes.
    EXPECT_EQ(AccessibleName(Control<QSplitter>("Splitter")->handle(1)), Expected("Resize the log", "调整日志高度"));
    // The English description still quotes the combo box's items in Chinese, because those are the
    // words the user sees there.
    const struct {
        const char* control;
        QString description;
    } descriptions[] = {
        {"edit_AppSecret",
         Expected("AppSecret of the organisation's application; shown masked, sent only to obtain the access token, "
                  "never logged",
                  "组织应用的 AppSecret；以掩码显示，仅在获取 Access Token 时发送，从不记入日志")},
        {"ComboBox_searchable2",
         Expected("Sets searchable: 不可搜索 sends 0, 可搜索 sends 1; until an item is picked, nothing is sent",
                  "设置 searchable：不可搜索 发送 0，可搜索 发送 1；选择一项之前不发送")},
    };
    for (const auto& d : descriptions) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(d.control));
        ASSERT_NE(accessible, nullptr) << d.control;
        EXPECT_EQ(accessible->text(QAccessible::Description), d.description) << d.control;
    }

    QStringList findBarTexts;
    for (const QLabel* label : log->FindBar()->findChildren<QLabel*>())
        findBarTexts.append(label->text());
    EXPECT_TRUE(findBarTexts.contains(Expected("Find:", "查找："))) << findBarTexts.join(u' ').toStdString();

    log->AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral(R"({"errcode":0,"department":[1,2]})"));
    // The test takes ownership of the window, which is gone before the fixture is torn down.
    std::unique_ptr<JsonWindow> window(log->findChild<JsonWindows*>()->Open(0));
    ASSERT_NE(window, nullptr);
    auto* tree = window->findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    QAbstractItemModel* model = tree->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), Expected("Key", "键"));
    const QModelIndex root = model->index(0, 0);
    EXPECT_EQ(root.data().toString(), Expected("reply", "回复"));
    EXPECT_EQ(model->index(0, 1).data().toString(), Expected("object of 2 member(s)", "含 2 个成员的对象"));
    // Column 0 holds keys and column 1 values. Row 1 under the root is the second member,
    // "department", whose value [1,2] is the array of two; the root itself counts errcode and
    // department as its two members.
    EXPECT_EQ(model->index(1, 1, root).data().toString(), Expected("array of 2 element(s)", "含 2 个元素的数组"));
}

// Every text marked for translation has its Chinese one: a text added without it would be English in a Chinese
// window.
TEST(Language, EveryTextOfTheProgramIsTranslated)
{
    QFile ts(QStringLiteral(CORVINA_TRANSLATIONS_FILE));
    ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
    const QByteArray text = ts.readAll();
    // An empty or wrong file would also hold no unfinished text; this lower bound keeps the next
    // check from passing on one.
    EXPECT_GT(text.count("<message"), 50);
    // Qt's lupdate marks a text that has no finished translation with this attribute.
    EXPECT_EQ(text.count("type=\"unfinished\""), 0) << "run the update_translations target and translate the new texts";
}

}  // namespace
