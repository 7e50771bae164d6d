// The saved keys against a real Secret Service (gnome-keyring-daemon in a session of the test's own, see
// UnderKeyring.sh), and against a session bus on which none answers.
#include "WindowFixture.h"
#include "operations/KeyStore.h"

#include <QAccessible>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

namespace {

QString RandomSecret()
{
    QString secret;
    for (int i = 0; i < 64; ++i)
        secret.append(QLatin1Char("0123456789abcdef"[QRandomGenerator::system()->bounded(16)]));
    return secret;
}

// The files under `root` that hold any of `needles`, byte for byte.
QStringList FilesHolding(const QString& root, const QList<QByteArray>& needles)
{
    QStringList holding;
    // Regular files only: opening a named pipe would wait for a writer.
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!files.fileInfo().isFile() || !file.open(QIODevice::ReadOnly))
            continue;  // not a regular file, or one this user may not read
        const QByteArray content = file.readAll();
        for (const QByteArray& needle : needles) {
            if (content.contains(needle))
                holding.append(path);
        }
    }
    return holding;
}

// Every file under `root` with its size and time of change.
QStringList FilesUnder(const QString& root)
{
    QStringList listing;
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo info(files.next());
        listing.append(info.filePath() + u' ' + QString::number(info.size()) + u' ' +
                       QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    listing.sort();
    return listing;
}

class KeyringTest : public WindowTest {
protected:
    // The program started again: a new window, nothing of the last one kept but what the keyring holds.
    void Restart()
    {
        form.reset();
        form = std::make_unique<TForm1>(WithExchangeClock(PeerEndpoint(peer)), dialogs);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QDialog* Dialog() const { return form->findChild<QDialog*>(QStringLiteral("SavedKeysDialog")); }
    QListWidget* List() const { return Dialog()->findChild<QListWidget*>(QStringLiteral("SavedKeysList")); }
    QString Status() const { return Dialog()->findChild<QLabel*>(QStringLiteral("SavedKeysStatus"))->text(); }

    // Opens the dialog by the button beside the boxes or by its shortcut, and waits for the keyring's list.
    void OpenByButton() const
    {
        QTest::mouseClick(Control<QPushButton>("SavedKeysButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog()->isVisible() || !dialogs.shown.empty(); }, 20000));
    }
    void OpenByKeyboard() const
    {
        form->activateWindow();  // as it is when the user types into it
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(Control<QLineEdit>("edit_AppKey"), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog()->isVisible() || !dialogs.shown.empty(); }, 20000));
    }

    // Waits until the keyring has answered what the dialog asked.
    void AwaitKeyring() const
    {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !Status().endsWith(QStringLiteral("…")) || !dialogs.shown.empty(); }, 20000));
        ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();
    }

    void Remember(const QString& appKey, const QString& appSecret, const QString& name)
    {
        Type("edit_AppKey", appKey);
        Type("edit_AppSecret", appSecret);
        OpenByButton();
        auto* nameBox = Dialog()->findChild<QLineEdit*>(QStringLiteral("SavedKeysName"));
        EXPECT_EQ(nameBox->text(), appKey);  // the name proposed
        if (!name.isEmpty())
            nameBox->setText(name);
        QTest::mouseClick(Dialog()->findChild<QPushButton*>(QStringLiteral("SavedKeysRemember")), Qt::LeftButton);
        AwaitKeyring();
        Dialog()->reject();
    }

    QStringList ListShown() const
    {
        QStringList shown;
        for (int row = 0; row < List()->count(); ++row)
            shown.append(List()->item(row)->text());
        return shown;
    }

    // The token request of a press of the departments' button, with the keys the boxes hold.
    std::string TokenRequestOfNextPress()
    {
        peer.ClearRequests();
        peer.Script({Answer(Ok(R"({"errcode":0,"access_token":"T0K"})")), Answer(Ok(R"({"errcode":0})"))});
        Press("Button4");
        const auto requests = peer.Requests();
        return requests.empty() ? std::string() : requests.front().target;
    }

    // What the Secret Service itself holds for the program, secrets included, as its own command-line tool reads it.
    static QString KeyringContent()
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                                   QStringLiteral("server"), QString::fromLatin1(kKeyringService)});
        tool.waitForFinished(20000);
        return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    }
};

TEST_F(KeyringTest, SavedPairsOutliveTheProgramFillTheBoxesAndAreForgotten)
{
    const QString secretA = RandomSecret(), secretB = RandomSecret();
    Remember(QStringLiteral("dingtestkey"), secretA, QStringLiteral("测试组织 test"));
    Remember(QStringLiteral("dingprodkey"), secretB, {});
    EXPECT_TRUE(dialogs.shown.empty());

    Restart();
    EXPECT_TRUE(Text("edit_AppKey").isEmpty());
    EXPECT_TRUE(Text("edit_AppSecret").isEmpty());
    struct Choice {
        int row;
        const char* appKey;
        const QString& secret;
    };
    for (const Choice& choice : {Choice{0, "dingtestkey", secretA}, Choice{1, "dingprodkey", secretB}}) {
        SCOPED_TRACE(choice.appKey);
        OpenByKeyboard();
        ASSERT_TRUE(Dialog()->isVisible());
        // The names with their AppKeys in the order saved; never a secret, neither in the list nor to a screen reader.
        EXPECT_EQ(ListShown(), (QStringList{QStringLiteral("测试组织 test (AppKey dingtestkey)"),
                                            QStringLiteral("dingprodkey (AppKey dingprodkey)")}));
        for (QWidget* widget : Dialog()->findChildren<QWidget*>()) {
            const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            for (QAccessible::Text text : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                EXPECT_FALSE(accessible->text(text).contains(choice.secret));
        }
        List()->setCurrentRow(choice.row);
        QTest::keyClick(List(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog()->isVisible(); }, 20000));
        EXPECT_EQ(Text("edit_AppKey"), QString::fromLatin1(choice.appKey));
        EXPECT_EQ(Control<QLineEdit>("edit_AppSecret")->echoMode(), QLineEdit::Password);
        // The next press asks for a token with the keys chosen: the one for the other keys is not used.
        EXPECT_EQ(TokenRequestOfNextPress(),
                  "/gettoken?appkey=" + std::string(choice.appKey) + "&appsecret=" + choice.secret.toStdString());
        EXPECT_FALSE(Log().contains(choice.secret));
    }
    EXPECT_TRUE(KeyringContent().contains(secretA));

    OpenByButton();
    List()->setCurrentRow(0);
    QTest::mouseClick(Dialog()->findChild<QPushButton*>(QStringLiteral("SavedKeysForget")), Qt::LeftButton);
    AwaitKeyring();
    EXPECT_EQ(ListShown(), QStringList{QStringLiteral("dingprodkey (AppKey dingprodkey)")});
    Dialog()->reject();
    const QString kept = KeyringContent();
    EXPECT_FALSE(kept.contains(secretA));
    EXPECT_FALSE(kept.contains(QStringLiteral("dingtestkey")));
    EXPECT_TRUE(kept.contains(secretB));

    // The keyring keeps its items encrypted on disk: no file under the home or /tmp holds a secret in plain text.
    QList<QByteArray> needles;
    for (const QString& secret : {secretA, secretB})
        needles += {secret.toUtf8(), secret.toUtf8().toBase64()};
    for (const QString& root : {QDir::homePath(), QStringLiteral("/tmp")})
        EXPECT_EQ(FilesHolding(root, needles), QStringList()) << root.toStdString();
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(KeyringTest, WithoutAKeyringTheBoxSaysSoAndNothingChanges)
{
    const QStringList before = FilesUnder(QDir::homePath());
    Type("edit_AppKey", QStringLiteral("dingtestkey"));
    Type("edit_AppSecret", QStringLiteral("typed secret"));
    for (bool byKeyboard : {false, true}) {
        dialogs.shown.clear();
        byKeyboard ? OpenByKeyboard() : OpenByButton();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Kind::Failure);
        EXPECT_TRUE(dialogs.shown[0].text.startsWith(
            QStringLiteral("The saved keys could not be read.\nNo keyring answers on this desktop")))
            << dialogs.shown[0].text.toStdString();
        EXPECT_FALSE(Dialog()->isVisible());
    }
    EXPECT_EQ(Text("edit_AppKey"), QStringLiteral("dingtestkey"));
    EXPECT_EQ(Text("edit_AppSecret"), QStringLiteral("typed secret"));
    EXPECT_EQ(FilesUnder(QDir::homePath()), before);
    // The tool works as before.
    EXPECT_EQ(TokenRequestOfNextPress(), "/gettoken?appkey=dingtestkey&appsecret=typed%20secret");
}

}  // namespace
