// Start-up and end of the program: the application, its icon, the window, the message loop.
#include "app/QtUserDialogs.h"
#include "app/Startup.h"
#include "app/TForm1.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QString>

#include <optional>

namespace {

// Drawn from corvina.svg; bitmaps, because Qt draws SVG only where its svg plug-ins are installed.
QIcon ApplicationIcon()
{
    // Read as PNG by name: QIcon::addFile would first load every image-format plug-in installed (SVG, JPEG, GIF,
    // ICO and their libraries) to ask each whether it reads the file.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImageReader reader(QStringLiteral(":/icons/corvina-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 || DisplayMissing())
        return RunWithoutWindow(argc, argv);
    KeepSessionBusFromAutolaunching();
    // The icons live in the window's static library, whose resources the linker would otherwise drop.
    Q_INIT_RESOURCE(corvina);

    std::optional<DisplayFailureReport> displayFailure(std::in_place);
    QApplication app(argc, argv);
    displayFailure.reset();
    InstallTranslations();
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvina"));
    // Wayland compositors find the installed launcher and icon of a window by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.corvina.corvina"));
    QApplication::setWindowIcon(ApplicationIcon());


    // Message boxes, drop-down lists and the calendar are windows of their own, which take the application's font
    // rather than the main window's. Set before the window is made, it is also the font the form's pages are built in
    // before they join the window, so that no control is measured in the platform's faces first.
    QApplication::setFont(TForm1::FormFont());

    QtUserDialogs dialogs;
    TForm1 window(Endpoint::Production(), dialogs);
    Form1 = &window;

    window.show();
    return app.exec();
}
