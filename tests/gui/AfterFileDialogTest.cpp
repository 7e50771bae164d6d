// The window after Qt's own file dialog, with a path typed into it: nothing of the dialog stays on the screen, and
// the log's keys for the entry at the caret work again, however the dialog was closed.
#include "WindowFixture.h"
#include "api/CurlCommand.h"
#include "app/JsonWindow.h"
#include "app/QtUserDialogs.h"
#include "app/ExchangeWindow.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>
#include <QTemporaryDir>

namespace {

enum class Closing { Enter, EnterAtOnce, Escape, CancelButton };

// Keys as the platform delivers them: to the active window, where Qt hands them to an open popup first, as it does
// for a user.
QWindow* KeyboardWindow()
{
    QWidget* window = QApplication::activePopupWidget();
    if (!window)
        window = QApplication::activeWindow();
    return window ? window->windowHandle() : nullptr;
}

void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* window = KeyboardWindow();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, key, modifiers);
}

void Typed(const QString& text)
{
    for (const QChar c : text) {
        QWindow* window = KeyboardWindow();
        ASSERT_NE(window, nullptr);
        QTest::keyClick(window, char(c.toLatin1()));
    }
}

QWidget* VisiblePopup()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Popup)
            return widget;
    return QApplication::activePopupWidget();
}

class AfterFileDialogTest : public WindowTest, public ::testing::WithParamInterface<Closing> {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>(WithExchangeClock(PeerEndpoint(peer)), realDialogs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        Type("edit_AppKey", QStringLiteral("key"));
        Type("edit_AppSecret", QStringLiteral("secret"));
        peer.Script({Answer(Ok(R"({"errcode":0,"access_token":"T0K"})")), Answer(Ok(R"({"errcode":0})")),
                     Answer(Ok(R"({"errcode":0,"media_id":"m"})"))});
        Type("edchatid", QStringLiteral("chat91"));
        Type("edmsg", QStringLiteral("hello"));
        Press("Button7");
        ASSERT_TRUE(QDir().mkpath(files.filePath(QStringLiteral("in/deeper"))));
        QFile file(files.filePath(QStringLiteral("in/deeper/photo.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        path = file.fileName();
    }

    void TearDown() override { form.reset(); }

    QtUserDialogs realDialogs;
    QTemporaryDir files;
    QString path;
};

// The path is typed key by key; the dialog is then closed with its completion open (Enter, Esc, Cancel), or by Enter
// at once, before the folder typed was read and its completion could show.
TEST_P(AfterFileDialogTest, NoPopupStaysAndTheEntryKeysWork)
{
    const Closing closing = GetParam();
    QPointer<QFileSystemModel> folders;  // gone with its dialog
    bool typed = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || typed || !dialog->isActiveWindow())
            return;
        typed = true;
        folders = dialog->findChild<QFileSystemModel*>();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(name->hasFocus());
        Typed(path);
        if (closing != Closing::EnterAtOnce) {
            EXPECT_TRUE(QTest::qWaitFor([] { return VisiblePopup() != nullptr; }, 5000)) << "no completion showed";
        }
        switch (closing) {
        case Closing::EnterAtOnce:
        case Closing::Enter:
            Keys(Qt::Key_Return);
            break;
        case Closing::Escape:
            Keys(Qt::Key_Escape);  // the completion first, then the dialog
            Keys(Qt::Key_Escape);
            break;
        case Closing::CancelButton:
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            break;
        }
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->reject();
        }
    });
    answer.start();
    Press("Button9");
    answer.stop();
    ASSERT_TRUE(typed);
    auto* view = Control<LogView>("mmLogs");
    const bool accepted = closing == Closing::Enter || closing == Closing::EnterAtOnce;
    ASSERT_EQ(view->Entries().size(), accepted ? 2u : 1u);
    // Until the dialog is gone, or the folder typed has been read, after which a completion could come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !folders || folders->index(path).isValid(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(VisiblePopup(), nullptr);

    // The window manager gives the window back its activation; the user clicks into the first entry.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->CharacterRect(view->Entries()[0].start + 1).center().toPoint());
    EXPECT_TRUE(view->hasFocus());
    QApplication::clipboard()->clear();
    Keys(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(CurlCommand(*view->Entries()[0].request)));
    Keys(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->findChildren<ExchangeWindow*>().size(), 1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Keys(Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(form->findChildren<JsonWindow*>().size(), 1);
}

std::string ClosingName(const ::testing::TestParamInfo<Closing>& closing)
{
    constexpr const char* kNames[] = {"Enter", "EnterAtOnce", "Escape", "CancelButton"};
    return kNames[int(closing.param)];
}

INSTANTIATE_TEST_SUITE_P(Closings, AfterFileDialogTest,
                         ::testing::Values(Closing::Enter, Closing::EnterAtOnce, Closing::Escape,
                                           Closing::CancelButton),
                         ClosingName);

}  // namespace
