// The GUI tests drive the real window, so one QApplication lives for the whole binary.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvina"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
