// The visual lines of the log pane's blocks for one face and width, from Qt's own shaping and line breaking.
#pragma once

#include "app/log/LogDocument.h"

#include <QFont>
#include <QTextOption>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

class QTextLayout;

// A visual line: the block it is in and its place among that block's lines.
struct LogLine {
    size_t block = 0;
    int line = 0;
    bool operator==(const LogLine&) const = default;
};

// Lays the document's blocks out into visual lines with QTextLayout (Unicode line breaking, grapheme clusters where
// a run has no break for the width, the pane's tab stops, bidirectional order), one block at a time and only when
// asked. A block not laid out yet counts with an estimate of its lines, so that the whole can be scrolled at once;
// the estimate gives way to the real count when the block is laid out.
class LogLayout {
public:
    explicit LogLayout(const LogDocument& document);
    ~LogLayout();

    // A new face or width: every block is to be laid out again.
    void SetFormat(const QFont& font, qreal width);
    // The document's blocks from `first` on are new.
    void BlocksChanged(size_t first);

    qreal Width() const { return width_; }
    int LineHeight() const { return lineHeight_; }
    const QFont& Font() const { return font_; }

    // Lines of the whole document: those laid out, and estimates for the rest.
    int LineCount() const { return static_cast<int>(Prefix(counts_.size())); }
    int LinesBefore(size_t block) const { return static_cast<int>(Prefix(block)); }
    // Lays the block out if it is not, and returns its number of lines.
    int LineCountOf(size_t block);
    // Where the block's line starts and ends (its line break left out), as positions in the text.
    qsizetype LineStart(LogLine line);
    qsizetype LineEnd(LogLine line);
    // The visual line that holds `position`; a line break is on the line it ends.
    LogLine LineOf(qsizetype position);
    // The visual line with the given number, counting estimates for the blocks not laid out.
    LogLine LineAt(int number);
    // `line` moved by `delta` visual lines, clamped to the document.
    LogLine Step(LogLine line, int delta);

    // The block shaped and broken, for drawing and hit testing: line i at y = i * LineHeight().
    QTextLayout& Shaped(size_t block);

    // Lays out blocks not yet laid out for about `budget`; false when none is left. `changedBefore` is set to the
    // change in the count of lines before `anchor`.
    bool LayOutSome(std::chrono::microseconds budget, size_t anchor, int& changedBefore);

private:
    struct BlockLines {
        std::vector<uint16_t> starts;  // where lines 1.. start, from the block's start; empty for one line
        bool laidOut = false;
    };

    void ProbeLineHeight();
    void LayOut(size_t block, QTextLayout& layout) const;
    void Record(size_t block, const QTextLayout& layout);
    int Estimate(size_t block) const;
    int64_t Prefix(size_t count) const;
    void Add(size_t index, int64_t delta);
    void SetCount(size_t block, int count);
    void Rebuild();

    const LogDocument& document_;
    QFont font_;
    QTextOption option_;
    qreal width_ = 100;
    int lineHeight_ = 1;
    bool probed_ = false;  // whether lineHeight_ has been measured with the fallback faces
    qreal averageAdvance_ = 8;

    std::vector<BlockLines> blocks_;
    std::vector<int32_t> counts_;  // lines per block, laid out or estimated
    std::vector<int64_t> tree_;    // a Fenwick tree over counts_
    size_t nextToLayOut_ = 0;      // no block before this is left to lay out

    // The last few blocks shaped, for painting them again without shaping.
    std::unordered_map<size_t, std::unique_ptr<QTextLayout>> shaped_;
    std::deque<size_t> shapedOrder_;
};
