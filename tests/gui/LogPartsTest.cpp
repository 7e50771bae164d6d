// The log pane's parts on their own: the document's blocks and the sliced search, with blocks and slices of a few
// characters so that their edges are easy to reach.
#include "app/log/LogDocument.h"
#include "app/log/LogSearch.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Blocks tile the text, each line break ends the block it is in, and a long paragraph is cut only where a line may
// break, or between clusters where a run has no such place: never inside a cluster, a surrogate pair or a CR LF.
TEST(LogDocumentTest, CutsLongParagraphsOnlyWhereALineMayBreak)
{
    const QString bodies[] = {
        QStringLiteral("alpha beta gamma delta epsilon zeta eta theta\r\nshort\rlone\n\r\n"),
        QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466e\u0301\u0323\U00020000\U00020001"
                       "\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466e\u0301\u0323\U00020000x"),
        QString(100, u'q'),
        QStringLiteral("नमस्ते दुनिया สวัสดีชาวโลก مرحبا بالعالم"),
    };
    LogDocument document(16);
    for (const QString& body : bodies)
        document.Append(QStringLiteral("h：\r\n"), body);
    const QString& text = document.Text();
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype expected = 0;
    for (size_t block = 0; block < document.BlockCount(); ++block) {
        const LogBlock& b = document.Block(block);
        SCOPED_TRACE(block);
        EXPECT_EQ(b.start, expected);
        EXPECT_LE(b.length, 16 + 8);
        EXPECT_EQ(document.BlockText(block).indexOf(u'\n'), -1);
        EXPECT_EQ(document.BlockText(block).indexOf(u'\r'), -1);
        clusters.setPosition(b.start);
        EXPECT_TRUE(clusters.isAtBoundary()) << b.start;
        for (qsizetype at = b.start; at < document.BlockEnd(block); ++at)
            EXPECT_EQ(document.BlockAt(at), block);
        expected = document.BlockEnd(block);
    }
    EXPECT_EQ(expected, text.size());
    EXPECT_EQ(document.BlockAt(text.size()), document.BlockCount() - 1);
    // The paragraph of words is cut after a word, not inside one.
    const qsizetype words = text.indexOf(QLatin1String("alpha"));
    for (size_t block = document.BlockAt(words) + 1; document.Block(block - 1).breakLength == 0; ++block)
        EXPECT_EQ(text[document.Block(block).start - 1], u' ') << block;
}

struct SearchCase {
    const char* name;
    qsizetype slice;
};

class LogSearchTest : public ::testing::TestWithParam<SearchCase> {};

// Hits on every edge of a slice are found in turn, forward and backward, with wrapping at either end, and counted.
TEST_P(LogSearchTest, FindsAndCountsHitsAcrossSliceEdges)
{
    const qsizetype slice = GetParam().slice;
    QString text(64, u'x');
    std::vector<qsizetype> hits;
    for (qsizetype at : {qsizetype{0}, slice - 2, 2 * slice - 1, 3 * slice, qsizetype{60}}) {
        if (at >= 0 && at + 4 <= text.size() && (hits.empty() || at >= hits.back() + 4)) {
            text.replace(at, 4, QStringLiteral("NaMe"));
            hits.push_back(at);
        }
    }
    LogSearch search(text, slice);
    QSignalSpy finished(&search, &LogSearch::Finished);
    QSignalSpy counted(&search, &LogSearch::Counted);
    auto next = [&](bool forward, qsizetype origin) {
        finished.clear();
        counted.clear();
        search.Start(QStringLiteral("name"), Qt::CaseInsensitive, forward, origin);
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(5000));
        }
        EXPECT_TRUE(counted.wait(5000) || !counted.isEmpty());
        return finished.isEmpty() ? qsizetype{-2} : finished.first().at(0).value<qsizetype>();
    };
    qsizetype origin = 0;
    for (size_t turn = 0; turn < hits.size() + 1; ++turn) {
        const qsizetype hit = next(true, origin);
        const size_t index = turn % hits.size();
        EXPECT_EQ(hit, hits[index]) << turn;
        ASSERT_EQ(counted.size(), 1);
        EXPECT_EQ(counted.first().at(0).value<qsizetype>(), qsizetype(index) + 1);
        EXPECT_EQ(counted.first().at(1).value<qsizetype>(), qsizetype(hits.size()));
        origin = hit + 4;
    }
    EXPECT_EQ(next(false, hits[0]), hits.back());
    EXPECT_EQ(next(false, hits[1]), hits[0]);

    finished.clear();
    search.Start(QStringLiteral("nAmE"), Qt::CaseSensitive, true, 0);
    ASSERT_TRUE(finished.wait(5000) || !finished.isEmpty());
    EXPECT_EQ(finished.first().at(0).value<qsizetype>(), -1);
}

INSTANTIATE_TEST_SUITE_P(Slices, LogSearchTest,
                         ::testing::Values(SearchCase{"one", 1}, SearchCase{"three", 3}, SearchCase{"seven", 7},
                                           SearchCase{"all", 1 << 20}),
                         [](const auto& param) { return std::string(param.param.name); });

// Cancelled, a search says nothing more, however many slices it had left.
TEST(LogSearchCancelTest, SaysNothingOnceCancelled)
{
    QString text(1000, u'x');
    text.replace(990, 4, QStringLiteral("name"));
    LogSearch search(text, 4);
    QSignalSpy finished(&search, &LogSearch::Finished);
    QSignalSpy counted(&search, &LogSearch::Counted);
    search.Start(QStringLiteral("name"), Qt::CaseInsensitive, true, 0);
    EXPECT_TRUE(search.IsRunning());
    search.Cancel();
    EXPECT_FALSE(search.IsRunning());
    // More turns of the event loop than the search had slices left.
    for (int turn = 0; turn < 400; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(counted.isEmpty());
}

}  // namespace
