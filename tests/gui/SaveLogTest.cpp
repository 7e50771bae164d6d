// Saving the log: Ctrl+S and the save dialog's proposal, the file equal to the pane's text byte for byte, and
// failures that name the path and the reason and change nothing.
#include "WindowFixture.h"
#include "app/LogSaver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class SaveLogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Ctrl+S in the window, the dialog answered with `path` and, each time it opens again after a failure, with the
    // next of `afterFailures` (empty for Cancel); returns once every answer was given and the last save has ended.
    void SaveTo(const QString& path, std::initializer_list<QString> afterFailures = {})
    {
        dialogs.saveAnswers.push_back(path);
        dialogs.saveAnswers.insert(dialogs.saveAnswers.end(), afterFailures);
        QTest::keyClick(Control<QLineEdit>("edchatid"), Qt::Key_S, Qt::ControlModifier);
        auto* saver = form->findChild<LogSaver*>();
        ASSERT_NE(saver, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !saver->Busy() && dialogs.saveAnswers.empty(); }));
    }

    // The folder a proposed path is in, and whether its name is a new timestamped one.
    static QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }
    static bool IsNewName(const QString& path)
    {
        return QRegularExpression(QStringLiteral("^corvina-log-\\d{8}-\\d{6}\\.txt$"))
            .match(QFileInfo(path).fileName())
            .hasMatch();
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    QTemporaryDir folder;
};

TEST_F(SaveLogTest, TheFileHoldsThePanesTextByteForByte)
{
    form->AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"name\":\"张伟 😀\"}"));
    form->AppendLogEntry(QStringLiteral("发送群消息(文本)：\r\n"),
                         QStringLiteral("line\u2028sep\r\nCR LF\nLF\rCR \u00e9\U0001F600"));
    const QString path = folder.filePath(QStringLiteral("saved log.txt"));

    SaveTo(path);

    EXPECT_EQ(Read(path), Control<LogView>("mmLogs")->Text().toUtf8());
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(dialogs.proposedSavePaths.size(), 1u);
    const QString proposed = dialogs.proposedSavePaths[0];
    EXPECT_EQ(FolderOf(proposed), QDir::homePath());
    EXPECT_TRUE(IsNewName(proposed)) << proposed.toStdString();
}

// The dialog proposes a new name in the folder the log was last saved to in this run: not where a save failed or
// was cancelled, and the home folder again for a window of a new run.
TEST_F(SaveLogTest, TheDialogProposesTheFolderLastSavedToInThisRun)
{
    form->AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{}"));
    const QDir into(folder.path());
    ASSERT_TRUE(into.mkdir(QStringLiteral("first")) && into.mkdir(QStringLiteral("second")));

    SaveTo(folder.filePath(QStringLiteral("first/a.txt")));
    SaveTo(folder.filePath(QStringLiteral("second/b.txt")));
    SaveTo(QString());
    SaveTo(folder.filePath(QStringLiteral("missing/c.txt")), {QString()});
    SaveTo(QString());
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("first/a.txt"))));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("second/b.txt"))));

    const std::vector<QString>& proposed = dialogs.proposedSavePaths;
    ASSERT_EQ(proposed.size(), 6u);
    const QString expectedFolders[] = {QDir::homePath(),
                                       folder.filePath(QStringLiteral("first")),
                                       folder.filePath(QStringLiteral("second")),
                                       folder.filePath(QStringLiteral("second")),
                                       folder.filePath(QStringLiteral("missing")),
                                       folder.filePath(QStringLiteral("second"))};
    for (size_t i = 0; i < proposed.size(); ++i) {
        SCOPED_TRACE(proposed[i].toStdString());
        EXPECT_EQ(FolderOf(proposed[i]), expectedFolders[i]);
        EXPECT_EQ(IsNewName(proposed[i]), i != 4);
    }
    EXPECT_EQ(proposed[4], folder.filePath(QStringLiteral("missing/c.txt")));

    form = std::make_unique<TForm1>(WithExchangeClock(PeerEndpoint(peer)), dialogs);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    SaveTo(QString());
    EXPECT_EQ(FolderOf(dialogs.proposedSavePaths.back()), QDir::homePath());
}

// After a failure (the box shown) the dialog opens again on the path that failed, as often as saving fails, until
// the user saves or cancels.
TEST_F(SaveLogTest, AfterAFailureTheDialogOpensAgainOnTheSamePath)
{
    form->AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"errcode\":0}"));
    const QString first = folder.filePath(QStringLiteral("no such folder/a.txt"));
    const QString second = folder.filePath(QStringLiteral("no such folder/b.txt"));
    const QString saved = folder.filePath(QStringLiteral("b.txt"));

    SaveTo(first, {second, saved});

    EXPECT_EQ(dialogs.Texts().size(), 2u);
    for (const auto& shown : dialogs.shown)
        EXPECT_EQ(shown.kind, RecordingDialogs::Kind::Failure);
    ASSERT_EQ(dialogs.proposedSavePaths.size(), 3u);
    EXPECT_EQ(dialogs.proposedSavePaths[1], first);
    EXPECT_EQ(dialogs.proposedSavePaths[2], second);
    EXPECT_EQ(Read(saved), Control<LogView>("mmLogs")->Text().toUtf8());
}

TEST_F(SaveLogTest, CancellingTheDialogWritesNothing)
{
    form->AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{}"));
    SaveTo(QString());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// A folder that cannot be written and one that does not exist: the failure box names the path and the reason, no
// file is left behind, and the log stays as it was.
TEST_F(SaveLogTest, AFolderThatCannotBeWrittenShowsTheBoxAndLeavesNoFile)
{
    form->AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{}"));
    const QString logText = Control<LogView>("mmLogs")->Text();
    // Root writes into any folder its mode forbids; nobody writes into /sys.
    const QString locked = geteuid() == 0 ? QStringLiteral("/sys") : folder.filePath(QStringLiteral("locked"));
    if (geteuid() != 0) {
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("locked")));
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    }
    // The box gives the reason the system gives for making a file there: no permission for a user; for root, the
    // read-only file system of /sys on some machines and its refusal on others.
    const auto systemReason = [](const QString& path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        EXPECT_LT(fd, 0) << path.toStdString() << " could be made";
        return QString::fromLocal8Bit(std::strerror(errno));
    };
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {locked + QStringLiteral("/corvina-log.txt"), systemReason(locked + QStringLiteral("/corvina-log.txt"))},
        {folder.filePath(QStringLiteral("no such folder/corvina-log.txt")),
         QStringLiteral("No such file or directory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialogs.shown.clear();
        SaveTo(c.path, {QString()});
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Kind::Failure);
        EXPECT_TRUE(dialogs.shown[0].text.contains(c.path)) << dialogs.shown[0].text.toStdString();
        EXPECT_TRUE(dialogs.shown[0].text.contains(c.reason)) << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(dialogs.proposedSavePaths.back(), c.path);
        const QDir into = QFileInfo(c.path).dir();
        EXPECT_TRUE(into.entryList({QStringLiteral("corvina-log*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
    EXPECT_EQ(Control<LogView>("mmLogs")->Text(), logText);
}

// A write that fails half-way (here: the file size limit, as a full disk would) leaves the old file whole. The limit
// is met in a process of its own whose SIGXFSZ has its default action, which ends a process that writes past it: the
// save must fail with its box instead, the window and its log alive.
TEST_F(SaveLogTest, AFailedWriteOverAnExistingFileLeavesItWhole)
{
    const QString path = folder.filePath(QStringLiteral("corvina-log.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old log\r\n");
    }
    form->AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QString(qsizetype{600} * 1024, u'张'));

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limited{};
            getrlimit(RLIMIT_FSIZE, &limited);
            limited.rlim_cur = 1 << 20;
            setrlimit(RLIMIT_FSIZE, &limited);
            SaveTo(path, {QString()});
            const bool shown = dialogs.shown.size() == 1 && dialogs.shown[0].text.contains(path) &&
                               dialogs.shown[0].text.contains(QLatin1String("too large"));
            const bool whole = Read(path) == QByteArray("the old log\r\n") &&
                               QDir(folder.path()).entryList(QDir::Files | QDir::Hidden) ==
                                   QStringList{QStringLiteral("corvina-log.txt")};
            std::fprintf(stderr, "box shown: %d, old file whole: %d\n", int(shown), int(whole));
            std::_Exit(shown && whole ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "box shown: 1, old file whole: 1");
    EXPECT_EQ(Read(path), QByteArray("the old log\r\n"));

    // Without the fault the same save replaces the file whole.
    SaveTo(path);
    EXPECT_EQ(Read(path), Control<LogView>("mmLogs")->Text().toUtf8());
    EXPECT_TRUE(dialogs.shown.empty());
}

// Only a regular file is replaced, keeping its permissions, and a link only to one; a new log is the user's alone.
TEST_F(SaveLogTest, OnlyARegularFileIsReplacedAndANewOneIsTheUsersAlone)
{
    form->AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{}"));
    const QByteArray logBytes = Control<LogView>("mmLogs")->Text().toUtf8();
    const auto at = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    const auto native = [](const QString& path) { return QFile::encodeName(path); };
    const auto modeOf = [&](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(native(path).constData(), &st), 0) << path.toStdString();
        return st;
    };
    const mode_t oldMask = ::umask(022);

    ASSERT_EQ(::mkfifo(native(at("pipe")).constData(), 0644), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    ASSERT_EQ(::symlink(native(at("nothing")).constData(), native(at("dangling")).constData()), 0);
    ASSERT_EQ(::symlink(native(at("pipe")).constData(), native(at("to pipe")).constData()), 0);
    const struct {
        const char* name;
        const char* reason;
    } refused[] = {
        {"pipe", "it is a named pipe (FIFO), not a regular file"},
        {"to pipe", "it is a named pipe (FIFO), not a regular file"},
        {"folder", "it is a folder, not a regular file"},
        {"dangling", "it is a symbolic link to a file that does not exist"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        SaveTo(at(c.name), {QString()});
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Kind::Failure);
        EXPECT_TRUE(dialogs.shown[0].text.contains(at(c.name))) << dialogs.shown[0].text.toStdString();
        EXPECT_TRUE(dialogs.shown[0].text.endsWith(QLatin1String(c.reason))) << dialogs.shown[0].text.toStdString();
    }
    EXPECT_TRUE(S_ISFIFO(modeOf(at("pipe")).st_mode));
    EXPECT_TRUE(S_ISLNK(modeOf(at("dangling")).st_mode));
    EXPECT_FALSE(QFileInfo::exists(at("nothing")));

    // A read-only file keeps its mode; a link to a regular file writes that file and stays a link.
    {
        QFile file(at("read-only"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    ASSERT_EQ(::chmod(native(at("read-only")).constData(), 0444), 0);
    ASSERT_EQ(::symlink(native(at("read-only")).constData(), native(at("link")).constData()), 0);
    dialogs.shown.clear();
    SaveTo(at("new"));
    SaveTo(at("link"));
    EXPECT_TRUE(dialogs.shown.empty()) << (dialogs.shown.empty() ? "" : dialogs.shown[0].text.toStdString());
    EXPECT_EQ(modeOf(at("new")).st_mode & 07777, 0600u);
    EXPECT_EQ(Read(at("new")), logBytes);
    EXPECT_EQ(modeOf(at("read-only")).st_mode & 07777, 0444u);
    EXPECT_TRUE(S_ISLNK(modeOf(at("link")).st_mode));
    EXPECT_EQ(Read(at("read-only")), logBytes);
    ::umask(oldMask);
}

}  // namespace
