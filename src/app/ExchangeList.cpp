// The list of exchanges: the filter box, the table, its keys and its context menu.
#include "app/ExchangeList.h"

#include "app/ExchangeListModel.h"
#include "app/ExchangePane.h"
#include "app/LogEntryActions.h"

#include <QAction>
#include <QFontMetrics>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

// Shows the exchanges in a table with a filter box and turns what the user does there into signals
// and calls on LogEntryActions. Filter text goes to the model; a chosen row, a key or a menu comes
// back as a row number, which RecordAt turns into a record of the model as it is shown. Choosing a
// row emits EntryChosen unless quiet_ is set, which SelectNewest does around its own selection.
// Exports leave as ExportRequested, with either the whole history or the selected rows.
ExchangeList::ExchangeList(const ExchangeHistory& history, LogEntryActions& actions, QWidget* parent)
    : QWidget(parent),
      history_(history),
      actions_(actions),
      model_(new ExchangeListModel(history, this)),
      filter_(new QLineEdit(this)),
      table_(new QTableView(this))
{
    setObjectName(QStringLiteral("exchangeList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(filter_);
    column->addWidget(table_);

    filter_->setObjectName(QStringLiteral("exchangeFilter"));
    filter_->setPlaceholderText(tr("Filter exchanges"));
    filter_->setAccessibleName(tr("Filter exchanges"));
    filter_->setAccessibleDescription(
        tr("Keeps the rows whose button, method, path, status, errcode or outcome hold the text, case aside"));
    filter_->setToolTip(filter_->accessibleDescription());
    filter_->setClearButtonEnabled(true);
    connect(filter_, &QLineEdit::textChanged, model_, &ExchangeListModel::SetFilter);

    table_->setObjectName(QStringLiteral("exchangeTable"));
    table_->setAccessibleName(tr("Exchanges"));
    table_->setAccessibleDescription(tr("Every exchange of this run, newest last; Enter shows the whole exchange"));
    // Comes before the column widths and the selection connection below: the header has no
    // sections without a model, and setModel gives the table a new selection model.
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current section; section -1 puts the model
    // back in its own order, so this has to come after it.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Lets further clicks on a header take the sorting away again, back to the model's own order.
    table_->horizontalHeader()->setSortIndicatorClearable(true);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setHighlightSections(false);
    // Rows of one height and columns sized from the face, not from their contents: nothing goes through every row.
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // Each column as wide as a typical cell of it, or its header when that is wider.
    const QString samples[ExchangeListModel::ColumnCount] = {QStringLiteral("2026-12-31T10:05:09+08:00"),
                                                             QStringLiteral("发送群消息(文本)"),
                                                             QStringLiteral("POST"),
                                                             QStringLiteral("/department/list?access_token=***"),
                                                             QStringLiteral("404"),
                                                             QStringLiteral("400140"),
                                                             QStringLiteral("1,234 ms"),
                                                             QStringLiteral("12.3 kB"),
                                                             ExchangeListModel::tr("Cancelled after sending")};
    const QFontMetrics metrics = table_->fontMetrics();
    // The samples are read by column number, so they have to stay in the order of the model's
    // columns. For a cell 200 wide, a header text 60 wide, a line height of 16 and an average
    // character of 7, the width is max(200, 60 + 16) + 3 * 7 = 221.
    for (int c = 0; c < ExchangeListModel::ColumnCount; ++c) {
        const QString header = model_->headerData(c, Qt::Horizontal).toString();
        table_->setColumnWidth(
            c, std::max(metrics.horizontalAdvance(samples[c]), metrics.horizontalAdvance(header) + metrics.height()) +
                   3 * metrics.averageCharWidth());
    }
    // Giving the list the focus puts it in the table, not in the filter box.
    setFocusProxy(table_);

    // The newest row stays in view while the table is at its end.
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        // Asked before the insertion, because the new row may raise the maximum and a table at its
        // end would then no longer look so. When all rows fit, value and maximum are equal and the
        // table counts as following.
        QScrollBar* bar = table_->verticalScrollBar();
        table_->setProperty("following", bar->value() >= bar->maximum());
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        // While a filter is set the view stays put, even if the table was at its end.
        if (table_->property("following").toBool() && model_->Filter().isEmpty())
            table_->scrollToBottom();
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& row) {
        const auto record = model_->RecordAt(row.row());
        // Reached by mouse, keys and setCurrentIndex alike, hence quiet_. A negative logEntry
        // stands for no entry to go to.
        if (!quiet_ && record && record->logEntry >= 0)
            emit EntryChosen(record->logEntry);
    });
    connect(table_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& row) { actions_.ShowExchange(model_->RecordAt(row.row())); });

    const auto add = [this](const QKeySequence& keys, auto&& handler) {
        auto* action = new QAction(table_);
        action->setShortcut(keys);
        // The action is added to the list itself, not to the table, so the keys work from the
        // filter box too, but not from elsewhere in the window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    add(LogEntryActions::kShowExchange, [this] { actions_.ShowExchange(CurrentRecord()); });
    add(LogEntryActions::kSendAgain, [this] { actions_.SendAgain(CurrentRecord()); });
    add(LogEntryActions::kCopyAsCurl, [this] { actions_.CopyAsCurl(CurrentRecord()); });
    add(QKeySequence(Qt::SHIFT | Qt::Key_F10), [this] {
        const QModelIndex current = table_->currentIndex();
        const QRect cell = table_->visualRect(current);
        // The current row may be scrolled out of view, or there may be none; the menu then opens
        // in the middle of the table but is still built for the current row.
        const bool seen = current.isValid() && table_->viewport()->rect().intersects(cell);
        ShowContextMenu(table_->viewport()->mapToGlobal(seen ? cell.bottomLeft() : table_->viewport()->rect().center()),
                        current.row());
    });
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        // The mouse opens it on the row under the pointer, the Menu key on the current row.
        QModelIndex row = table_->indexAt(at);
        // Empty space below the last row also falls back to the current row, while the menu opens
        // at the requested point in either case.
        if (!table_->viewport()->rect().contains(at) || !row.isValid())
            row = table_->currentIndex();
        ShowContextMenu(table_->viewport()->mapToGlobal(at), row.row());
    });
}

void ExchangeList::SelectNewest()
{
    const int rows = model_->rowCount();
    // An empty table, or a filter that leaves no rows, keeps the selection as it is.
    if (rows == 0)
        return;
    // The log stays where it is: only a row the user chooses moves it.
    quiet_ = true;
    // Replaces any selection of several rows, and selects the whole row, as selectedRows() lists
    // only rows selected in full.
    table_->selectionModel()->setCurrentIndex(model_->index(rows - 1, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // currentRowChanged is emitted before setCurrentIndex returns, so the flag is needed no longer
    // than that call.
    quiet_ = false;
    table_->scrollTo(model_->index(rows - 1, 0));
}

std::shared_ptr<const ExchangeRecord> ExchangeList::CurrentRecord() const
{
    return model_->RecordAt(table_->currentIndex().row());
}

std::vector<std::shared_ptr<const ExchangeRecord>> ExchangeList::SelectedRecords() const
{
    std::vector<std::shared_ptr<const ExchangeRecord>> records;
    for (const QModelIndex& row : table_->selectionModel()->selectedRows())
        if (auto record = model_->RecordAt(row.row()))
            records.push_back(std::move(record));
    // selectedRows() does not promise the order of the exchanges, and the table may be sorted by
    // another column: rows with serials 7, 3 and 5 are returned as 3, 5, 7.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a->serial < b->serial; });
    return records;
}

void ExchangeList::ShowContextMenu(QPoint globalPosition, int row)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("exchangeContextMenu"));
    // The record is looked up before the menu opens, so its actions stay with it even if rows are
    // added or move meanwhile.
    actions_.AddRecordActions(&menu, model_->RecordAt(row));
    menu.addSeparator();
    // Takes the whole history, whatever the filter hides, and reads it when the action is chosen,
    // so exchanges added while the menu was open are included.
    QAction* all = menu.addAction(tr("Export as HAR…"), this, [this] { emit ExportRequested(history_.Records()); });
    all->setShortcut(ExchangePane::kExport);
    all->setEnabled(!history_.Records().empty());
    // Copied into the handler below: exec() runs an event loop, in which the selection could
    // change, and the shared pointers keep the records alive until then.
    const auto selected = SelectedRecords();
    menu.addAction(tr("Export selected rows as HAR…"), this, [this, selected] { emit ExportRequested(selected); })
        ->setEnabled(!selected.empty());
    // Blocks until the menu closes; the chosen handler has run by then, so the menu and its
    // actions can go with this scope.
    menu.exec(globalPosition);
}
