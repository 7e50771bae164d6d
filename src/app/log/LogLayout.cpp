// Laying the log pane's blocks out into visual lines, a block at a time, with estimates for the rest.
#include "app/log/LogLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kShapedKept = 96;

}  // namespace

LogLayout::LogLayout(const LogDocument& document) : document_(document)
{
    option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A log reads left to right; right-to-left runs inside it are still drawn in their visual order.
    option_.setTextDirection(Qt::LeftToRight);
    SetFormat(QFont(), 100);
}

LogLayout::~LogLayout() = default;

void LogLayout::SetFormat(const QFont& font, qreal width)
{
    font_ = font;
    width_ = std::max<qreal>(1, width);
    const QFontMetricsF metrics(font_);
    // Qt's own default tab stop is not set (-1 on Qt 6.4): eight spaces, as terminals and editors have it.
    option_.setTabStopDistance(8 * metrics.horizontalAdvance(QLatin1Char(' ')));
    averageAdvance_ = std::max<qreal>(1, metrics.averageCharWidth());
    // The face's own height until there is text: measuring the fallback faces loads them, which an empty log at
    // start-up has no need of.
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    probed_ = false;
    if (document_.Size() > 0)
        ProbeLineHeight();
    shaped_.clear();
    shapedOrder_.clear();
    blocks_.assign(document_.BlockCount(), BlockLines{});
    counts_.resize(document_.BlockCount());
    for (size_t block = 0; block < counts_.size(); ++block)
        counts_[block] = Estimate(block);
    nextToLayOut_ = 0;
    Rebuild();
}

// One height for every line, tall enough for the Latin face and the fallback that draws Han characters.
void LogLayout::ProbeLineHeight()
{
    QTextLayout probe(QStringLiteral("Ag\u5F20\uFFFD"), font_);
    probe.beginLayout();
    const QTextLine line = probe.createLine();
    probe.endLayout();
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(line.height())));
    probed_ = true;
    // Shaped blocks were placed for the height before.
    shaped_.clear();
    shapedOrder_.clear();
}

void LogLayout::BlocksChanged(size_t first)
{
    if (!probed_ && document_.Size() > 0)
        ProbeLineHeight();
    first = std::min(first, blocks_.size());
    blocks_.resize(first);
    counts_.resize(first);
    tree_.resize(first);
    for (auto it = shaped_.begin(); it != shaped_.end();)
        it = it->first >= first ? shaped_.erase(it) : std::next(it);
    std::erase_if(shapedOrder_, [first](size_t block) { return block >= first; });
    nextToLayOut_ = std::min(nextToLayOut_, first);
    for (size_t block = first; block < document_.BlockCount(); ++block) {
        blocks_.emplace_back();
        counts_.push_back(Estimate(block));
        // A Fenwick node covers the counts from just after its index's lowest set bit is cleared, up to itself.
        const size_t index = block + 1;
        const size_t lowest = index & (~index + 1);
        tree_.push_back(counts_[block] + Prefix(block) - Prefix(index - lowest));
    }
}

int LogLayout::Estimate(size_t block) const
{
    const qreal width = document_.Block(block).length * averageAdvance_;
    return std::max(1, static_cast<int>(std::ceil(width / width_)));
}

int64_t LogLayout::Prefix(size_t count) const
{
    int64_t sum = 0;
    for (size_t index = count; index > 0; index &= index - 1)
        sum += tree_[index - 1];
    return sum;
}

void LogLayout::Add(size_t block, int64_t delta)
{
    for (size_t index = block + 1; index <= tree_.size(); index += index & (~index + 1))
        tree_[index - 1] += delta;
}

void LogLayout::Rebuild()
{
    tree_.assign(counts_.begin(), counts_.end());
    for (size_t index = 1; index <= tree_.size(); ++index) {
        const size_t parent = index + (index & (~index + 1));
        if (parent <= tree_.size())
            tree_[parent - 1] += tree_[index - 1];
    }
}

void LogLayout::SetCount(size_t block, int count)
{
    if (counts_[block] != count) {
        Add(block, count - counts_[block]);
        counts_[block] = count;
    }
}

void LogLayout::LayOut(size_t block, QTextLayout& layout) const
{
    layout.setText(document_.BlockText(block).toString());
    layout.setFont(font_);
    layout.setTextOption(option_);
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, qreal(i) * lineHeight_));
    }
    layout.endLayout();
}

void LogLayout::Record(size_t block, const QTextLayout& layout)
{
    BlockLines& lines = blocks_[block];
    lines.starts.clear();
    for (int i = 1; i < layout.lineCount(); ++i)
        lines.starts.push_back(static_cast<uint16_t>(layout.lineAt(i).textStart()));
    lines.starts.shrink_to_fit();
    lines.laidOut = true;
    SetCount(block, std::max(1, layout.lineCount()));
}

int LogLayout::LineCountOf(size_t block)
{
    // A block asked for now is about to be shown, so it is shaped into the cache that painting takes it from.
    if (!blocks_[block].laidOut)
        Shaped(block);
    return counts_[block];
}

QTextLayout& LogLayout::Shaped(size_t block)
{
    auto found = shaped_.find(block);
    if (found != shaped_.end())
        return *found->second;
    if (shapedOrder_.size() >= kShapedKept) {
        shaped_.erase(shapedOrder_.front());
        shapedOrder_.pop_front();
    }
    auto layout = std::make_unique<QTextLayout>();
    layout->setCacheEnabled(true);
    LayOut(block, *layout);
    Record(block, *layout);
    shapedOrder_.push_back(block);
    return *shaped_.emplace(block, std::move(layout)).first->second;
}

qsizetype LogLayout::LineStart(LogLine line)
{
    LineCountOf(line.block);
    const auto& starts = blocks_[line.block].starts;
    const qsizetype offset = line.line <= 0 ? 0 : starts[static_cast<size_t>(line.line - 1)];
    return document_.Block(line.block).start + offset;
}

qsizetype LogLayout::LineEnd(LogLine line)
{
    const int count = LineCountOf(line.block);
    if (line.line + 1 >= count)
        return document_.Block(line.block).start + document_.Block(line.block).length;
    return LineStart({line.block, line.line + 1});
}

LogLine LogLayout::LineOf(qsizetype position)
{
    const size_t block = document_.BlockAt(position);
    LineCountOf(block);
    const auto& starts = blocks_[block].starts;
    const qsizetype offset = position - document_.Block(block).start;
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset,
                                        [](qsizetype p, uint16_t start) { return p < qsizetype{start}; });
    return {block, static_cast<int>(after - starts.begin())};
}

LogLine LogLayout::LineAt(int number)
{
    number = std::clamp(number, 0, std::max(0, LineCount() - 1));
    // The last block whose lines before it are at most `number`, found down the Fenwick tree.
    size_t index = 0;
    int64_t remaining = number;
    size_t step = 1;
    while (step * 2 <= tree_.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        if (index + step <= tree_.size() && tree_[index + step - 1] <= remaining) {
            index += step;
            remaining -= tree_[index - 1];
        }
    }
    const size_t block = std::min(index, blocks_.size() - 1);
    const int count = LineCountOf(block);
    return {block, std::clamp(static_cast<int>(remaining), 0, count - 1)};
}

LogLine LogLayout::Step(LogLine line, int delta)
{
    while (delta > 0) {
        const int count = LineCountOf(line.block);
        if (line.line + delta < count)
            return {line.block, line.line + delta};
        if (line.block + 1 >= blocks_.size())
            return {line.block, count - 1};
        delta -= count - line.line;
        line = {line.block + 1, 0};
    }
    while (delta < 0) {
        if (line.line + delta >= 0)
            return {line.block, line.line + delta};
        if (line.block == 0)
            return {0, 0};
        delta += line.line + 1;
        line = {line.block - 1, LineCountOf(line.block - 1) - 1};
    }
    return line;
}

bool LogLayout::LayOutSome(std::chrono::microseconds budget, size_t anchor, int& changedBefore)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    changedBefore = 0;
    QTextLayout layout;
    while (nextToLayOut_ < blocks_.size()) {
        const size_t block = nextToLayOut_++;
        if (blocks_[block].laidOut)
            continue;
        const int before = counts_[block];
        LayOut(block, layout);
        Record(block, layout);
        if (block < anchor)
            changedBefore += counts_[block] - before;
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    return nextToLayOut_ < blocks_.size();
}
