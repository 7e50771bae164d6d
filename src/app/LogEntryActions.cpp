// The actions on an exchange from the log and the list: its window, the curl command, sending it again; the notes
// of the log's entries; and the request to save the log.
#include "app/LogEntryActions.h"

#include "api/CurlCommand.h"
#include "app/ExchangeListModel.h"
#include "app/ExchangeWindow.h"
#include "app/LogView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

// Ties log entries to the exchanges behind them and offers actions on those exchanges. Follow
// replays the records a history already holds and then listens for new ones; RecordAdded indexes
// each by its log entry and hands the pane its note. Shortcuts and menu items both end in the
// overloads that take a record, the entry versions going through RecordOf first. Saving and
// sending are only requested here, through signals.
const QKeySequence LogEntryActions::kCopyAsCurl(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
const QKeySequence LogEntryActions::kShowExchange(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
const QKeySequence LogEntryActions::kSendAgain(Qt::CTRL | Qt::SHIFT | Qt::Key_Return);

LogEntryActions::LogEntryActions(LogView* view) : QObject(view), view_(view)
{
    setObjectName(QStringLiteral("logEntryActions"));
    connect(view, &LogView::ContextMenuAboutToShow, this, &LogEntryActions::AddTo);
    // The action has to be added to the pane, not just parented to it, or its shortcut would have
    // no widget to be active in.
    const auto add = [view](const char* name, const QKeySequence& keys, Qt::ShortcutContext context) {
        auto* action = new QAction(view);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setShortcutContext(context);
        view->addAction(action);
        return action;
    };
    // The entry at the caret while the pane has the focus; saving from anywhere in the window.
    connect(add("logCopyAsCurlAction", kCopyAsCurl, Qt::WidgetShortcut), &QAction::triggered, this,
            [this] { CopyAsCurl(CaretEntry()); });
    connect(add("logShowExchangeAction", kShowExchange, Qt::WidgetShortcut), &QAction::triggered, this,
            [this] { ShowExchange(CaretEntry()); });
    connect(add("logSendAgainAction", kSendAgain, Qt::WidgetShortcut), &QAction::triggered, this,
            [this] { SendAgain(RecordOf(CaretEntry())); });
    connect(add("logSaveAction", QKeySequence::Save, Qt::WindowShortcut), &QAction::triggered, this,
            &LogEntryActions::SaveLogRequested);
}

// The old index is dropped first because its numbers mean nothing in another history. Null stops
// there, after which RecordOf finds no exchange for any entry.
void LogEntryActions::Follow(const ExchangeHistory* history)
{
    history_ = history;
    recordOfEntry_.clear();
    if (!history)
        return;
    connect(history, &ExchangeHistory::Added, this, &LogEntryActions::RecordAdded);
    for (size_t i = 0; i < history->Records().size(); ++i)
        RecordAdded(int(i));
}

// A record without a log entry is skipped. The pane ignores a note for an entry it does not have
// yet, so the entry must be appended before its record is announced.
void LogEntryActions::RecordAdded(int index)
{
    const ExchangeRecord& record = *history_->Records()[size_t(index)];
    if (record.logEntry < 0)
        return;
    // Entries without an exchange leave gaps: with 2 slots and a record for entry 5, the vector
    // grows to 6 and entries 2 to 4 hold -1.
    if (recordOfEntry_.size() <= size_t(record.logEntry))
        recordOfEntry_.resize(size_t(record.logEntry) + 1, -1);
    recordOfEntry_[size_t(record.logEntry)] = index;
    // An absent errcode counts as no warning, just as 0 does.
    const bool marked = record.errcode && *record.errcode != 0;
    view_->SetEntryNote(record.logEntry, ExchangeText::Note(record),
                        marked ? ExchangeText::Warning(record) : QString());
}

// Every miss gives null: no history, a negative entry, one past the index, or a gap holding -1.
// Callers can therefore pass an entry number unchecked.
std::shared_ptr<const ExchangeRecord> LogEntryActions::RecordOf(int entry) const
{
    if (!history_ || entry < 0 || size_t(entry) >= recordOfEntry_.size() || recordOfEntry_[size_t(entry)] < 0)
        return {};
    return history_->Records()[size_t(recordOfEntry_[size_t(entry)])];
}

bool LogEntryActions::CanCopyAsCurl(const ExchangeRecord* record)
{
    // The token request would need the AppSecret on the command line.
    return record && record->request && !record->tokenRequest;
}

bool LogEntryActions::CanSendAgain(const ExchangeRecord* record) { return CanCopyAsCurl(record); }

// The lambdas hold the shared pointer, so the record outlives the menu's use of it.
void LogEntryActions::AddRecordActions(QMenu* menu, const std::shared_ptr<const ExchangeRecord>& record)
{
    QAction* show = menu->addAction(tr("Show exchange"), this, [this, record] { ShowExchange(record); });
    show->setShortcut(kShowExchange);
    show->setEnabled(record != nullptr);
    QAction* again = menu->addAction(tr("Send again"), this, [this, record] { SendAgain(record); });
    again->setShortcut(kSendAgain);
    again->setEnabled(CanSendAgain(record.get()));
    QAction* curl = menu->addAction(tr("Copy as curl command"), this, [this, record] { CopyAsCurl(record); });
    curl->setShortcut(kCopyAsCurl);
    curl->setEnabled(CanCopyAsCurl(record.get()));
}

void LogEntryActions::AddTo(QMenu* menu, int entry)
{
    menu->addSeparator();
    AddRecordActions(menu, RecordOf(entry));
    menu->addSeparator();
    // Null until SetListAction is called; the menu then goes without this item.
    if (listAction_)
        menu->addAction(listAction_);
    menu->addAction(tr("Save log…"), this, &LogEntryActions::SaveLogRequested)->setShortcut(QKeySequence::Save);
}

void LogEntryActions::CopyAsCurl(int entry) const { CopyAsCurl(RecordOf(entry)); }

void LogEntryActions::CopyAsCurl(const std::shared_ptr<const ExchangeRecord>& record) const
{
    // Checked again because the pane's own shortcut actions are never disabled, and the request is
    // dereferenced below.
    if (!CanCopyAsCurl(record.get()))
        return;
    const QString command = QString::fromStdString(CurlCommand(*record->request));
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(command);
    if (clipboard->supportsSelection())
        clipboard->setText(command, QClipboard::Selection);
}

ExchangeWindow* LogEntryActions::ShowExchange(int entry) { return ShowExchange(RecordOf(entry)); }

ExchangeWindow* LogEntryActions::ShowExchange(const std::shared_ptr<const ExchangeRecord>& record)
{
    if (!record)
        return nullptr;
    // Keyed by the record's address. The QPointer turns null when its window is destroyed, so the
    // next call builds a new one in the same slot.
    QPointer<ExchangeWindow>& window = windows_[record.get()];
    if (!window) {
        // The reply text comes from the pane; a record with no entry there, such as logEntry -1,
        // gets an empty body.
        const QString body = record->logEntry >= 0 && record->logEntry < int(view_->Entries().size())
                                 ? view_->Document().EntryBody(record->logEntry).toString()
                                 : QString();
        window = new ExchangeWindow(tr("%1 — Exchange").arg(record->caption), record, body, view_->window());
        window->setFont(view_->font());  // the log's faces, Simplified Chinese among them
        place_.Place(window, view_->window());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// A record that may not be sent is dropped silently, which covers the shortcut used on an entry
// without an exchange.
void LogEntryActions::SendAgain(const std::shared_ptr<const ExchangeRecord>& record)
{
    if (CanSendAgain(record.get()))
        emit SendAgainRequested(record);
}

int LogEntryActions::CaretEntry() const { return view_->EntryAt(view_->CursorPosition()); }
