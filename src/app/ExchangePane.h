// The list of exchanges beside the log, made the first time it is shown.
#pragma once

#include "api/ExchangeRecord.h"

#include <QKeySequence>
#include <QObject>

#include <memory>
#include <vector>

class ExchangeList;
class LogEntryActions;
class LogView;
class QAction;
class QSplitter;

// "List of exchanges" (Ctrl+Shift+L anywhere in the window, and the log's context menu) shows or hides the list
// beside the log; Ctrl+Shift+S anywhere in the window exports every exchange. Until it is first shown nothing of it
// exists: the window starts and idles as without it. Then the log and the list share a splitter of their own in the
// log's place.
class ExchangePane : public QObject {
    Q_OBJECT

public:
    static const QKeySequence kToggle;
    // Every exchange of the run as a HAR file, from anywhere in the window.
    static const QKeySequence kExport;

    ExchangePane(LogView& log, LogEntryActions& actions, const ExchangeHistory& history, QWidget& window);

    QAction* ToggleAction() const { return toggle_; }
    // Null until first shown.
    ExchangeList* List() const { return list_; }
    void SetShown(bool shown);

signals:
    void ExportRequested(std::vector<std::shared_ptr<const ExchangeRecord>> records);

private:
    void Make();
    void ShowEntry(int entry);

    LogView& log_;
    LogEntryActions& actions_;
    const ExchangeHistory& history_;
    QAction* toggle_;
    ExchangeList* list_ = nullptr;
};
