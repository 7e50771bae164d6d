// Start-up and end of the program: the application, its icon, the window, the message loop.
#include "app/QtUserDialogs.h"
#include "app/Startup.h"
#include "app/TForm1.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Drawn from corvina.svg; bitmaps, because Qt draws SVG only where its svg plug-ins are installed.
QIcon DecodedApplicationIcon()
{
    // Read as PNG by name: QIcon::addFile would first load every image-format plug-in installed (SVG, JPEG, GIF,
    // ICO and their libraries) to ask each whether it reads the file.
    QIcon icon;
    for (int size : kIconSizes) {
        QImageReader reader(QStringLiteral(":/icons/corvina-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

// The application's icon, decoded when something first draws it or asks for one of its images: the X window
// manager's copy is asked for when the window is mapped, while a platform that shows no icon (offscreen) never
// decodes the seven images. Which sizes there are is known without decoding.
class ApplicationIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Decoded().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Decoded().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Decoded().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        // As for the decoded icon, whose images were all added for the normal mode and the off state.
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (int size : kIconSizes)
                sizes.append(QSize(size, size));
        }
        return sizes;
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("CorvinaApplicationIcon"); }
    QIconEngine* clone() const override { return new ApplicationIconEngine(*this); }

private:
    QIcon& Decoded()
    {
        if (!*decoded_)
            decoded_->emplace(DecodedApplicationIcon());
        return **decoded_;
    }

    // Shared with the engine's copies, so that it is decoded once.
    std::shared_ptr<std::optional<QIcon>> decoded_ = std::make_shared<std::optional<QIcon>>();
};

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
    QApplication::setWindowIcon(QIcon(new ApplicationIconEngine));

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
