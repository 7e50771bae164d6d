// The program writes no file, the toolkit's file dialog included: a whole upload through the real dialogs runs in a
// child process with a home folder of its own, which must stay empty.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList EverythingUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

TEST(NoFileWritten, AnUploadThroughTheRealFileDialogLeavesTheHomeFolderEmpty)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    const QString tmp = root.filePath(QStringLiteral("tmp"));
    const QString files = root.filePath(QStringLiteral("files"));
    for (const QString& folder : {home, runtime, tmp, files})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString photo = files + "/photo.png";
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG not really");
    }
    const QDateTime photoModified = QFileInfo(photo).lastModified();

    const struct {
        const char* name;
        QString argument;
        QStringList expected;  // what the run leaves under the home and runtime folders
    } cases[] = {
        {"the program", photo, {}},
        // The same environment does catch what Qt's dialog writes when nothing stops it.
        {"a bare Qt file dialog",
         QStringLiteral("--bare-dialog"),
         {home + "/.config", home + "/.config/QtProject.conf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + "/.local/share");
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + "/.cache");
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + "/.local/state");
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("TMPDIR"), tmp);  // where the peer writes its CA file
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(CORVINA_UPLOAD_PROBE), {c.argument});
        ASSERT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0);

        QStringList left = EverythingUnder(home) + EverythingUnder(runtime);
        left.sort();
        EXPECT_EQ(left.join(u'\n').toStdString(), c.expected.join(u'\n').toStdString());
        QDir(home).removeRecursively();
        QDir().mkpath(home);
    }
    EXPECT_EQ(QFileInfo(photo).lastModified(), photoModified);
    EXPECT_EQ(QDir(files).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("photo.png")});
}

}  // namespace
