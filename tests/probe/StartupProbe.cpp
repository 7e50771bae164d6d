// The program's start-up up to its first window on the screen, then the end, for the test that a run without a
// session bus writes no file.
//   corvina_startup_probe           the program's own start-up
//   corvina_startup_probe --bare    the same without keeping the session bus from starting, to show what the test
//   catches
#include "app/TForm1.h"
#include "app/QtUserDialogs.h"
#include "app/Startup.h"

#include <QApplication>
#include <QTest>

#include <cstring>

int main(int argc, char** argv)
{
    if (!(argc == 2 && std::strcmp(argv[1], "--bare") == 0))
        KeepSessionBusFromAutolaunching();
    QApplication app(argc, argv);
    QtUserDialogs dialogs;
    TForm1 window(Endpoint::Production(), dialogs);
    window.show();
    return QTest::qWaitForWindowExposed(&window) ? 0 : 1;
}
