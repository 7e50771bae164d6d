// One QApplication for the binary, started at the scale that QT_SCALE_FACTOR in the environment gives.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The locale under which fontconfig picks Japanese faces for Han characters, as on a fresh machine.
    qputenv("LANG", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("CORVINA_SCREENSHOT_DIR"))
        qputenv("CORVINA_SCREENSHOT_DIR", CORVINA_SCREENSHOT_DIR);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
