// The JSON window: its tree view, copying and closing.
#include "app/JsonWindow.h"

#include "app/JsonTreeModel.h"
#include "app/LogView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

// Shows one JSON reply as a tree and lets its values be copied, and keeps one such window for each
// log entry. JsonWindows answers the log's request by finding or making the entry's window; the
// window hands the reply's text to a JsonTreeModel it owns, and the tree view reads its rows from
// there. Copying goes back to the model for the current row's full value, not the shortened cell
// text. A window deletes itself on closing, which the keeper's pointers notice.
JsonWindow::JsonWindow(const QString& title, QString reply, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(new JsonTreeModel(std::move(reply), this)), tree_(new QTreeView(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("jsonWindow"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);

    tree_->setObjectName(QStringLiteral("jsonTree"));
    tree_->setAccessibleName(tr("Reply as a tree"));
    // Spares the view from measuring each row, which matters with the thousands a large array can
    // bring.
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setModel(model_);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(0, 220);
    tree_->expand(model_->index(0, 0));
    tree_->setCurrentIndex(model_->index(0, 0));

    auto* copyValue = new QAction(tr("Copy Value"), this);
    copyValue->setShortcut(QKeySequence::Copy);
    connect(copyValue, &QAction::triggered, this, &JsonWindow::CopyValue);
    auto* copyJson = new QAction(tr("Copy as Compact JSON"), this);
    copyJson->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(copyJson, &QAction::triggered, this, &JsonWindow::CopyJson);
    for (QAction* action : {copyValue, copyJson}) {
        // Keeps the two copy shortcuts to the tree and its children; Close below works from
        // anywhere in the window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        tree_->addAction(action);
    }
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Esc and Ctrl+W close it, as they close the other small windows of the desktop.
    auto* close = new QAction(tr("Close"), this);
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    tree_->installEventFilter(this);
    resize(640, 480);
}

// The tree view copies a cell's shown text on Ctrl+C by itself; here Ctrl+C copies the value the cell stands for.
bool JsonWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyValue();
        // Stops the event here, or the view's own copy would replace the clipboard with the cell's
        // text.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void JsonWindow::CopyValue() const
{
    const QModelIndex current = tree_->currentIndex();
    // With no current row the clipboard is left as it was.
    if (current.isValid())
        QApplication::clipboard()->setText(model_->ValueText(current));
}

void JsonWindow::CopyJson() const
{
    const QModelIndex current = tree_->currentIndex();
    if (current.isValid())
        QApplication::clipboard()->setText(model_->CompactJson(current));
}

JsonWindows::JsonWindows(LogView* log) : QObject(log), log_(log)
{
    setObjectName(QStringLiteral("jsonWindows"));
    connect(log_, &LogView::JsonRequested, this, &JsonWindows::Open);
}

JsonWindow* JsonWindows::Open(int entry)
{
    // The model's constructor needs JSON text, so any other entry gets no window, and callers must
    // expect null.
    if (!log_->EntryIsJson(entry))
        return nullptr;
    // A reference into `open_`, so the assignment below is what remembers the window. The QPointer
    // turns null when the window is deleted, and the next request then builds a new one.
    QPointer<JsonWindow>& open = open_[entry];
    if (!open) {
        open = new JsonWindow(tr("%1 — JSON").arg(log_->Document().EntryTitle(entry)),
                              log_->Document().EntryBody(entry).toString(), log_->window());
        open->setFont(log_->font());  // the log's faces, Simplified Chinese among them
        place_.Place(open, log_->window());
    }
    // Also reached for a window already open, which is brought to the front with its expanded rows
    // intact.
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}
