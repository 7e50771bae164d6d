// The GUI tests drive the real window, so one QApplication lives for the whole binary.
#include <QApplication>
#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char** argv)
{
    // The same conditions on every machine: no display, one time zone, a locale whose fonts pick Japanese Han faces.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    qputenv("LANG", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("CORVINA_SCREENSHOT_DIR"))
        qputenv("CORVINA_SCREENSHOT_DIR", CORVINA_SCREENSHOT_DIR);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvina"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
