// The list of exchanges over records built here: what each row says and marks, sorting, the filter a slice at a
// time, rows that arrive while sorted or filtered; and the log's notes, drawn beside its text and never in it.
#include "api/ExchangeRecord.h"
#include "app/ExchangeListModel.h"
#include "app/LogEntryActions.h"
#include "app/LogView.h"

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds finished records by hand, so the list and the log's notes can be checked without a window
// fixture or a server. Each test fills in only the fields it is about, adds the record to an
// ExchangeHistory and reads the result back through an ExchangeListModel or a LogView. A path
// holds its access_token with an empty value, as a recorded request does, and status 0 makes an
// exchange that got no reply. Records must be complete before they are added, since the model and
// the notes work from what the history holds.
std::shared_ptr<ExchangeRecord> Record(const char* caption, const char* method, const char* path, int status,
                                       ExchangeOutcome outcome = ExchangeOutcome::Succeeded)
{
    auto request = std::make_shared<RequestRecord>();
    request->caption = QString::fromUtf8(caption);
    request->method = QLatin1String(method);
    request->baseUrl = QStringLiteral("https://localhost:8443");
    const QString url = request->baseUrl + QLatin1String(path);
    // The token's place is just after the first '=' of the address, so access_token has to be the
    // first parameter of a path given here. For "/chat/get?access_token=&chatid=c1" the base takes
    // 22 characters and the '=' is at 44, which gives 45; -1 means the request carries no token.
    request->tokenAt = url.indexOf(QLatin1String("access_token=")) < 0 ? -1 : url.indexOf(u'=') + 1;
    request->url = url;
    auto record = std::make_shared<ExchangeRecord>();
    record->caption = request->caption;
    record->request = request;
    // 02:05:09 UTC, which the rows show as 10:05:09+08:00 and the notes as 10:05:09; the expected
    // texts below depend on this time.
    record->sentAt = QDateTime(QDate(2026, 12, 31), QTime(2, 5, 9), Qt::UTC);
    // Without a status there is no hop at all, and the status cell stays empty rather than showing
    // 0.
    if (status != 0) {
        WireHop hop;
        // The hop keeps the address as it is shown, with *** put in at tokenAt, while the
        // request's own address keeps the empty place.
        hop.url = url.left(request->tokenAt < 0 ? url.size() : request->tokenAt).toStdString() +
                  (request->tokenAt < 0 ? "" : "***" + url.mid(request->tokenAt).toStdString());
        hop.status = status;
        record->hops.push_back(hop);
    }
    record->outcome = outcome;
    return record;
}

QStringList Cells(const ExchangeListModel& model, int row)
{
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c)
        cells << model.index(row, c).data().toString();
    return cells;
}

TEST(ExchangeListModelTest, EachRowSaysWhatHappenedAndMarksWhatWentWrong)
{
    ExchangeHistory history;
    auto ok = Record("获取会话", "GET", "/chat/get?access_token=&chatid=c1", 200);
    // An errcode of 0 that was read from a reply shows as "0"; a record whose errcode is left
    // unset has an empty cell.
    ok->errcode = 0;
    // Durations are in microseconds: 35400 shows as "35 ms" and 8260 below as "8.3 ms", while a
    // total that is left unset shows nothing.
    ok->timings.total = 35400;
    ok->bytesReceived = 2048;
    auto refused = Record("发送群消息(文本)", "POST", "/chat/send?access_token=", 200);
    refused->errcode = 40014;
    refused->timings.total = 8260;
    auto notFound = Record("获取部门列表", "GET", "/department/list?access_token=", 404, ExchangeOutcome::Failed);
    notFound->failure = FailureKind::Status;
    notFound->message = QStringLiteral("HTTP/1.1 404 Not Found");
    auto unreachable = Record("获取部门列表", "GET", "/department/list?access_token=", 0, ExchangeOutcome::Failed);
    unreachable->failure = FailureKind::Connection;
    unreachable->message = QStringLiteral("The server could not be reached.");
    auto cancelled =
        Record("上传媒体文件", "POST", "/media/upload?access_token=&type=image", 0, ExchangeOutcome::Cancelled);
    cancelled->requestSent = true;
    // Added before the model is made, so the model has to pick up the records a history already
    // holds.
    for (const auto& record : {ok, refused, notFound, unreachable, cancelled})
        history.Add(record);

    ExchangeListModel model(history);
    ASSERT_EQ(model.rowCount(), 5);
    // In the order the records were added, since nothing has been sorted yet.
    const struct {
        QStringList cells;
        QString warning;  // empty for an unmarked row
    } rows[] = {
        {{"2026-12-31T10:05:09+08:00", "获取会话", "GET", "/chat/get?access_token=***&chatid=c1", "200", "0", "35 ms",
          "2.0 kB", "OK"},
         {}},
        {{"2026-12-31T10:05:09+08:00", "发送群消息(文本)", "POST", "/chat/send?access_token=***", "200", "40014",
          "8.3 ms", "0 bytes", "OK"},
         "The reply says errcode 40014"},
        {{"2026-12-31T10:05:09+08:00", "获取部门列表", "GET", "/department/list?access_token=***", "404", "", "",
          "0 bytes", "Error status"},
         "Failed: HTTP/1.1 404 Not Found"},
        {{"2026-12-31T10:05:09+08:00", "获取部门列表", "GET", "/department/list?access_token=***", "", "", "",
          "0 bytes", "No connection"},
         "Failed: The server could not be reached."},
        {{"2026-12-31T10:05:09+08:00", "上传媒体文件", "POST", "/media/upload?access_token=***&type=image", "", "", "",
          "0 bytes", "Cancelled after sending"},
         "Cancelled after sending"},
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cells(model, row).join(u'|').toStdString(), rows[row].cells.join(u'|').toStdString());
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex cell = model.index(row, c);
            // Every cell of a marked row carries the warning and a colour, not just the cell that
            // shows the problem; an unmarked row has neither.
            EXPECT_EQ(cell.data(Qt::AccessibleDescriptionRole).toString(), rows[row].warning);
            EXPECT_EQ(cell.data(Qt::ForegroundRole).isValid(), !rows[row].warning.isEmpty());
        }
    }
    // The log's note of an entry: time, status, duration, and the errcode when not 0.
    EXPECT_EQ(ExchangeText::Note(*ok), QStringLiteral("10:05:09 · 200 · 35 ms"));
    EXPECT_EQ(ExchangeText::Note(*refused), QStringLiteral("10:05:09 · 200 · 8.3 ms · errcode 40014"));
}

// Sorted by a column, newest last among equals; the filter matches any text cell, case aside, and keeps its rows in
// the order shown; a record that arrives joins its place in both.
TEST(ExchangeListModelTest, SortingAndFilteringKeepEveryRecordInItsPlace)
{
    ExchangeHistory history;
    // In milliseconds, turned into microseconds below. Serials count from 1, so records 2 and 4
    // are the pair with equal durations.
    const int durations[] = {30, 10, 20, 10};
    const char* paths[] = {"/chat/get", "/chat/send", "/department/list", "/CHAT/other"};
    for (int i = 0; i < 4; ++i) {
        // The caption "b" has no "chat" in it, so it is the path that decides whether the filter
        // below finds a record.
        auto record = Record("b", "GET", paths[i], 200);
        record->timings.total = std::int64_t{durations[i]} * 1000;
        history.Add(record);
    }
    ExchangeListModel model(history);
    const auto serials = [&] {
        QList<int> order;
        for (int row = 0; row < model.rowCount(); ++row)
            order << int(model.RecordAt(row)->serial);
        return order;
    };
    model.sort(ExchangeListModel::DurationColumn, Qt::AscendingOrder);
    EXPECT_EQ(serials(), (QList<int>{2, 4, 3, 1}));
    model.sort(ExchangeListModel::DurationColumn, Qt::DescendingOrder);
    // Descending is the exact reverse of ascending, ties included: 4 now comes before 2.
    EXPECT_EQ(serials(), (QList<int>{1, 3, 4, 2}));
    model.SetFilter(QStringLiteral("chat"));
    // Record 3, "/department/list", drops out and the rest stay in descending order; "/CHAT/other"
    // matches although its case differs. So few records are done before SetFilter returns, and no
    // wait is needed.
    EXPECT_EQ(serials(), (QList<int>{1, 4, 2}));

    // Its 25 ms put it between the 30 of record 1 and the 10 of record 4, so it has to be inserted
    // in the middle, not appended.
    auto late = Record("b", "GET", "/chat/late", 200);
    late->timings.total = 25000;
    history.Add(late);
    auto other = Record("b", "GET", "/user/get", 200);
    history.Add(other);
    EXPECT_EQ(serials(), (QList<int>{1, 5, 4, 2}));
    // RowOf takes the index in the history, from 0, not the serial: index 4 is serial 5, now in
    // row 1. Index 5 is "/user/get", which the filter hides, hence -1.
    EXPECT_EQ(model.RowOf(4), 1);
    EXPECT_EQ(model.RowOf(5), -1);

    model.SetFilter({});
    // Column -1 takes the sorting away and brings back the order of the history.
    model.sort(-1);
    EXPECT_EQ(serials(), (QList<int>{1, 2, 3, 4, 5, 6}));
}

// However many records, the filter shows its first matches before it returns and goes through the rest a slice per
// turn of the event loop; it ends with every match, in order.
TEST(ExchangeListModelTest, TheFilterGoesThroughManyRecordsASliceAtATime)
{
    ExchangeHistory history;
    constexpr int kRecords = 200000;
    for (int i = 0; i < kRecords; ++i)
        history.Add(Record("b", "GET", i % 2 ? "/chat/get" : "/user/get", 200));
    ExchangeListModel model(history);
    int finished = 0;
    QObject::connect(&model, &ExchangeListModel::FilterFinished, [&] { ++finished; });
    QElapsedTimer timer;
    timer.start();
    model.SetFilter(QStringLiteral("CHAT"));
    EXPECT_LT(timer.elapsed(), 200);
    EXPECT_GT(model.rowCount(), 20);
    // The event loop has not run since SetFilter, so the remaining slices must still be waiting;
    // the wait below lets them run.
    EXPECT_TRUE(model.IsFiltering());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 20000));
    ASSERT_EQ(model.rowCount(), kRecords / 2);
    // The odd values of i match, and their serials are i + 1: row 0 is serial 2, row 1 is serial 4
    // and the last row, 99999, is serial 200000.
    for (int row : {0, 1, kRecords / 2 - 1})
        EXPECT_EQ(model.RecordAt(row)->serial, uint64_t(2 * row + 2));
}

// A note is drawn beside the header, a warning in its colour with a bar in the margin; neither is in the text, the
// copy or the accessible text, and the pane's accessible description says the entry's while the caret is in it.
TEST(LogNotesTest, TheNoteIsDrawnBesideTheHeaderAndNeverInTheText)
{
    LogView view;
    view.setAccessibleDescription(QStringLiteral("The replies"));
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The two entries get the indexes 0 and 1, which the records' logEntry values refer to below.
    view.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral("{\"errcode\":0}"));
    view.AppendEntry(QStringLiteral("发送群消息(文本)：\r\n"), QStringLiteral("{\"errcode\":40014}"));
    // Text and picture are taken before there are any notes, to compare with afterwards.
    const QString text = view.Text();
    const QImage before = view.viewport()->grab().toImage();

    ExchangeHistory history;
    LogEntryActions actions(&view);
    // Following starts while the history is empty, so the notes come from the records added
    // afterwards.
    actions.Follow(&history);
    auto ok = Record("获取会话", "GET", "/chat/get", 200);
    ok->logEntry = 0;
    ok->errcode = 0;
    auto refused = Record("发送群消息(文本)", "POST", "/chat/send", 200);
    refused->logEntry = 1;
    refused->errcode = 40014;
    history.Add(ok);
    history.Add(refused);

    EXPECT_EQ(view.Text(), text);
    view.SelectAll();
    EXPECT_EQ(view.SelectedText(), text);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()), text);

    const QImage after = view.viewport()->grab().toImage();
    EXPECT_NE(after, before);
    // Counts the pixels of exactly the warning colour in the columns from fromX up to, but not
    // including, toX; blended edge pixels do not count.
    const auto warningPixels = [&](int fromX, int toX) {
        int n = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = fromX; x < toX; ++x)
                n += after.pixelColor(x, y) == LogView::WarningColour() ? 1 : 0;
        return n;
    };
    EXPECT_GT(warningPixels(0, 3), 0);  // the bar beside the marked header
    // Right of the bar, the colour has to come from the warning's note.
    EXPECT_GT(warningPixels(3, after.width()), 0);

    // The order is the warning, then the note, then the view's own description. These records have
    // no duration, so the notes go from the status straight to the errcode, or end there.
    const struct {
        int entry;
        QString description;
    } carets[] = {{1, "The reply says errcode 40014. 10:05:09 · 200 · errcode 40014. The replies"},
                  {0, "10:05:09 · 200. The replies"}};
    for (const auto& c : carets) {
        // One character past the start puts the caret inside the entry's header; the empty
        // selection moves it there and undoes SelectAll.
        const qsizetype at = view.Entries()[size_t(c.entry)].start + 1;
        view.SetSelection(at, at);
        EXPECT_EQ(accessible->text(QAccessible::Description), c.description);
    }
}

}  // namespace
