// One QApplication for the binary, in the locale that LANG in the environment names (ctest runs it under
// zh_CN.UTF-8, C.UTF-8 and de_DE.UTF-8), with the program's translations installed as the program installs them.
#include "app/Startup.h"
#include "support/RuntimeFolder.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // LANG alone decides, as on a machine where nothing else is set.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(variable);
    const PrivateRuntimeFolder runtimeFolder;
    QApplication app(argc, argv);
    InstallTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
