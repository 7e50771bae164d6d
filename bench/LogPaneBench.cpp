// The log pane of the real window under the offscreen platform, each figure against a reference measured beside
// it: a long one-line reply against the same bytes in short lines, distinct supplementary characters and shaped
// scripts against ASCII and Latin of the same size, the largest reply against decoding it, a resize
// with a huge line in the log against one with a short log, a find in a huge log against QString::indexOf, and one
// entry appended to a long log against the same entry appended to a short one; and saving a huge log, how long the
// window's thread is held against how long the whole save takes.
#include "BenchSupport.h"

#include "app/TForm1.h"
#include "api/Utf8.h"
#include "app/LogSaver.h"
#include "app/LogView.h"
#include "SilentDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A compact JSON reply of `size` bytes of UTF-8 with Chinese names and ASCII identifiers, on one line.
std::string CompactReply(size_t size)
{
    std::string text = R"({"errcode":0,"errmsg":"ok","hasMore":false,"userlist":[)";
    text.reserve(size + 256);
    for (int i = 0; text.size() + 200 < size; ++i) {
        if (i > 0)
            text += ',';
        text += R"({"userid":"manager)" + std::to_string(i * 7919) + R"(","name":"张伟)" + std::to_string(i) +
                R"(","department":[1,)" + std::to_string(i % 97) + R"(],"active":true})";
    }
    text += "]}";
    text.resize(size, ' ');
    return text;
}

// The same characters with a line feed after every 100 bytes of UTF-8.
QString BrokenEvery100Bytes(const std::string& bytes)
{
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
    LogView* log = nullptr;

    Window()
    {
        Endpoint endpoint;
        endpoint.baseUrl = "https://localhost:1";
        form = std::make_unique<TForm1>(endpoint, dialogs);
        log = form->findChild<LogView*>(QStringLiteral("mmLogs"));
        form->show();
        Settle();
    }

    // What the user sees next: events handled, the window laid out and painted.
    void Settle() const
    {
        QCoreApplication::processEvents();
        form->repaint();
    }

    // The pane's own part of `AppendLogEntry`: what the window does with the reply besides is not the pane's.
    double AppendAndShow(const QString& header, const QString& reply) const
    {
        const auto start = Clock::now();
        log->AppendEntry(header, reply);
        Settle();
        return Seconds(Clock::now() - start);
    }
};

const QString kHeader = QStringLiteral("获取部门列表：\r\n");

// Two replies, each appended to a fresh window in turn, the first against the second.
void FreshWindowRow(const std::string& figure, double goal, const QString& ours, const QString& reference)
{
    std::unique_ptr<Window> window;
    auto sample = [&](const QString& reply) {
        window.reset();
        window = std::make_unique<Window>();
        return window->AppendAndShow(kHeader, reply);
    };
    PairedRow(
        figure, 15, 5, 40s, goal, [&](int) { return sample(ours); }, [&](int) { return sample(reference); });
}

void LongLine()
{
    const std::string bytes = CompactReply(1u << 20);
    FreshWindowRow("a 1 MiB reply on one line: append and show in `mmLogs`, vs the same reply broken every 100 bytes",
                   1.2, QString::fromStdString(bytes), BrokenEvery100Bytes(bytes));
}

// Repeats `piece` up to `bytes` bytes of UTF-8, on one line.
QString RepeatedTo(const QString& piece, size_t bytes)
{
    std::string text;
    const std::string utf8 = piece.toStdString();
    while (text.size() + utf8.size() <= bytes)
        text += utf8;
    text.resize(bytes, ' ');
    return QString::fromStdString(text);
}

void DistinctAstral()
{
    // 131,068 supplementary code points, no two alike, in 512 KiB of UTF-8.
    QString astral;
    for (char32_t codePoint = 0x10000; astral.size() < 131068 * 2; ++codePoint)
        astral.append(QString::fromUcs4(&codePoint, 1));
    FreshWindowRow(
        "a 512 KiB reply of 131,068 distinct supplementary code points: append and show in `mmLogs`, vs an "
        "ASCII reply of the same size",
        2, astral, RepeatedTo(QStringLiteral("{\"userid\":\"manager7919\",\"active\":true},"), 512u << 10));
}

void Scripts()
{
    FreshWindowRow(
        "a 1 MiB one-line reply in Devanagari, Thai, Arabic and Han: append and show in `mmLogs`, vs a Latin "
        "reply of the same size",
        3, RepeatedTo(QStringLiteral("नमस्ते दुनिया, สวัสดีชาวโลก مرحبا بالعالم 研发部张伟获取部门列表 "), 1u << 20),
        RepeatedTo(QStringLiteral("Engineering department of the northern region, "), 1u << 20));
}

void LargestReply()
{
    const std::string bytes = CompactReply(64u << 20);
    const QString reply = DecodeUtf8(bytes);
    std::unique_ptr<Window> window;
    PairedRow(
        "the largest reply, 64 MiB on one line: append and show in `mmLogs`, vs `DecodeUtf8` of the same bytes", 7, 3,
        60s, 3,
        [&](int) {
            window.reset();
            window = std::make_unique<Window>();
            return window->AppendAndShow(kHeader, reply);
        },
        [&](int) {
            const auto start = Clock::now();
            const QString decoded = DecodeUtf8(bytes);
            const double seconds = Seconds(Clock::now() - start);
            if (decoded.size() != reply.size())
                std::abort();
            return seconds;
        });
}

void Resize()
{
    Window huge, small;
    huge.log->AppendEntry(kHeader, QString::fromStdString(CompactReply(48u << 20)));
    small.log->AppendEntry(kHeader, QString::fromStdString(CompactReply(1024)));
    huge.Settle();
    small.Settle();
    // Each step of a drag: a few pixels wider or narrower, and the next frame painted.
    auto step = [](Window& window, int& width) {
        width = width == 696 ? 703 : 696;
        const int logWidth = window.log->width();
        const auto start = Clock::now();
        window.form->resize(width, window.form->height());
        window.Settle();
        const double seconds = Seconds(Clock::now() - start);
        if (window.log->width() == logWidth)
            std::abort();  // the resize did not reach the log
        return seconds;
    };
    int hugeWidth = 696, smallWidth = 696;
    PairedRow(
        "resizing the window with a 48 MiB line in `mmLogs`: the next frame, vs the same with a 1 KiB log", 30, 10, 30s,
        3, [&](int) { return step(huge, hugeWidth); }, [&](int) { return step(small, smallWidth); });
}

void Find()
{
    const QString word = QStringLiteral("needleword");
    std::string bytes = CompactReply(64u << 20);
    bytes.replace(bytes.size() - 4096, word.size(), word.toStdString());
    Window window;
    window.log->AppendEntry(kHeader, DecodeUtf8(bytes));
    window.Settle();
    LogView* log = window.log;
    PairedRow(
        "finding a word in a 64 MiB log: first hit, selected and shown, vs `QString::indexOf` on the same text", 15, 5,
        40s, 2,
        [&](int) {
            log->SetSelection(0, 0);
            window.Settle();
            QEventLoop loop;
            bool finished = false;
            const auto connection = QObject::connect(log, &LogView::FindFinished, &loop, [&] {
                finished = true;
                loop.quit();
            });
            const auto start = Clock::now();
            log->Find(word, true, Qt::CaseInsensitive);
            if (!finished)
                loop.exec();
            window.Settle();
            const double seconds = Seconds(Clock::now() - start);
            QObject::disconnect(connection);
            if (log->SelectedText().compare(word, Qt::CaseInsensitive) != 0)
                std::abort();
            return seconds;
        },
        [&](int) {
            const auto start = Clock::now();
            const qsizetype at = log->Text().indexOf(word, 0, Qt::CaseInsensitive);
            const double seconds = Seconds(Clock::now() - start);
            if (at < 0)
                std::abort();
            return seconds;
        });
}

void Growth()
{
    constexpr int kSmall = 1000;
    constexpr int kLarge = 100000;
    constexpr int kAppendsPerSample = 20;
    const QString reply = QString::fromStdString(CompactReply(300));

    Window small, large;
    for (int i = 0; i < kSmall; ++i)
        small.log->AppendEntry(kHeader, reply);
    const auto fillStart = Clock::now();
    for (int i = 0; i < kLarge; ++i)
        large.log->AppendEntry(kHeader, reply);
    const double fill = Seconds(Clock::now() - fillStart);
    small.Settle();
    large.Settle();

    auto sample = [&](const Window& window) {
        double total = 0;
        for (int i = 0; i < kAppendsPerSample; ++i)
            total += window.AppendAndShow(kHeader, reply);
        return total / kAppendsPerSample;
    };
    sample(small);
    sample(large);
    PairedRow(
        "log pane growth: one entry of a 300-byte reply, shown, at 100,000 entries vs at 1,000", 25, 20, 60s, 1.5,
        [&](int) { return sample(large); }, [&](int) { return sample(small); });
    std::fprintf(stderr, "log pane: filling 100,000 entries took %s (%s per entry)\n", FormatSeconds(fill).c_str(),
                 FormatSeconds(fill / kLarge).c_str());
}

// The window's thread runs a timer every millisecond while the save is written; its longest gap is how long the
// window could not answer.
void SaveLog()
{
    Window window;
    window.log->AppendEntry(kHeader, DecodeUtf8(CompactReply(64u << 20)));
    window.Settle();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("corvina-log.txt"));
    double total = 0;
    auto longestHold = [&](int) {
        LogSaver saver;
        QEventLoop loop;
        QObject::connect(&saver, &LogSaver::Finished, &loop, [&](const QString&, const QString& failure) {
            if (!failure.isEmpty())
                std::abort();
            loop.quit();
        });
        QTimer tick;
        tick.setInterval(1);
        double longest = 0;
        auto last = Clock::now();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            longest = std::max(longest, Seconds(now - last));
            last = now;
        });
        tick.start();
        const auto start = Clock::now();
        last = start;
        saver.Save(path, window.log->Text());
        loop.exec();
        const auto end = Clock::now();
        longest = std::max(longest, Seconds(end - last));
        total = Seconds(end - start);
        if (QFile(path).size() != window.log->Text().toUtf8().size())
            std::abort();
        return longest;
    };
    PairedRow("saving a 64 MiB log: the longest the window's thread is held, vs the whole save", 7, 3, 60s, 0.1,
              longestHold, [&](int) { return total; });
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
    if (which == "all" || which == "astral")
        DistinctAstral();
    if (which == "all" || which == "scripts")
        Scripts();
    if (which == "all" || which == "largest")
        LargestReply();
    if (which == "all" || which == "resize")
        Resize();
    if (which == "all" || which == "find")
        Find();
    if (which == "all" || which == "growth")
        Growth();
    if (which == "all" || which == "save")
        SaveLog();
    return 0;
}
