// The run's exchanges as a table: one row per exchange, sorted and filtered without a proxy model.
#pragma once

#include "api/ExchangeRecord.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <memory>
#include <vector>

// What a row shows of a record, cell by cell, as text; also what the exchange window and the log's notes say.
namespace ExchangeText {
QString Time(const ExchangeRecord& record);
// The request's path and query from the first hop (or the request when none went out), the token as ***.
QString Path(const ExchangeRecord& record);
QString Method(const ExchangeRecord& record);
// The status of the reply that ended the exchange; empty when none arrived.
int Status(const ExchangeRecord& record);
// In milliseconds; -1 when not known.
double DurationMs(const ExchangeRecord& record);
QString Duration(const ExchangeRecord& record);
QString Size(const ExchangeRecord& record);
QString Outcome(const ExchangeRecord& record);
// Failed, cancelled, or answered with an errcode other than 0.
bool IsMarked(const ExchangeRecord& record);
// What a screen reader hears of a marked record beside its cells: why it is marked.
QString Warning(const ExchangeRecord& record);
// The quiet note beside a log entry's header: time, status, duration.
QString Note(const ExchangeRecord& record);
}  // namespace ExchangeText

// The rows are the history's records in arrival order (newest last) or sorted by a column, less those the filter
// leaves out. Sorting keeps a permutation of the records; the filter goes through it a slice per turn of the event
// loop, as the log's search does, so that the first page of matches shows at once however many records there are,
// and the window keeps answering while the rest are found. Nothing per row is kept but its record's index.
class ExchangeListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        TimeColumn,
        ButtonColumn,
        MethodColumn,
        PathColumn,
        StatusColumn,
        ErrcodeColumn,
        DurationColumn,
        SizeColumn,
        OutcomeColumn,
        ColumnCount
    };

    explicit ExchangeListModel(const ExchangeHistory& history, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Column -1 is the arrival order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Rows whose button, method, path, status, errcode or outcome hold `text`, case aside; empty for every row.
    void SetFilter(const QString& text);
    const QString& Filter() const { return filter_; }
    // Whether the filter is still going through the records.
    bool IsFiltering() const { return filterTimer_.isActive(); }

    std::shared_ptr<const ExchangeRecord> RecordAt(int row) const;
    // The row that shows the history's `index`th record; -1 when it is filtered out.
    int RowOf(int index) const;

signals:
    void FilterFinished();

private:
    void RecordAdded(int index);
    bool Matches(const ExchangeRecord& record) const;
    static bool IsTextColumn(int column);
    QString TextKey(const ExchangeRecord& record) const;
    double NumberKey(const ExchangeRecord& record) const;
    void AddKey(int index);
    bool Less(int a, int b) const;
    void FilterSome();

    const ExchangeHistory& history_;
    std::vector<int> order_;          // every record, in the order shown
    std::vector<int> visible_;        // those the filter keeps, in that order
    size_t filtered_ = 0;             // how far the filter has gone through order_
    std::vector<QString> textKeys_;   // per record, of the sort column when it holds text
    std::vector<double> numberKeys_;  // per record, of the sort column when it holds a number
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString filter_;
    QTimer filterTimer_;
};
