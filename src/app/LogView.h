// The log pane, append-only and read-only.
#pragma once

#include "app/log/LogDocument.h"
#include "app/log/LogLayout.h"
#include "app/log/LogSearch.h"

#include <QAbstractScrollArea>
#include <QString>
#include <QTimer>

#include <optional>
#include <utility>

class LogFindBar;
class QMenu;
class QPainter;
class QTextLayout;

// The log pane. It keeps the text exactly as appended (LogDocument) and lays it out a block at a time with Qt's text
// engine (LogLayout). An append, a scroll or a paint shapes only what is on screen, however long the log or a line of
// it is. A change of width or face lays out the lines on screen at once and the rest a slice per turn of the event
// loop, as a search (LogSearch) runs, so that the window keeps answering while either goes through the whole log.
class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    using Entry = LogEntry;

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Appends header + body + CR LF as one item, on a line of its own after the previous one; `request`, what was
    // sent for it, is kept in its entry. While the view follows the log (it is at the end, or where the previous
    // entry put it), the new entry is shown: from its header when it is taller than the pane, else the end.
    void AppendEntry(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request = {});

    const LogDocument& Document() const { return document_; }
    // The lines as laid out, for the tests of line breaking and zoom; the pane itself goes through its own methods.
    LogLayout& Layout() { return layout_; }
    const QString& Text() const { return document_.Text(); }
    const std::vector<Entry>& Entries() const { return document_.Entries(); }
    int EntryAt(qsizetype position) const { return document_.EntryAt(position); }

    qsizetype CursorPosition() const { return cursor_; }
    qsizetype SelectionStart() const { return std::min(anchor_, cursor_); }
    qsizetype SelectionEnd() const { return std::max(anchor_, cursor_); }
    QString SelectedText() const;
    // Selects from `anchor` to `cursor` (the caret), clamped to the text, and scrolls the caret into view.
    void SetSelection(qsizetype anchor, qsizetype cursor);
    void SelectAll();
    void Copy() const;

    // Visual lines, numbered from the top; lines of blocks not laid out yet are estimated.
    int VisualLineCount() const { return layout_.LineCount(); }
    int FirstVisibleLine() const;
    int VisibleLineCount() const;
    // The visual line that holds `position`, from its start to its end with its line break.
    std::pair<qsizetype, qsizetype> LineRange(qsizetype position);
    // Where a character is drawn, in viewport coordinates; and the position nearest to a viewport point.
    QRectF CharacterRect(qsizetype position) const;
    qsizetype PositionAt(QPointF point);
    void ScrollToPosition(qsizetype position);
    // Whether the blocks off screen are still being laid out after a width change; for the tests, which wait on it.
    bool IsLayingOut() const { return layoutTimer_.isActive(); }

    // Looks for `needle` after the selection (or before it), wrapping around at the end of the log, and selects
    // the hit; from the selection's start instead when `again` is false, as a search that follows typing does, so
    // that a hit that still matches stays. The log is searched a slice per turn of the event loop; FindFinished
    // tells the outcome, FindCounted then which hit of how many it is. Every hit on screen is highlighted from then
    // on, the selected one as the selection.
    void Find(const QString& needle, bool forward, Qt::CaseSensitivity sensitivity, bool again = true);
    // Stops a running search at once: nothing is selected or scrolled by it afterwards. With `unhighlight`, the hits
    // are no longer highlighted either.
    void CancelFind(bool unhighlight = false);
    // The hits highlighted on screen, as [start, end) positions: looked for in the lines shown, never further.
    std::vector<std::pair<qsizetype, qsizetype>> VisibleHits() const;
    LogFindBar* FindBar();

    // The pane's face grows or shrinks by `steps` points, from a point smaller than the face set on the widget to 16
    // points larger; 0 goes back to that face.
    void Zoom(int steps);

    // A quiet note drawn beside the entry's header line, outside the log's text (its copy, search, saving and
    // accessible text leave it out). A `warning` marks the entry: its note and a bar beside its header take the
    // warning colour, and the pane's accessible description says it while the caret is in the entry.
    void SetEntryNote(int entry, const QString& note, const QString& warning = {});
    QString EntryNote(int entry) const;
    QString EntryWarning(int entry) const;
    static QColor WarningColour();

    // Whether the entry's reply is JSON; and asks for it to be shown as a tree (JsonRequested) when it is.
    bool EntryIsJson(int entry) const;
    void ViewEntryAsJson(int entry);

    // Where the caret is, which the platform places a context menu opened by the keyboard at.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void FindFinished(bool found);
    void FindCounted(qsizetype ordinal, qsizetype total);
    // The user asked to see the entry's reply, which is JSON, as a tree.
    void JsonRequested(int entry);
    // The context menu is about to open for `entry` (-1 when none is under it): more actions may join `menu`.
    void ContextMenuAboutToShow(QMenu* menu, int entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Relayout(bool force);
    void LayOutSomeMore();
    void SyncScrollBar();
    void ScrollToEnd();
    // Scrolls so that `line` is on screen.
    void ScrollToLine(LogLine line);
    int RowOf(LogLine line) const;
    qsizetype NextPosition(qsizetype position) const;
    qsizetype PreviousPosition(qsizetype position) const;
    void MoveCaret(qsizetype position, bool keepAnchor);
    void NotifySelection();
    void ShowContextMenu(QPoint globalPosition, int entry);
    void PlaceFindBar();
    void SearchFinished(qsizetype hit, qsizetype length);
    void PaintNote(QPainter& painter, size_t block, const QTextLayout& shaped, qreal top);
    void DescribeCaretEntry();

    LogDocument document_;
    mutable LogLayout layout_;  // laid out as it is asked for, so a cache even to const members
    LogSearch search_;
    struct Note {
        QString text;
        QString warning;
    };
    std::vector<Note> notes_;                       // per entry, as far as any was set
    int describedEntry_ = -1;                       // the entry the accessible description speaks of
    std::optional<QString> ownDescription_;         // the pane's accessible description before any entry's
    mutable std::vector<signed char> entryIsJson_;  // per entry: -1 not yet known, else 0 or 1
    LogLine top_;                                   // the first visual line on screen
    std::optional<LogLine> placedAt_;               // the header line an append scrolled to the top, if it did
    qsizetype anchor_ = 0;
    qsizetype cursor_ = 0;
    int zoom_ = 0;
    bool syncing_ = false;
    QTimer layoutTimer_;
    QTimer primaryTimer_;
    LogFindBar* findBar_ = nullptr;
    QString highlighted_;  // the needle whose hits are highlighted, or empty
    Qt::CaseSensitivity highlightedCase_ = Qt::CaseInsensitive;
};
