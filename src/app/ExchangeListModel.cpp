// The list of exchanges: what each cell says of a record, and the rows sorted and filtered.
#include "app/ExchangeListModel.h"

#include "app/LogView.h"

#include <QColor>
#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>
#include <chrono>

namespace {

// Filtering the records, per turn of the event loop.
constexpr std::chrono::milliseconds kFilterSlice{4};

QString Number(double value, int decimals) { return QLocale::system().toString(value, 'f', decimals); }

}  // namespace

namespace ExchangeText {

QString Time(const ExchangeRecord& record) { return LocalTimeWithOffset(record.sentAt); }

// The first hop stands for the exchange even after redirects, whereas Status reads the last. When
// nothing went out, the request's own URL serves, and a record with neither gives an empty path.
QString Path(const ExchangeRecord& record)
{
    QString url;
    if (!record.hops.empty())
        url = QString::fromStdString(record.hops.front().url);
    else if (record.request)
        url = record.request->UrlWith(QStringLiteral("***"));
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype path = url.indexOf(u'/', scheme < 0 ? 0 : scheme + 3);
    return path < 0 ? url : url.mid(path);
}

QString Method(const ExchangeRecord& record) { return record.request ? record.request->method : QString(); }

// 0 stands for no reply: the cell stays blank, Note and Matches skip it, and it sorts below every
// real status.
int Status(const ExchangeRecord& record) { return record.hops.empty() ? 0 : record.hops.back().status; }

double DurationMs(const ExchangeRecord& record)
{
    // The total is divided by 1000 to give milliseconds, so 2500 becomes 2.5. Any negative total
    // becomes -1, which Duration turns into empty text and which sorts before 0.
    return record.timings.total >= 0 ? double(record.timings.total) / 1000.0 : -1;
}

QString Duration(const ExchangeRecord& record)
{
    const double ms = DurationMs(record);
    if (ms < 0)
        return {};
    // Short times keep one decimal, longer ones are rounded to whole milliseconds: 9.4 stays 9.4,
    // while 123.6 shows as 124.
    return ExchangeListModel::tr("%1 ms").arg(Number(ms, ms < 10 ? 1 : 0));
}

QString Size(const ExchangeRecord& record)
{
    // This format counts in steps of 1024 but labels them kB and MB, so 1536 bytes shows as 1.5
    // kB, with the locale's decimal sign.
    return QLocale::system().formattedDataSize(record.bytesReceived, 1, QLocale::DataSizeTraditionalFormat);
}

QString Outcome(const ExchangeRecord& record)
{
    switch (record.outcome) {
    case ExchangeOutcome::Succeeded:
        return ExchangeListModel::tr("OK");
    case ExchangeOutcome::Cancelled:
        return record.requestSent ? ExchangeListModel::tr("Cancelled after sending")
                                  : ExchangeListModel::tr("Cancelled before sending");
    case ExchangeOutcome::Failed:
        break;
    }
    // Reached only for failed exchanges. One with no failure kind reads as a failed transfer. The
    // switch has no default, so a compiler that checks enum switches can point out a kind added
    // later without its text.
    switch (record.failure.value_or(FailureKind::Transfer)) {
    case FailureKind::Setup:
        return ExchangeListModel::tr("Not sent");
    case FailureKind::Address:
        return ExchangeListModel::tr("Bad address");
    case FailureKind::Connection:
        return ExchangeListModel::tr("No connection");
    case FailureKind::Tls:
        return ExchangeListModel::tr("TLS failed");
    case FailureKind::Timeout:
        return ExchangeListModel::tr("Timed out");
    case FailureKind::Incomplete:
        return ExchangeListModel::tr("Reply cut short");
    case FailureKind::Framing:
        return ExchangeListModel::tr("Unreadable reply");
    case FailureKind::TooLarge:
        return ExchangeListModel::tr("Reply too large");
    case FailureKind::Status:
        return ExchangeListModel::tr("Error status");
    case FailureKind::Redirect:
        return ExchangeListModel::tr("Redirect refused");
    case FailureKind::Cancelled:
    case FailureKind::Abandoned:
        return ExchangeListModel::tr("Cancelled");
    case FailureKind::Transfer:
        return ExchangeListModel::tr("Transfer failed");
    case FailureKind::NotJson:
        return ExchangeListModel::tr("Not JSON");
    case FailureKind::File:
        return ExchangeListModel::tr("File unreadable");
    }
    return ExchangeListModel::tr("Failed");
}

bool IsMarked(const ExchangeRecord& record)
{
    // Must agree with Warning, which gives text under these same conditions: one colours the row,
    // the other says why. An errcode of 0, or none at all, leaves a successful exchange unmarked.
    return record.outcome != ExchangeOutcome::Succeeded || (record.errcode && *record.errcode != 0);
}

QString Warning(const ExchangeRecord& record)
{
    // The outcome is tested before the errcode, so a failed exchange that also carries an errcode
    // is described by its failure. Without a message the short text of the Outcome cell fills in.
    if (record.outcome == ExchangeOutcome::Failed)
        return ExchangeListModel::tr("Failed: %1").arg(record.message.isEmpty() ? Outcome(record) : record.message);
    if (record.outcome == ExchangeOutcome::Cancelled)
        return Outcome(record);
    if (record.errcode && *record.errcode != 0)
        return ExchangeListModel::tr("The reply says errcode %1").arg(*record.errcode);
    return {};
}

QString Note(const ExchangeRecord& record)
{
    // The time is always there and the other parts join only when known, for example "14:03:07 ·
    // 200 · 35 ms". Unlike the errcode column, which shows 0, the note leaves a zero errcode out.
    QStringList parts{record.sentAt.toLocalTime().toString(QStringLiteral("HH:mm:ss"))};
    if (Status(record) != 0)
        parts << QString::number(Status(record));
    if (DurationMs(record) >= 0)
        parts << Duration(record);
    if (record.errcode && *record.errcode != 0)
        parts << QStringLiteral("errcode %1").arg(*record.errcode);
    return parts.join(QStringLiteral(" · "));
}

}  // namespace ExchangeText

ExchangeListModel::ExchangeListModel(const ExchangeHistory& history, QObject* parent)
    : QAbstractTableModel(parent), history_(history)
{
    // Records that arrived before the model existed are taken in here, later ones through
    // RecordAdded. With no sort column and no filter, order_ is 0, 1, 2 and so on, visible_ equals
    // it, and the filter counts as finished.
    const int n = int(history.Records().size());
    order_.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        order_[size_t(i)] = i;
    visible_ = order_;
    filtered_ = order_.size();
    // Single shot with no delay: FilterSome starts it again only while records remain, so each
    // slice runs from the event loop and IsFiltering can read the timer's state.
    filterTimer_.setSingleShot(true);
    filterTimer_.setInterval(0);
    connect(&filterTimer_, &QTimer::timeout, this, &ExchangeListModel::FilterSome);
    connect(&history, &ExchangeHistory::Added, this, &ExchangeListModel::RecordAdded);
}

// A table has no child rows, hence 0 under a valid parent. While the filter is running this counts
// only the matches found so far.
int ExchangeListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(visible_.size()); }

int ExchangeListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

std::shared_ptr<const ExchangeRecord> ExchangeListModel::RecordAt(int row) const
{
    if (row < 0 || row >= int(visible_.size()))
        return {};
    // Two steps: the row gives a record index through visible_, and that index gives the record.
    // Both index vectors therefore rely on the history never removing or reordering its records.
    return history_.Records()[size_t(visible_[size_t(row)])];
}

int ExchangeListModel::RowOf(int index) const
{
    // A linear search, since visible_ follows the sort order rather than the index. A record the
    // filter has not reached yet also gives -1.
    const auto at = std::find(visible_.begin(), visible_.end(), index);
    return at == visible_.end() ? -1 : int(at - visible_.begin());
}

QVariant ExchangeListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, so RecordAt returns null and the answer is an empty value.
    const std::shared_ptr<const ExchangeRecord> record = RecordAt(index.row());
    if (!record || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    const ExchangeRecord& r = *record;
    switch (role) {
    case Qt::DisplayRole:
        switch (Column(index.column())) {
        case TimeColumn:
            return ExchangeText::Time(r);
        case ButtonColumn:
            return r.caption;
        case MethodColumn:
            return ExchangeText::Method(r);
        case PathColumn:
            return ExchangeText::Path(r);
        case StatusColumn:
            return ExchangeText::Status(r) != 0 ? QString::number(ExchangeText::Status(r)) : QString();
        case ErrcodeColumn:
            // A missing errcode leaves the cell blank, whereas a reported 0 is shown as 0.
            return r.errcode ? QString::number(*r.errcode) : QString();
        case DurationColumn:
            return ExchangeText::Duration(r);
        case SizeColumn:
            return ExchangeText::Size(r);
        case OutcomeColumn:
            return ExchangeText::Outcome(r);
        case ColumnCount:
            break;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == StatusColumn || index.column() == ErrcodeColumn || index.column() == DurationColumn ||
            index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        return ExchangeText::IsMarked(r) ? QVariant(LogView::WarningColour()) : QVariant();
    case Qt::AccessibleDescriptionRole:
        // Given for every column, so the reason for a mark is available from whichever cell is
        // current; the colour alone would not convey it.
        return ExchangeText::Warning(r);
    case Qt::ToolTipRole:
        if (index.column() == OutcomeColumn && r.outcome != ExchangeOutcome::Succeeded)
            return ExchangeText::Warning(r);
        if (index.column() == PathColumn)
            return ExchangeText::Path(r);
        return {};
    default:
        return {};
    }
}

QVariant ExchangeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles go to the base class, which numbers the rows from 1 as
    // displayed.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn:
        return tr("Time");
    case ButtonColumn:
        return tr("Button");
    case MethodColumn:
        return tr("Method");
    case PathColumn:
        return tr("Path");
    case StatusColumn:
        return tr("Status");
    case ErrcodeColumn:
        return QStringLiteral("errcode");
    case DurationColumn:
        return tr("Duration");
    case SizeColumn:
        return tr("Size");
    case OutcomeColumn:
        return tr("Outcome");
    default:
        return {};
    }
}

bool ExchangeListModel::IsTextColumn(int column)
{
    // Decides which key vector is in use. TextKey must handle exactly these columns and NumberKey
    // the rest, as AddKey and Less both choose by this test.
    return column == ButtonColumn || column == MethodColumn || column == PathColumn || column == OutcomeColumn;
}

// Case is folded here, once per record, so that Less can do a plain comparison and still sort
// without regard to case.
QString ExchangeListModel::TextKey(const ExchangeRecord& r) const
{
    switch (sortColumn_) {
    case ButtonColumn:
        return r.caption.toCaseFolded();
    case MethodColumn:
        return ExchangeText::Method(r);
    case PathColumn:
        return ExchangeText::Path(r).toCaseFolded();
    case OutcomeColumn:
        return ExchangeText::Outcome(r).toCaseFolded();
    default:
        return {};
    }
}

double ExchangeListModel::NumberKey(const ExchangeRecord& r) const
{
    switch (sortColumn_) {
    case TimeColumn:
        return double(r.sentAt.toMSecsSinceEpoch());
    case StatusColumn:
        return ExchangeText::Status(r);
    case ErrcodeColumn:
        // Replies without an errcode sort below real ones such as -1 or 0, and so stand together
        // at one end.
        return r.errcode ? double(*r.errcode) : -1e18;
    case DurationColumn:
        return ExchangeText::DurationMs(r);
    case SizeColumn:
        return double(r.bytesReceived);
    default:
        return 0;
    }
}

// Each record's key for the sort column is worked out once per sort, and once for a record that arrives later.
void ExchangeListModel::AddKey(int index)
{
    const ExchangeRecord& record = *history_.Records()[size_t(index)];
    // Keys are found by record index, so calls must come in index order, one per record, for the
    // new key to land at position `index`. In arrival order there is no key and both vectors stay
    // empty.
    if (IsTextColumn(sortColumn_))
        textKeys_.push_back(TextKey(record));
    else if (sortColumn_ >= 0)
        numberKeys_.push_back(NumberKey(record));
}

// Takes record indices, not rows. Equal keys fall back to the index, so no two records ever tie:
// std::sort, which is not stable, gives one definite order, and order_ and visible_ agree on it.
bool ExchangeListModel::Less(int a, int b) const
{
    if (IsTextColumn(sortColumn_)) {
        const int c = textKeys_[size_t(a)].compare(textKeys_[size_t(b)]);
        return c != 0 ? c < 0 : a < b;
    }
    if (sortColumn_ >= 0 && numberKeys_[size_t(a)] != numberKeys_[size_t(b)])
        return numberKeys_[size_t(a)] < numberKeys_[size_t(b)];
    return a < b;
}

void ExchangeListModel::sort(int column, Qt::SortOrder order)
{
    // Must come before anything changes, so that views can note their selection and current row as
    // persistent indexes.
    emit layoutAboutToBeChanged();
    sortColumn_ = column < 0 || column >= ColumnCount ? -1 : column;
    sortOrder_ = order;
    textKeys_.clear();
    numberKeys_.clear();
    for (size_t i = 0; i < history_.Records().size(); ++i)
        AddKey(int(i));
    // Descending swaps the arguments instead of negating the result, which keeps the ordering
    // strict. Ties turn round too: records 3 and 7 with the same status show as 3, 7 ascending and
    // 7, 3 descending.
    const auto before = [this](int a, int b) { return sortOrder_ == Qt::AscendingOrder ? Less(a, b) : Less(b, a); };
    if (filtered_ == order_.size()) {
        // The rows keep their records; only their order changes, and the selection follows them.
        const QModelIndexList from = persistentIndexList();
        // The record behind each persistent index has to be noted before visible_ is sorted, since
        // afterwards the old row numbers point at other records.
        std::vector<int> records;
        records.reserve(size_t(from.size()));
        for (const QModelIndex& index : from)
            records.push_back(visible_[size_t(index.row())]);
        std::sort(order_.begin(), order_.end(), before);
        std::sort(visible_.begin(), visible_.end(), before);
        // The inverse of visible_: with {4, 0, 2} record 4 maps to row 0, record 0 to row 1 and
        // record 2 to row 2. It spares a search through the rows for each persistent index.
        std::vector<int> rowOf(history_.Records().size(), -1);
        for (size_t row = 0; row < visible_.size(); ++row)
            rowOf[size_t(visible_[row])] = int(row);
        QModelIndexList to;
        to.reserve(from.size());
        for (qsizetype i = 0; i < from.size(); ++i)
            to.append(index(rowOf[size_t(records[size_t(i)])], from[i].column()));
        changePersistentIndexList(from, to);
        emit layoutChanged();
        return;
    }
    // The filter was part way through the old order, so its matches are no prefix of the new one.
    // It starts again from the top of the sorted order_, and the reset drops the selection.
    std::sort(order_.begin(), order_.end(), before);
    emit layoutChanged();
    SetFilter(filter_);
}

bool ExchangeListModel::Matches(const ExchangeRecord& record) const
{
    if (filter_.isEmpty())
        return true;
    const auto has = [this](const QString& text) { return text.contains(filter_, Qt::CaseInsensitive); };
    // Time, duration and size are not searched. Numbers match by their digits, so "40" finds
    // status 404 as well as errcode 40013, and "0" does not find an exchange without a reply.
    return has(record.caption) || has(ExchangeText::Method(record)) || has(ExchangeText::Path(record)) ||
           (ExchangeText::Status(record) != 0 && has(QString::number(ExchangeText::Status(record)))) ||
           (record.errcode && has(QString::number(*record.errcode))) || has(ExchangeText::Outcome(record));
}

void ExchangeListModel::SetFilter(const QString& text)
{
    beginResetModel();
    filter_ = text;
    visible_.clear();
    filtered_ = 0;
    endResetModel();
    // A slice still pending from the previous filter is dropped. The first slice then runs at
    // once, so a short list is complete, and FilterFinished emitted, before this returns.
    filterTimer_.stop();
    FilterSome();
}

void ExchangeListModel::FilterSome()
{
    QElapsedTimer slice;
    slice.start();
    std::vector<int> found;
    const auto& records = history_.Records();
    while (filtered_ < order_.size()) {
        const int index = order_[filtered_++];
        if (Matches(*records[size_t(index)]))
            found.push_back(index);
        // The clock is read only after every 256th record, to keep its cost small. Progress stays
        // in filtered_, and the next slice goes on from there.
        if ((filtered_ & 255) == 0 && slice.elapsed() >= kFilterSlice.count())
            break;
    }
    if (!found.empty()) {
        // The matches of a slice go in as one block at the end, already in order because order_ is
        // walked in order. The last row is inclusive: 10 rows and 3 matches insert rows 10 to 12,
        // which is why an empty slice is skipped.
        beginInsertRows({}, int(visible_.size()), int(visible_.size() + found.size() - 1));
        visible_.insert(visible_.end(), found.begin(), found.end());
        endInsertRows();
    }
    if (filtered_ < order_.size())
        filterTimer_.start();
    else
        emit FilterFinished();
}

void ExchangeListModel::RecordAdded(int index)
{
    // The key has to exist before the searches below, because Less looks it up by this index.
    AddKey(index);
    const auto before = [this](int a, int b) { return sortOrder_ == Qt::AscendingOrder ? Less(a, b) : Less(b, a); };
    const auto at = std::upper_bound(order_.begin(), order_.end(), index, before);
    // Worked out before the insertion changes the size. With 512 of 1000 records filtered, a place
    // at 300 is behind the filter, while 512 or 700 is still ahead. Once the filter has finished,
    // every place counts as reached, the end included.
    const bool reached = size_t(at - order_.begin()) < filtered_ || filtered_ == order_.size();
    order_.insert(at, index);
    // A record behind the filter's progress is looked at here; one ahead of it, when the filter gets there.
    if (!reached)
        return;
    // The insertion moved the examined part along by one. Without this step the filter would visit
    // its last record again and could show it twice, or a finished filter would seem unfinished.
    ++filtered_;
    if (!Matches(*history_.Records()[size_t(index)]))
        return;
    // visible_ follows the same order as order_, so the same comparison finds the row. Only this
    // row is inserted, and the view keeps its selection and the other rows.
    const auto row = std::upper_bound(visible_.begin(), visible_.end(), index, before);
    const int r = int(row - visible_.begin());
    beginInsertRows({}, r, r);
    visible_.insert(visible_.begin() + r, index);
    endInsertRows();
}
