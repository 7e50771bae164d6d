// The GUI tests drive the real window, so one QApplication lives for the whole binary.
#include "support/RuntimeFolder.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    // The same conditions on every machine: no display, one time zone, a locale whose fonts pick Japanese Han faces.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    qputenv("LANG", "C.UTF-8");
    // A home of its own, so that a test can tell whether the program wrote any file.
    char home[] = "/tmp/corvina-home-XXXXXX";
    if (!mkdtemp(home))
        return 2;
    qputenv("HOME", home);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qunsetenv(variable);
    const PrivateRuntimeFolder runtimeFolder;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvina"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return result;
}
