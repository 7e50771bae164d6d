// Finding text in the log pane a slice at a time, so that the window keeps answering during a search of megabytes.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Looks for a needle in a text that may grow meanwhile, one slice per turn of the event loop: forward or backward
// from an origin, wrapping around at either end. Once a hit is found it counts the hits in the whole text, in slices
// too, and says which of them the hit is.
class LogSearch : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kDefaultSlice = qsizetype{4} << 20;

    // `text` must outlive the search; `slice` is how many characters one turn searches.
    LogSearch(const QString& text, qsizetype slice = kDefaultSlice, QObject* parent = nullptr);

    void Start(const QString& needle, Qt::CaseSensitivity sensitivity, bool forward, qsizetype origin);
    // Ends the search and the count at once: nothing more is reported.
    void Cancel();
    // Whether slices are still to come; for the tests of Cancel.
    bool IsRunning() const { return timer_.isActive(); }

signals:
    // The first hit and its length, or -1 when there is none.
    void Finished(qsizetype hit, qsizetype length);
    // The hit is the `ordinal`-th (from 1) of `total` hits in the text.
    void Counted(qsizetype ordinal, qsizetype total);

private:
    void Slice();
    void FindSlice();
    void CountSlice();

    const QString& text_;
    qsizetype slice_;
    QTimer timer_;
    QString needle_;
    Qt::CaseSensitivity sensitivity_ = Qt::CaseInsensitive;
    bool forward_ = true;
    qsizetype origin_ = 0;  // where the search started; it ends there after wrapping around
    qsizetype next_ = 0;    // forward: where the next slice starts; backward: where it ends
    bool wrapped_ = false;
    bool counting_ = false;
    qsizetype hit_ = -1;
    qsizetype before_ = 0;  // hits found before the hit
    qsizetype total_ = 0;
};
