// Where the side windows (a reply as a tree, a request as sent) open: beside the main window.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

// The frame of a side window of `frame` size next to the main window's frame `main`, inside `room`: right of it
// where there is room, else left of it, else on the side with more room, at that edge of `room` and over the main
// window as little as it can be. Its top is the main window's, moved into `room`; it is no larger than `room`.
QRect FrameBeside(const QRect& main, QSize frame, const QRect& room);

// Opens the side windows of one kind: the first beside the main window, and once the user has moved one, every
// later one where that one was, for as long as the program runs.
class SideWindowPlace : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Places `window`, not yet shown, for its first show; `main` is the main window.
    void Place(QWidget* window, const QWidget* main);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the user put the last window moved, as its client's position.
    std::optional<QPoint> moved_;
};
