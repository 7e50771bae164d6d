// The side windows' place: beside the main window, or where the user last moved one.
#include "app/SideWindowPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Where the window's client was put, kept on the window.
const char* const kPlacedAt = "corvinaPlacedAt";

// A move by a pixel or two is the window manager rounding the frame, not the user.
constexpr int kLeastMove = 3;

int Within(int start, int length, int roomStart, int roomLength)
{
    return std::max(roomStart, std::min(start, roomStart + roomLength - length));
}

}  // namespace

QRect FrameBeside(const QRect& main, QSize frame, const QRect& room)
{
    frame = frame.boundedTo(room.size());
    const int rightRoom = room.x() + room.width() - (main.x() + main.width());
    const int leftRoom = main.x() - room.x();
    int x = 0;
    if (rightRoom >= frame.width())
        x = main.x() + main.width();
    else if (leftRoom >= frame.width())
        x = main.x() - frame.width();
    else if (rightRoom >= leftRoom)
        x = room.x() + room.width() - frame.width();
    else
        x = room.x();
    return QRect(QPoint(x, Within(main.y(), frame.height(), room.y(), room.height())), frame);
}

void SideWindowPlace::Place(QWidget* window, const QWidget* main)
{
    // A Wayland client cannot place its windows; the compositor does.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QScreen* screen = main->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The side window has no frame before it is shown; the window manager gives it the main window's.
    const QMargins frame = main->windowHandle() ? main->windowHandle()->frameMargins() : QMargins();
    QRect placed;
    if (moved_) {
        const QRect outer(*moved_ - QPoint(frame.left(), frame.top()), window->size().grownBy(frame));
        placed = QRect(QPoint(Within(outer.x(), outer.width(), room.x(), room.width()),
                              Within(outer.y(), outer.height(), room.y(), room.height())),
                       outer.size().boundedTo(room.size()));
    } else {
        // The window's own frame: once the main window is placed, at scale 2 the widget's reads a title bar too low.
        const QRect mainFrame = main->windowHandle() ? main->windowHandle()->frameGeometry() : main->frameGeometry();
        placed = FrameBeside(mainFrame, window->size().grownBy(frame), room);
    }
    const QRect client = placed.marginsRemoved(frame);
    window->setGeometry(client);
    window->setProperty(kPlacedAt, client.topLeft());
    window->installEventFilter(this);
}

bool SideWindowPlace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move && watched->isWidgetType()) {
        const auto* window = static_cast<QWidget*>(watched);
        const QPoint at = window->geometry().topLeft();
        if (window->isVisible() && (at - window->property(kPlacedAt).toPoint()).manhattanLength() >= kLeastMove)
            moved_ = at;
    }
    return QObject::eventFilter(watched, event);
}
