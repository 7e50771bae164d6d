// The log pane's text: exactly as appended, its entries, and the blocks it is laid out in.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

struct RequestRecord;

// One item of the log: its header and reply, then the CR LF that closes it, and what was sent for it (null when
// nothing was kept, as for an entry the tool writes itself).
struct LogEntry {
    qsizetype start;
    qsizetype headerLength;
    qsizetype bodyLength;
    std::shared_ptr<const RequestRecord> request;
};

// The part of a paragraph that is laid out on its own: a whole paragraph, or a slice of a long one, cut where a line
// may break (or, in a run without such a place, between two grapheme clusters), so that laying out one never needs
// another. The blocks tile the text; a line break belongs to the block it ends.
struct LogBlock {
    qsizetype start;
    int32_t length;       // the text before the line break
    uint8_t breakLength;  // 2 for CR LF, 1 for a lone CR or LF, 0 where the paragraph goes on (or the text ends)
};

class LogDocument {
public:
    static constexpr qsizetype kDefaultBlockSize = 2048;

    // `blockSize`: the longest block, in UTF-16 units (small in tests, so that their edges are easy to reach).
    explicit LogDocument(qsizetype blockSize = kDefaultBlockSize);

    // Appends header + body + CR LF as one entry, on a line of its own after the previous one, with the request sent
    // for it. Returns the first block that is new or changed; every block from there on is.
    size_t Append(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request = {});

    const QString& Text() const { return text_; }
    qsizetype Size() const { return text_.size(); }
    const std::vector<LogEntry>& Entries() const { return entries_; }
    // The entry whose text holds `position` (its closing line break included), or -1.
    int EntryAt(qsizetype position) const;
    QStringView EntryHeader(int entry) const;
    QStringView EntryBody(int entry) const;
    // What names the windows opened for the entry: the caption of the operation its request came from; for an entry
    // without a request, its header without the line break.
    QString EntryTitle(int entry) const;

    size_t BlockCount() const { return blocks_.size(); }
    const LogBlock& Block(size_t block) const { return blocks_[block]; }
    QStringView BlockText(size_t block) const;
    // The block that holds `position`; the end of the text is in the last block.
    size_t BlockAt(qsizetype position) const;
    // Where the block ends with its line break.
    qsizetype BlockEnd(size_t block) const
    {
        return blocks_[block].start + blocks_[block].length + blocks_[block].breakLength;
    }

private:
    void Split(qsizetype from);
    qsizetype CutNear(qsizetype paragraphStart, qsizetype at, qsizetype paragraphEnd) const;

    qsizetype blockSize_;
    QString text_;
    std::vector<LogEntry> entries_;
    std::vector<LogBlock> blocks_;
};
