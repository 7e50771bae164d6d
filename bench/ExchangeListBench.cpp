// The list of exchanges under the offscreen platform: a page scrolled and the filter's first page of matches, each at
// 100,000 exchanges against the same at 1,000; and the list made at start-up, which it is not until first shown.
#include "BenchSupport.h"

#include "api/ExchangeRecord.h"
#include "app/ExchangeList.h"
#include "app/ExchangeListModel.h"
#include "app/ExchangePane.h"
#include "app/LogEntryActions.h"
#include "app/LogView.h"
#include "app/TForm1.h"
#include "SilentDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A run's worth of exchanges of the kinds the tool makes, some failed.
void Fill(ExchangeHistory& history, int count)
{
    // Paths and captions are parallel arrays indexed by `i % 5`, so an entry added to one needs
    // its partner in the other and a new modulus.
    const char* paths[] = {"/chat/get?access_token=&chatid=chat91", "/chat/send?access_token=",
                           "/department/list?access_token=", "/user/simplelist?access_token=&department_id=1",
                           "/media/upload?access_token=&type=image"};
    const char* captions[] = {"获取会话", "发送群消息(文本)", "获取部门列表", "获取部门成员", "上传媒体文件"};
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        auto request = std::make_shared<RequestRecord>();
        request->caption = QString::fromUtf8(captions[i % 5]);
        // Remainders 1 and 4 are the message and the upload, which are POSTs; the rest are GETs.
        request->method = i % 5 == 1 || i % 5 == 4 ? QStringLiteral("POST") : QStringLiteral("GET");
        request->baseUrl = QStringLiteral("https://127.0.0.1:8443");
        request->url = request->baseUrl + QLatin1String(paths[i % 5]);
        // The first `=` in every path belongs to `access_token`, so this is where the token would
        // be inserted. For the first path it is 22 characters of base URL plus 23 up to and
        // including the `=`, giving 45.
        request->tokenAt = request->url.indexOf(u'=') + 1;
        auto record = std::make_shared<ExchangeRecord>();
        record->caption = request->caption;
        record->request = request;
        record->sentAt = start.addMSecs(i * 250);
        WireHop hop;
        hop.url = request->UrlWith(QStringLiteral("***")).toStdString();
        // Every 97th exchange fails, beginning with the first: 11 of 1,000 and 1,031 of 100,000.
        // Outcome and failure kind below are derived from this status, which keeps the record
        // consistent.
        hop.status = i % 97 == 0 ? 404 : 200;
        record->hops.push_back(hop);
        record->outcome = hop.status == 200 ? ExchangeOutcome::Succeeded : ExchangeOutcome::Failed;
        if (hop.status != 200)
            record->failure = FailureKind::Status;
        // The error code follows its own cycle and does not affect the outcome: exchange 13 has
        // status 200, counts as succeeded and still carries 40014.
        record->errcode = i % 13 == 0 ? 40014 : 0;
        // Scatters the totals between 1000 and 90999 but identically in every run; `i` = 12 gives
        // 95028 % 90000 = 5028, hence 6028.
        record->timings.total = 1000 + (i * 7919) % 90000;
        record->bytesReceived = 100 + (i * 104729) % 5000;
        history.Add(record);
    }
}

// Member order matters: `actions` takes the address of `log`, and `list` is built from `history`
// and `actions`. Destruction runs in reverse, so the list goes while the others still exist.
struct List {
    ExchangeHistory history;
    LogView log;
    LogEntryActions actions{&log};
    std::unique_ptr<ExchangeList> list;

    explicit List(int count)
    {
        // Filling comes first, so the list is built over a complete history.
        Fill(history, count);
        list = std::make_unique<ExchangeList>(history, actions, nullptr);
        // Both lists get the same size, so a page is equally large in each. Showing it and
        // handling events here keeps the first layout and paint out of the samples.
        list->resize(900, 600);
        list->show();
        QApplication::processEvents();
    }

    double ScrollOnce(std::mt19937& random)
    {
        QScrollBar* bar = list->Table()->verticalScrollBar();
        // The position is drawn before the clock starts. The distribution needs an upper bound no
        // lower than 0, which `std::max` ensures.
        const int to = std::uniform_int_distribution<int>(0, std::max(0, bar->maximum()))(random);
        const auto start = Clock::now();
        bar->setValue(to);
        // `repaint` paints before it returns, whereas `update` would only queue the paint and
        // leave it out of the time.
        list->Table()->viewport()->repaint();
        return Seconds(Clock::now() - start);
    }

    // From the text typed to its first page of matches painted.
    double FilterOnce(const QString& text)
    {
        const auto start = Clock::now();
        list->FilterBox()->setText(text);
        list->Table()->viewport()->repaint();
        const double seconds = Seconds(Clock::now() - start);
        // Cleared after the clock has stopped, so every sample starts from the unfiltered list.
        list->FilterBox()->clear();
        return seconds;
    }
};

void ScrollAndFilter()
{
    List large(100000);
    List small(1000);
    // The fixed seed makes the sequence of positions repeatable. Both lists draw from this one
    // generator in turn, so the two positions within a pair differ.
    std::mt19937 random(29);
    // With count and minimum both 41 the time budget cannot cut the run short: exactly 41 pairs
    // are taken.
    PairedRow(
        "list of exchanges: a page scrolled to and painted, at 100,000 exchanges vs at 1,000", 41, 41,
        std::chrono::seconds(60), 1.5, [&](int) { return large.ScrollOnce(random); },
        [&](int) { return small.ScrollOnce(random); });
    // Both sides receive the same `i`, so a pair always filters for the same text. Over 41 pairs
    // the first text is used 11 times and the others 10.
    const QString texts[] = {QStringLiteral("chat"), QStringLiteral("404"), QStringLiteral("部门"),
                             QStringLiteral("post")};
    PairedRow(
        "list of exchanges: filter typed, first page of matches painted, at 100,000 exchanges vs at 1,000", 41, 41,
        std::chrono::seconds(60), 1.5, [&](int i) { return large.FilterOnce(texts[i % 4]); },
        [&](int i) { return small.FilterOnce(texts[i % 4]); });
}

// The started window, never asked for the list: nothing of it is made.
void AtStartUp()
{
    // Declared before the form that is given it, so it outlives the form.
    SilentDialogs dialogs;
    Endpoint endpoint;
    endpoint.baseUrl = "https://localhost:1";
    TForm1 form(endpoint, dialogs);
    form.show();
    QApplication::processEvents();
    // `findChildren` searches all descendants, so a list nested inside another widget counts too.
    // Events have been handled by now, so work queued during start-up is included.
    const auto made = form.findChildren<ExchangeList*>().size() + form.findChildren<ExchangeListModel*>().size();
    // This is an exact count rather than a timing, so there are no pairs and no ratio, and a
    // single object misses the goal.
    PrintRow("the list of exchanges at start-up: its widgets and models made before it is first shown",
             std::to_string(made), "0 (window without it)", "-", "= 0", made == 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // Must precede the `QApplication`, which chooses its platform plug-in when constructed. A
    // value already in the environment is kept, so the benchmark can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Its window is destroyed on return and so takes no part in the timings that follow.
    AtStartUp();
    ScrollAndFilter();
    return 0;
}
