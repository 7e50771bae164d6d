// The log pane, append-only and read-only.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class JsonWindow;
class LogEntryActions;
class LogFindBar;
struct RequestRecord;
class QTextLayout;

// The log pane. The text is kept exactly as appended, visual lines are found from a cached advance per code point
// (breaking anywhere at the pane's width), and only the visible lines are shaped and painted, so what it costs
// follows what is on screen rather than how long the log or a line of it is.
class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // One item of the log: its header and reply, then the CR LF that closes it.
    struct Entry {
        qsizetype start;
        qsizetype headerLength;
        qsizetype bodyLength;
    };

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Appends header + body + CR LF as one item, on a line of its own after the previous one, and shows the end.
    // `request`, what was sent for it, is kept beside the entry.
    void AppendEntry(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request = {});

    const QString& Text() const { return text_; }
    const std::vector<Entry>& Entries() const { return entries_; }
    // The entry whose text holds `position` (its closing line break included), or -1.
    int EntryAt(qsizetype position) const;

    qsizetype CursorPosition() const { return cursor_; }
    qsizetype SelectionStart() const { return std::min(anchor_, cursor_); }
    qsizetype SelectionEnd() const { return std::max(anchor_, cursor_); }
    QString SelectedText() const;
    // Selects from `anchor` to `cursor` (the caret), clamped to the text, and scrolls the caret into view.
    void SetSelection(qsizetype anchor, qsizetype cursor);
    void SelectAll();
    void Copy() const;

    int VisualLineCount() const { return static_cast<int>(lines_.size()); }
    int FirstVisibleLine() const;
    int VisibleLineCount() const;
    // The visual line that holds `position`, and where it starts and its text ends (its line break left out).
    int LineOf(qsizetype position) const;
    qsizetype LineStart(int line) const { return lines_[static_cast<size_t>(line)]; }
    qsizetype LineContentEnd(int line) const;
    // Where a character is drawn, in viewport coordinates; and the position nearest to a viewport point.
    QRectF CharacterRect(qsizetype position) const;
    qsizetype PositionAt(QPointF point) const;
    void ScrollToPosition(qsizetype position);

    // Looks for `needle` after the selection (or before it), wrapping around at the end of the log, and selects
    // the hit. The log is searched a slice per turn of the event loop; FindFinished tells the outcome.
    void Find(const QString& needle, bool forward, Qt::CaseSensitivity sensitivity);
    LogFindBar* FindBar();

    // Whether the entry's reply is JSON; and a window that shows it as a tree, or null when it is not JSON.
    bool EntryIsJson(int entry) const;
    JsonWindow* ViewEntryAsJson(int entry);
    // The entry's header without its colon and line break.
    QString EntryTitle(int entry) const;

    // What was sent for the entry, or null; and the actions around it (curl command, request window, saving).
    const RequestRecord* EntryRequest(int entry) const;
    LogEntryActions* EntryActions() const { return entryActions_; }

signals:
    void FindFinished(bool found);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ResetMetrics();
    int32_t MeasureUnit(char16_t unit);
    int32_t MeasureCodePoint(char32_t codePoint);
    // Breaks the text into visual lines again from the start of `line` to the end.
    void WrapFrom(size_t line);
    void Rewrap();
    void UpdateScrollBar();
    void LayOutLine(int line, QTextLayout& layout) const;
    qsizetype NextPosition(qsizetype position) const;
    qsizetype PreviousPosition(qsizetype position) const;
    void MoveCaret(qsizetype position, bool keepAnchor);
    void NotifySelection();
    void SearchSlice();
    void PlaceFindBar();

    QString text_;
    std::vector<Entry> entries_;
    mutable std::vector<signed char> entryIsJson_;  // per entry: -1 not yet known, else 0 or 1
    std::vector<qsizetype> lines_{0};               // where each visual line starts; the first at 0
    qsizetype anchor_ = 0;
    qsizetype cursor_ = 0;

    // Advance of each UTF-16 unit in 1/64 pixel, or one of the markers below; code points above the BMP beside it.
    std::vector<int32_t> advances_;
    std::vector<std::pair<char32_t, int32_t>> astralAdvances_;
    int32_t replacementAdvance_ = 0;
    int64_t wrapWidth_ = -1;
    int lineHeight_ = 1;

    struct Search {
        QString needle;
        Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
        bool forward = true;
        qsizetype origin = 0;  // where the search started; it ends there after wrapping around
        qsizetype next = 0;    // forward: where the next slice starts; backward: where it ends
        bool wrapped = false;
    };
    Search search_;
    QTimer searchTimer_;
    LogFindBar* findBar_ = nullptr;

    std::vector<std::shared_ptr<const RequestRecord>> entryRequests_;  // per entry, null when none was kept
    LogEntryActions* entryActions_ = nullptr;
};
