// The sliced search of the log pane and its count of hits.
#include "app/log/LogSearch.h"

#include <QStringView>

#include <algorithm>

LogSearch::LogSearch(const QString& text, qsizetype slice, QObject* parent)
    : QObject(parent), text_(text), slice_(std::max<qsizetype>(1, slice))
{
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &LogSearch::Slice);
}

void LogSearch::Start(const QString& needle, Qt::CaseSensitivity sensitivity, bool forward, qsizetype origin)
{
    Cancel();
    needle_ = needle;
    sensitivity_ = sensitivity;
    forward_ = forward;
    origin_ = std::clamp<qsizetype>(origin, 0, text_.size());
    next_ = origin_;
    wrapped_ = false;
    if (needle_.isEmpty()) {
        emit Finished(-1, 0);
        return;
    }
    Slice();
}

void LogSearch::Cancel()
{
    timer_.stop();
    counting_ = false;
}

void LogSearch::Slice()
{
    if (counting_)
        CountSlice();
    else
        FindSlice();
}

void LogSearch::FindSlice()
{
    const QStringView text(text_);
    const qsizetype n = text.size();
    const qsizetype overlap = needle_.size() - 1;
    qsizetype hit = -1;
    bool exhausted = false;
    if (forward_) {
        // Up to the end, then from the start to where the search began.
        const qsizetype limit = wrapped_ ? std::min(n, origin_ + overlap) : n;
        const qsizetype to = std::min(limit, next_ + slice_ + overlap);
        const qsizetype found = text.mid(next_, to - next_).indexOf(needle_, 0, sensitivity_);
        if (found >= 0) {
            hit = next_ + found;
        } else if (to >= limit) {
            exhausted = wrapped_;
            wrapped_ = true;
            next_ = 0;
        } else {
            next_ = to - overlap;
        }
    } else {
        // Down to the start, then from the end back to where the search began.
        const qsizetype limit = wrapped_ ? std::max<qsizetype>(0, origin_ - overlap) : 0;
        const qsizetype from = std::max(limit, next_ - slice_ - overlap);
        const qsizetype found = text.mid(from, next_ - from).lastIndexOf(needle_, -1, sensitivity_);
        if (found >= 0) {
            hit = from + found;
        } else if (from <= limit) {
            exhausted = wrapped_;
            wrapped_ = true;
            next_ = n;
        } else {
            next_ = from + overlap;
        }
    }
    if (hit >= 0) {
        hit_ = hit;
        counting_ = true;
        next_ = 0;
        before_ = total_ = 0;
        emit Finished(hit, needle_.size());
        if (counting_)
            timer_.start();
    } else if (exhausted) {
        emit Finished(-1, 0);
    } else {
        timer_.start();
    }
}

void LogSearch::CountSlice()
{
    // Hits that do not overlap, from the start; a hit found across a slice's end is counted in the slice it starts in.
    const QStringView text(text_);
    const qsizetype n = text.size();
    const qsizetype to = std::min(n, next_ + slice_);
    qsizetype at = next_;
    while (true) {
        const qsizetype found =
            text.mid(at, std::min(n, to + needle_.size() - 1) - at).indexOf(needle_, 0, sensitivity_);
        if (found < 0)
            break;
        const qsizetype position = at + found;
        if (position >= to)
            break;
        ++total_;
        if (position < hit_)
            ++before_;
        at = position + needle_.size();
    }
    next_ = std::max(at, to);
    if (next_ < n) {
        timer_.start();
        return;
    }
    counting_ = false;
    // A hit that overlaps one counted before it is not among the hits counted; it is still the one after them.
    emit Counted(before_ + 1, std::max(total_, before_ + 1));
}
