// Every text the user sees is in one language: Simplified Chinese under a Chinese locale, English under any other.
// The window's captions are Chinese in every locale.
#include "TForm1.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

class NoDialogs final : public UserDialogs {
public:
    void ShowMessage(QWidget*, const QString& text) override { ADD_FAILURE() << "message: " << text.toStdString(); }
    void ShowFailure(QWidget*, const QString& text) override { ADD_FAILURE() << "failure: " << text.toStdString(); }
    QString ChooseFile(QWidget*) override
    {
        ADD_FAILURE() << "file dialog";
        return {};
    }
};

bool Chinese()
{
    return qEnvironmentVariable("LANG").startsWith(QLatin1String("zh"));
}

// The text expected in this run's locale.
QString Expected(const char* english, const char* chinese)
{
    return QString::fromUtf8(Chinese() ? chinese : english);
}

QStringList MenuTexts(QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));
    }
    return texts;
}

TEST(Language, QtsOwnTextsFollowTheLocale)
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), Expected("OK", "确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), Expected("Cancel", "取消"));

    // The menu of an edit box, the log's and the pickers' alike.
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList texts = MenuTexts(*menu);
    EXPECT_TRUE(texts.contains(Expected("&Copy", "复制(&C)"))) << texts.join(u' ').toStdString();
    EXPECT_TRUE(texts.contains(Expected("Select All", "全选"))) << texts.join(u' ').toStdString();
}

TEST(Language, TheWindowsOwnTextsFollowTheLocaleAndItsCaptionsStayChinese)
{
    NoDialogs dialogs;
    TForm1 window{Endpoint{}, dialogs};
    EXPECT_EQ(window.windowTitle(), Expected("钉钉 (calls the open API by hand and keeps nothing) — Corvina",
                                             "钉钉 （手动调用开放接口，不保存任何内容） — Corvina"));
    const struct {
        const char* button;
        const char* caption;
    } captions[] = {{"Button4", "获取部门列表"}, {"Button7", "发送群消息(文本)"}, {"Button11", "..."}};
    for (const auto& c : captions)
        EXPECT_EQ(window.findChild<QPushButton*>(QString::fromLatin1(c.button))->text(), QString::fromUtf8(c.caption));
}

TEST(Language, TheCommandLineAnswersInTheLocalesLanguage)
{
    QProcess program;
    program.start(QStringLiteral(CORVINA_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString help = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_TRUE(help.contains(Expected("Shows the version and exits.", "显示版本并退出。"))) << help.toStdString();

    program.start(QStringLiteral(CORVINA_PROGRAM), {QStringLiteral("--no-such-option")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 1);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(error.endsWith(Expected("Try 'corvina --help'.\n", "请尝试 “corvina --help”。\n"))) << error.toStdString();
}

}  // namespace
