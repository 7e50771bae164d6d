// The log pane's text, its entries and the blocks it is cut into for laying out.
#include "app/log/LogDocument.h"

#include "api/RequestRecord.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

LogDocument::LogDocument(qsizetype blockSize) : blockSize_(std::clamp<qsizetype>(blockSize, 8, 32768))
{
    blocks_.push_back({0, 0, 0});
}

size_t LogDocument::Append(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request)
{
    // Each item starts a line of its own, so the closing CR LF of the one before leaves an empty line between them.
    if (!entries_.empty())
        text_.append(QLatin1String("\r\n"));
    entries_.push_back({text_.size(), header.size(), body.size(), std::move(request)});
    text_.append(header);
    text_.append(body);
    text_.append(QLatin1String("\r\n"));
    // The last block is the open one after the last line break: it is cut again with what follows.
    const size_t changed = blocks_.size() - 1;
    const qsizetype from = blocks_.back().start;
    blocks_.pop_back();
    Split(from);
    return changed;
}

void LogDocument::Split(qsizetype from)
{
    const char16_t* text = reinterpret_cast<const char16_t*>(text_.constData());
    const qsizetype n = text_.size();
    qsizetype start = from;
    while (true) {
        qsizetype end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const uint8_t breakLength = end >= n                                                        ? 0
                                    : (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ? 2
                                                                                                    : 1;
        qsizetype blockStart = start;
        while (end - blockStart > blockSize_) {
            const qsizetype cut = CutNear(blockStart, blockStart + blockSize_, end);
            blocks_.push_back({blockStart, static_cast<int32_t>(cut - blockStart), 0});
            blockStart = cut;
        }
        blocks_.push_back({blockStart, static_cast<int32_t>(end - blockStart), breakLength});
        if (breakLength == 0)
            return;
        start = end + breakLength;
    }
}

// The last place at or before `at` where a line may break, looked for up to 256 characters back (wider than a line
// of any pane, so a run without such a place over that stretch would be broken by the layout anyway); failing that
// the last grapheme boundary, so that no cluster or surrogate pair is cut.
qsizetype LogDocument::CutNear(qsizetype paragraphStart, qsizetype at, qsizetype paragraphEnd) const
{
    const qsizetype from = std::max(paragraphStart, at - std::min<qsizetype>(256, blockSize_ / 2));
    const qsizetype to = std::min(paragraphEnd, at + 8);
    // First the places the line breaking rules always allow, which need no analysis: between two Han ideographs,
    // and after a space before a Latin letter or digit (unless an opening bracket comes before the spaces).
    auto ideograph = [](char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; };
    auto alphanumeric = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    };
    const char16_t* text = reinterpret_cast<const char16_t*>(text_.constData());
    for (qsizetype p = at; p > from + 1; --p) {
        if (ideograph(text[p - 1]) && ideograph(text[p]))
            return p;
        if (text[p - 1] == u' ' && alphanumeric(text[p])) {
            qsizetype before = p - 1;
            while (before > from && text[before - 1] == u' ')
                --before;
            if (before > from && text[before - 1] >= 0x21 && text[before - 1] < 0x7F && text[before - 1] != u'(' &&
                text[before - 1] != u'[' && text[before - 1] != u'{')
                return p;
        }
    }
    // The rules need what comes before the window too: a cluster or a pair of flags can begin there.
    const qsizetype context = std::max(paragraphStart, from - 32);
    const QStringView window = QStringView(text_).mid(context, to - context);
    for (const auto type : {QTextBoundaryFinder::Line, QTextBoundaryFinder::Grapheme}) {
        QTextBoundaryFinder finder(type, window);
        finder.setPosition(at - context);
        const qsizetype found = finder.isAtBoundary() ? at - context : finder.toPreviousBoundary();
        if (context + found > from)
            return context + found;
        // Between two printable ASCII characters is always a cluster boundary.
        auto printable = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; };
        if (type == QTextBoundaryFinder::Line && printable(text_[at - 1]) && printable(text_[at]))
            return at;
    }
    return QChar::isLowSurrogate(text_[at].unicode()) ? at - 1 : at;
}

int LogDocument::EntryAt(qsizetype position) const
{
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), position,
                                        [](qsizetype p, const LogEntry& e) { return p < e.start; });
    if (after == entries_.begin())
        return -1;
    const LogEntry& entry = *(after - 1);
    if (position > entry.start + entry.headerLength + entry.bodyLength + 2)
        return -1;
    return static_cast<int>(after - entries_.begin()) - 1;
}

QStringView LogDocument::EntryHeader(int entry) const
{
    const LogEntry& e = entries_[static_cast<size_t>(entry)];
    return QStringView(text_).mid(e.start, e.headerLength);
}

QStringView LogDocument::EntryBody(int entry) const
{
    const LogEntry& e = entries_[static_cast<size_t>(entry)];
    return QStringView(text_).mid(e.start + e.headerLength, e.bodyLength);
}

QString LogDocument::EntryTitle(int entry) const
{
    if (const auto& request = entries_[static_cast<size_t>(entry)].request)
        return request->caption;
    return EntryHeader(entry).toString().trimmed();
}

QStringView LogDocument::BlockText(size_t block) const
{
    return QStringView(text_).mid(blocks_[block].start, blocks_[block].length);
}

size_t LogDocument::BlockAt(qsizetype position) const
{
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), position,
                                        [](qsizetype p, const LogBlock& b) { return p < b.start; });
    return after == blocks_.begin() ? 0 : static_cast<size_t>(after - blocks_.begin()) - 1;
}
