// One QApplication for the binary, in the locale that LANG in the environment names (ctest runs it once under
// zh_CN.UTF-8 and once under C.UTF-8), with the program's translations installed as the program installs them.
#include "app/Startup.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // LANG alone decides, as on a machine where nothing else is set.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(variable);
    QApplication app(argc, argv);
    const char* wanted = std::getenv("LANG");
    const char* active = std::setlocale(LC_MESSAGES, nullptr);
    if (wanted && active && std::strcmp(wanted, active) != 0) {
        std::fprintf(stderr, "the locale %s is not installed (scripts/setup.sh generates it)\n", wanted);
        return 2;
    }
    InstallTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
