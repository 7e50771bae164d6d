// What a screen reader says without the focus moving there.
#pragma once

#include <QString>

class QWidget;

// Has a screen reader say `text` once, wherever the focus is: the window of `from` shows it as a notification.
void Announce(QWidget* from, const QString& text);

// What is said when a reply is added to the log under `header` (an operation's caption and its colon): the caption
// with the reply's errcode, and errmsg when the code is not 0, or else the reply's first line, cut short.
QString ReplyAnnouncement(const QString& header, const QString& reply);
