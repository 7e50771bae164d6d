// One QApplication for the binary, started at the scale that QT_SCALE_FACTOR in the environment gives, on three
// screens of the offscreen platform: a desktop on which the window has room at scale 2, a laptop's 1280x800 and a
// VGA screen, both smaller than the window at some scale.
#include "support/RuntimeFolder.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CORVINA_SCREENS_FILE);
    // The locale under which fontconfig picks Japanese faces for Han characters, as on a fresh machine.
    qputenv("LANG", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("CORVINA_SCREENSHOT_DIR"))
        qputenv("CORVINA_SCREENSHOT_DIR", CORVINA_SCREENSHOT_DIR);
    const PrivateRuntimeFolder runtimeFolder;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
