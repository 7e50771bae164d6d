// The pane beside the log with a row per exchange of the run.
#pragma once

#include "api/ExchangeRecord.h"

#include <QWidget>

#include <memory>
#include <vector>

class ExchangeListModel;
class LogEntryActions;
class QLineEdit;
class QTableView;

// A filter box over a table of the run's exchanges (ExchangeListModel), newest last; it follows the end while the
// user has not scrolled away. The row at the caret of the table (or under the context menu) offers the exchange's
// actions, as a log entry does; choosing a row with a log entry shows that entry in the log.
class ExchangeList : public QWidget {
    Q_OBJECT

public:
    ExchangeList(const ExchangeHistory& history, LogEntryActions& actions, QWidget* parent);

    ExchangeListModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    QLineEdit* FilterBox() const { return filter_; }
    // The last row current, selected and in view, the log left as it is.
    void SelectNewest();
    // The records of the selected rows, oldest first.
    std::vector<std::shared_ptr<const ExchangeRecord>> SelectedRecords() const;

signals:
    // The row chosen holds the log's `entry`.
    void EntryChosen(int entry);
    // "Export as HAR…": of every exchange, or of the selected rows.
    void ExportRequested(std::vector<std::shared_ptr<const ExchangeRecord>> records);

private:
    std::shared_ptr<const ExchangeRecord> CurrentRecord() const;
    void ShowContextMenu(QPoint globalPosition, int row);

    const ExchangeHistory& history_;
    LogEntryActions& actions_;
    ExchangeListModel* model_;
    QLineEdit* filter_;
    QTableView* table_;
    bool quiet_ = false;
};
