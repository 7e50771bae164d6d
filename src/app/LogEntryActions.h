// What the log pane offers with the request behind an entry, and the saving of the whole log.
#pragma once

#include "app/SideWindowPlace.h"

#include <QObject>
#include <QPointer>

#include <map>

class LogView;
class QMenu;
class RequestWindow;
struct RequestRecord;

// The pane's actions around what was sent: "Copy as curl command" and "Show request" for the entry at the caret
// (their shortcuts) or the one the context menu opens for, and "Save log…", which the window carries out. A child
// of the pane, which it joins the context menu of.
class LogEntryActions : public QObject {
    Q_OBJECT

public:
    explicit LogEntryActions(LogView* view);

    // The entry's request as a curl command, to the clipboard and, where there is one, the primary selection.
    void CopyAsCurl(int entry) const;
    // The entry's request window, made on first use and raised after; null when the entry has no request.
    RequestWindow* ShowRequest(int entry);

signals:
    // "Save log…" or Ctrl+S anywhere in the pane's window.
    void SaveLogRequested();

private:
    // Adds the three to the pane's context menu, for `entry` (-1 for none).
    void AddTo(QMenu* menu, int entry);
    const RequestRecord* RequestOf(int entry) const;
    int CaretEntry() const;

    LogView* view_;
    std::map<const RequestRecord*, QPointer<RequestWindow>> windows_;
    SideWindowPlace place_;
};
