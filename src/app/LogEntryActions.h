// What the log pane offers with the exchange behind an entry, and the saving of the whole log.
#pragma once

#include "api/ExchangeRecord.h"
#include "app/SideWindowPlace.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

class ExchangeWindow;
class LogView;
class QAction;
class QMenu;
struct RequestRecord;

// The actions on an exchange: "Show exchange", "Send again" and "Copy as curl command", for the log entry at the
// caret (their shortcuts) or the one the context menu opens for, and for a row of the list of exchanges; and
// "Save log…", which the window carries out. A child of the pane, which it joins the context menu of. It follows
// the run's exchanges (Follow): the entry that holds an exchange's reply gets its note, time, status and duration,
// and its mark when the reply's errcode is not 0.
class LogEntryActions : public QObject {
    Q_OBJECT

public:
    static const QKeySequence kCopyAsCurl;
    static const QKeySequence kShowExchange;
    static const QKeySequence kSendAgain;

    explicit LogEntryActions(LogView* view);

    // The history whose records the entries hold, from now on and for the records it holds already.
    void Follow(const ExchangeHistory* history);
    // The exchange whose reply the entry holds; null for none.
    std::shared_ptr<const ExchangeRecord> RecordOf(int entry) const;
    // "Show list of exchanges" joins the log's context menu.
    void SetListAction(QAction* action) { listAction_ = action; }

    // The exchange's request as a curl command, to the clipboard and, where there is one, the primary selection.
    void CopyAsCurl(int entry) const;
    void CopyAsCurl(const std::shared_ptr<const ExchangeRecord>& record) const;
    // The exchange's window, made on first use and raised after; null when there is no exchange.
    ExchangeWindow* ShowExchange(int entry);
    ExchangeWindow* ShowExchange(const std::shared_ptr<const ExchangeRecord>& record);
    // Asks for the exchange's request to be sent again (SendAgainRequested), when it may be.
    void SendAgain(const std::shared_ptr<const ExchangeRecord>& record);
    static bool CanCopyAsCurl(const ExchangeRecord* record);
    static bool CanSendAgain(const ExchangeRecord* record);
    // The three actions on `record` (null for none: then they are off), with their shortcuts.
    void AddRecordActions(QMenu* menu, const std::shared_ptr<const ExchangeRecord>& record);

signals:
    // "Save log…" or Ctrl+S anywhere in the pane's window.
    void SaveLogRequested();
    void SendAgainRequested(std::shared_ptr<const ExchangeRecord> record);

private:
    // Adds the actions to the pane's context menu, for `entry` (-1 for none).
    void AddTo(QMenu* menu, int entry);
    void RecordAdded(int index);
    int CaretEntry() const;

    LogView* view_;
    const ExchangeHistory* history_ = nullptr;
    std::vector<int> recordOfEntry_;  // per log entry, the index of its record in the history; -1 for none
    QAction* listAction_ = nullptr;
    std::map<const ExchangeRecord*, QPointer<ExchangeWindow>> windows_;
    SideWindowPlace place_;
};
