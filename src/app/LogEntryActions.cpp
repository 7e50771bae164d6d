// The log pane's request actions: the curl command, the request window, and the request to save the log.
#include "app/LogEntryActions.h"

#include "api/CurlCommand.h"
#include "app/LogView.h"
#include "app/RequestWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace {

const QKeySequence kCopyAsCurl(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
const QKeySequence kShowRequest(Qt::CTRL | Qt::SHIFT | Qt::Key_R);

}  // namespace

LogEntryActions::LogEntryActions(LogView* view) : QObject(view), view_(view)
{
    setObjectName(QStringLiteral("logEntryActions"));
    connect(view, &LogView::ContextMenuAboutToShow, this, &LogEntryActions::AddTo);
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
    connect(add("logShowRequestAction", kShowRequest, Qt::WidgetShortcut), &QAction::triggered, this,
            [this] { ShowRequest(CaretEntry()); });
    connect(add("logSaveAction", QKeySequence::Save, Qt::WindowShortcut), &QAction::triggered, this,
            &LogEntryActions::SaveLogRequested);
}

void LogEntryActions::AddTo(QMenu* menu, int entry)
{
    const bool sent = RequestOf(entry) != nullptr;
    menu->addSeparator();
    QAction* curl = menu->addAction(tr("Copy as curl command"), this, [this, entry] { CopyAsCurl(entry); });
    curl->setShortcut(kCopyAsCurl);
    curl->setEnabled(sent);
    QAction* show = menu->addAction(tr("Show request"), this, [this, entry] { ShowRequest(entry); });
    show->setShortcut(kShowRequest);
    show->setEnabled(sent);
    menu->addSeparator();
    menu->addAction(tr("Save log…"), this, &LogEntryActions::SaveLogRequested)->setShortcut(QKeySequence::Save);
}

void LogEntryActions::CopyAsCurl(int entry) const
{
    const RequestRecord* request = RequestOf(entry);
    if (!request)
        return;
    const QString command = QString::fromStdString(CurlCommand(*request));
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(command);
    if (clipboard->supportsSelection())
        clipboard->setText(command, QClipboard::Selection);
}

RequestWindow* LogEntryActions::ShowRequest(int entry)
{
    const RequestRecord* request = RequestOf(entry);
    if (!request)
        return nullptr;
    QPointer<RequestWindow>& window = windows_[request];
    if (!window) {
        window =
            new RequestWindow(tr("%1 — Request").arg(view_->Document().EntryTitle(entry)), *request, view_->window());
        window->setFont(view_->font());  // the log's faces, Simplified Chinese among them
        place_.Place(window, view_->window());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

const RequestRecord* LogEntryActions::RequestOf(int entry) const
{
    if (entry < 0 || entry >= static_cast<int>(view_->Entries().size()))
        return nullptr;
    return view_->Entries()[static_cast<size_t>(entry)].request.get();
}

int LogEntryActions::CaretEntry() const { return view_->EntryAt(view_->CursorPosition()); }
