// The log pane of the real window under the offscreen platform: a 1 MiB reply on one line against the same reply
// broken every 100 bytes, and one entry appended to a long log against the same entry appended to a short one.
#include "BenchSupport.h"

#include "TForm1.h"
#include "app/UserDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SilentDialogs final : public UserDialogs {
public:
    void ShowMessage(QWidget*, const QString&) override {}
    void ShowFailure(QWidget*, const QString&) override {}
    QString ChooseFile(QWidget*) override { return {}; }
};

// A compact JSON reply of `size` bytes with Chinese names and ASCII identifiers, on one line.
QString CompactReply(size_t size)
{
    std::string text = R"({"errcode":0,"errmsg":"ok","hasMore":false,"userlist":[)";
    for (int i = 0; text.size() + 200 < size; ++i) {
        if (i > 0)
            text += ',';
        text += R"({"userid":"manager)" + std::to_string(i * 7919) + R"(","name":"张伟)" + std::to_string(i) +
                R"(","department":[1,)" + std::to_string(i % 97) + R"(],"active":true})";
    }
    text += "]}";
    text.resize(size, ' ');
    return QString::fromStdString(text);
}

// The same characters with a line feed after every 100 bytes of UTF-8.
QString BrokenEvery100Bytes(const QString& reply)
{
    const std::string bytes = reply.toStdString();
    std::string out;
    size_t run = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        const bool endsCharacter = i + 1 == bytes.size() || (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) != 0x80;
        if (++run >= 100 && endsCharacter) {
            out += '\n';
            run = 0;
        }
    }
    return QString::fromStdString(out);
}

struct Window {
    SilentDialogs dialogs;
    std::unique_ptr<TForm1> form;
    QPlainTextEdit* log = nullptr;

    Window()
    {
        Endpoint endpoint;
        endpoint.baseUrl = "https://localhost:1";
        form = std::make_unique<TForm1>(endpoint, dialogs);
        log = form->findChild<QPlainTextEdit*>(QStringLiteral("mmLogs"));
        form->show();
        Settle();
    }

    void Settle() const
    {
        QCoreApplication::processEvents();
        log->viewport()->repaint();
    }

    // Appends one entry and brings the pane to what the user sees: laid out, scrolled to the end, painted.
    double AppendAndShow(const QString& header, const QString& reply) const
    {
        const auto start = Clock::now();
        form->AppendLogEntry(header, reply);
        Settle();
        return Seconds(Clock::now() - start);
    }

    // Takes the log back to `blocks` blocks.
    void TruncateTo(int blocks) const
    {
        QTextDocument* document = log->document();
        if (document->blockCount() <= blocks)
            return;
        QTextCursor cursor(document->findBlockByNumber(blocks - 1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        Settle();
    }
};

const QString kHeader = QStringLiteral("获取部门列表：\r\n");

void LongLine()
{
    Window window;
    const QString oneLine = CompactReply(1u << 20);
    const QString broken = BrokenEvery100Bytes(oneLine);
    std::vector<double> ratios, a, b;
    const int pairs = Bounded(10, 5, 40s, [&](int) {
        window.log->clear();
        window.Settle();
        const double ours = window.AppendAndShow(kHeader, oneLine);
        window.log->clear();
        window.Settle();
        const double reference = window.AppendAndShow(kHeader, broken);
        a.push_back(ours);
        b.push_back(reference);
        ratios.push_back(ours / reference);
    });
    const Spread ratio = SpreadOf(ratios);
    PrintRow("a 1 MiB reply on one line: append and show in `mmLogs`, wrapped, vs the same reply broken every 100 bytes",
             FormatSeconds(SpreadOf(a).median), FormatSeconds(SpreadOf(b).median),
             FormatSpread(ratio) + " (" + std::to_string(pairs) + " pairs)", "<= 2", ratio.median <= 2);
}

void Growth()
{
    constexpr int kSmall = 1000;
    constexpr int kLarge = 100000;
    constexpr int kAppendsPerSample = 20;
    const QString reply = CompactReply(300);

    Window small, large;
    for (int i = 0; i < kSmall; ++i)
        small.form->AppendLogEntry(kHeader, reply);
    const auto fillStart = Clock::now();
    for (int i = 0; i < kLarge; ++i)
        large.form->AppendLogEntry(kHeader, reply);
    const double fill = Seconds(Clock::now() - fillStart);
    small.Settle();
    large.Settle();
    const int smallBlocks = small.log->document()->blockCount();
    const int largeBlocks = large.log->document()->blockCount();

    auto sample = [&](const Window& window, int blocks) {
        double total = 0;
        for (int i = 0; i < kAppendsPerSample; ++i)
            total += window.AppendAndShow(kHeader, reply);
        window.TruncateTo(blocks);
        return total / kAppendsPerSample;
    };
    sample(small, smallBlocks);
    sample(large, largeBlocks);
    std::vector<double> ratios, a, b;
    const int pairs = Bounded(25, 20, 60s, [&](int) {
        const double atLarge = sample(large, largeBlocks);
        const double atSmall = sample(small, smallBlocks);
        a.push_back(atLarge);
        b.push_back(atSmall);
        ratios.push_back(atLarge / atSmall);
    });
    const Spread ratio = SpreadOf(ratios);
    PrintRow("log pane growth: one `AppendLogEntry` of a 300-byte reply, shown, at 100,000 entries vs at 1,000",
             FormatSeconds(SpreadOf(a).median), FormatSeconds(SpreadOf(b).median),
             FormatSpread(ratio) + " (" + std::to_string(pairs) + " pairs)", "<= 1.5", ratio.median <= 1.5);
    std::fprintf(stderr, "log pane: filling 100,000 entries took %s (%s per entry)\n", FormatSeconds(fill).c_str(),
                 FormatSeconds(fill / kLarge).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string which = argc > 1 ? argv[1] : "all";
    if (which == "all" || which == "line")
        LongLine();
    if (which == "all" || which == "growth")
        Growth();
    return 0;
}
