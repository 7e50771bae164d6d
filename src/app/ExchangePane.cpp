// The list of exchanges beside the log: made on first show, shown and hidden, and the log following its rows.
#include "app/ExchangePane.h"

#include "app/ExchangeList.h"
#include "app/LogEntryActions.h"
#include "app/LogView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>

const QKeySequence ExchangePane::kToggle(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
const QKeySequence ExchangePane::kExport(Qt::CTRL | Qt::SHIFT | Qt::Key_S);

ExchangePane::ExchangePane(LogView& log, LogEntryActions& actions, const ExchangeHistory& history, QWidget& window)
    : QObject(&window),
      log_(log),
      actions_(actions),
      history_(history),
      toggle_(new QAction(tr("List of exchanges"), &window))
{
    setObjectName(QStringLiteral("exchangePane"));
    toggle_->setObjectName(QStringLiteral("exchangeListAction"));
    toggle_->setCheckable(true);
    toggle_->setShortcut(kToggle);
    toggle_->setShortcutContext(Qt::WindowShortcut);
    window.addAction(toggle_);
    connect(toggle_, &QAction::toggled, this, &ExchangePane::SetShown);
    actions.SetListAction(toggle_);
    auto* exportAll = new QAction(&window);
    exportAll->setObjectName(QStringLiteral("exportExchangesAction"));
    exportAll->setShortcut(kExport);
    exportAll->setShortcutContext(Qt::WindowShortcut);
    window.addAction(exportAll);
    connect(exportAll, &QAction::triggered, this, [this] { emit ExportRequested(history_.Records()); });
}

void ExchangePane::SetShown(bool shown)
{
    toggle_->setChecked(shown);
    if (shown && !list_)
        Make();
    if (!list_)
        return;
    const bool first = shown && !list_->property("shownOnce").toBool();
    // Hidden, it gives the focus back to the log, before Qt would pass it on to the next control.
    const bool hadFocus = !shown && list_->isAncestorOf(QApplication::focusWidget());
    list_->setVisible(shown);
    if (first) {
        list_->setProperty("shownOnce", true);
        list_->SelectNewest();
    }
    if (shown)
        list_->Table()->setFocus(Qt::ShortcutFocusReason);
    else if (hadFocus)
        log_.setFocus(Qt::ShortcutFocusReason);
}

void ExchangePane::Make()
{
    // The log's place in its splitter goes to a splitter of the log and the list, the log keeping its height.
    auto* outer = qobject_cast<QSplitter*>(log_.parentWidget());
    auto* beside = new QSplitter(Qt::Horizontal);
    beside->setObjectName(QStringLiteral("LogAndExchanges"));
    beside->setChildrenCollapsible(false);
    // The log moves straight from one splitter to the other, inside the window, keeping its place in the tab order.
    const QList<int> sizes = outer ? outer->sizes() : QList<int>();
    if (outer)
        outer->insertWidget(outer->indexOf(&log_), beside);
    beside->addWidget(&log_);
    if (outer)
        outer->setSizes(sizes);
    list_ = new ExchangeList(history_, actions_, beside);
    beside->addWidget(list_);
    beside->setStretchFactor(0, 1);
    beside->setStretchFactor(1, 1);
    beside->handle(1)->setAccessibleName(tr("Resize the list of exchanges"));
    const int width = beside->width() > 0 ? beside->width() : log_.width();
    beside->setSizes({width / 2, width - width / 2});
    beside->show();
    log_.show();
    QWidget::setTabOrder(&log_, list_->FilterBox());
    QWidget::setTabOrder(list_->FilterBox(), list_->Table());
    connect(list_, &ExchangeList::EntryChosen, this, &ExchangePane::ShowEntry);
    connect(list_, &ExchangeList::ExportRequested, this, &ExchangePane::ExportRequested);
}

// The entry's header at the caret and on screen; the focus stays in the list.
void ExchangePane::ShowEntry(int entry)
{
    if (entry < 0 || entry >= int(log_.Entries().size()))
        return;
    const qsizetype start = log_.Entries()[size_t(entry)].start;
    log_.SetSelection(start, start);
}
