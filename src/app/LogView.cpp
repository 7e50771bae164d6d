// The log pane's view: appending, scrolling, painting the visible lines, selection, keys and the context menu.
#include "app/LogView.h"

#include "api/JsonCheck.h"
#include "app/LogFindBar.h"
#include "app/log/LogAccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 4;  // as QPlainTextEdit's document margin
// Laying out the blocks off screen after a width change, per turn of the event loop.
constexpr std::chrono::microseconds kLayoutSlice{1500};
// Grapheme clusters are looked for this far around the caret.
constexpr qsizetype kClusterWindow = 64;
// How far Ctrl+minus and Ctrl+plus take the pane's face, in points from the face set on it: a point smaller is as
// small as a log stays readable in; three times the form's 8 points is the largest.
constexpr int kSmallestZoom = -1;
constexpr int kLargestZoom = 16;

// Accessibility events take int offsets. A position past INT_MAX is reported as INT_MAX, where a
// plain cast could turn it negative.
int Offset(qsizetype position) { return static_cast<int>(std::min<qsizetype>(position, INT_MAX)); }

}  // namespace

// `search_` is given the document's text during construction, so `document_` has to be declared
// before it in the class.
LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent), layout_(document_), search_(document_.Text())
{
    InstallLogAccessible();
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // SyncScrollBar changes the range and the value itself, and both can emit this signal.
        // Unguarded, a value clamped by the new range would be taken for the user's scrolling and
        // move `top_`.
        if (syncing_)
            return;
        top_ = layout_.LineAt(value);
        SyncScrollBar();
        viewport()->update();
    });
    Relayout(true);

    layoutTimer_.setSingleShot(true);
    // A zero interval fires once the pending window system events are handled, so typing and
    // painting get their turn between slices.
    layoutTimer_.setInterval(0);
    connect(&layoutTimer_, &QTimer::timeout, this, &LogView::LayOutSomeMore);
    // What the mouse or the keys selected becomes the primary selection once the selection rests, where there is one
    // (X11, and Wayland compositors that offer it).
    primaryTimer_.setSingleShot(true);
    primaryTimer_.setInterval(0);
    connect(&primaryTimer_, &QTimer::timeout, this, [this] {
        QClipboard* clipboard = QApplication::clipboard();
        // An empty selection is not published, so a plain click leaves another application's
        // primary selection alone.
        if (clipboard->supportsSelection() && SelectionStart() < SelectionEnd())
            clipboard->setText(SelectedText(), QClipboard::Selection);
    });
    connect(&search_, &LogSearch::Finished, this, &LogView::SearchFinished);
    connect(&search_, &LogSearch::Counted, this, &LogView::FindCounted);

    // Ctrl+F finds in the log from anywhere in its window; F3 while the log or its bar has the focus.
    auto* find = new QAction(tr("Find…"), this);
    find->setObjectName(QStringLiteral("logFindAction"));
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, [this] { FindBar()->Open(); });
    addAction(find);
    auto addShortcut = [this](const QList<QKeySequence>& keys, Qt::ShortcutContext context, auto&& handler) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(context);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    // Pressed before any find, F3 builds the bar, whose empty field makes FindNext open it instead
    // of searching. Children are included so that the key also works from the bar's field.
    addShortcut(QKeySequence::keyBindings(QKeySequence::FindNext), Qt::WidgetWithChildrenShortcut,
                [this] { FindBar()->FindNext(); });
    addShortcut(QKeySequence::keyBindings(QKeySequence::FindPrevious), Qt::WidgetWithChildrenShortcut,
                [this] { FindBar()->FindPrevious(); });
    // The entry at the caret.
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_J)}, Qt::WidgetShortcut,
                [this] { ViewEntryAsJson(EntryAt(cursor_)); });
    // Ctrl+= is the plus key without Shift on many keyboards.
    addShortcut(QKeySequence::keyBindings(QKeySequence::ZoomIn) + QList{QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                Qt::WidgetShortcut, [this] { Zoom(zoom_ + 1); });
    addShortcut(QKeySequence::keyBindings(QKeySequence::ZoomOut), Qt::WidgetShortcut, [this] { Zoom(zoom_ - 1); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_0)}, Qt::WidgetShortcut, [this] { Zoom(0); });
}

LogView::~LogView() = default;

void LogView::AppendEntry(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request)
{
    const qsizetype position = document_.Size();
    // The view follows the log while it is at its end, or at the header where the previous entry placed it; a user
    // who scrolled elsewhere stays where they are.
    const bool following =
        FirstVisibleLine() >= VisualLineCount() - VisibleLineCount() || (placedAt_.has_value() && top_ == *placedAt_);
    layout_.BlocksChanged(document_.Append(header, body, std::move(request)));
    entryIsJson_.push_back(-1);
    if (following) {
        // An entry taller than the pane shows from its header, where the reply's first line (its errcode) is.
        const LogLine first = layout_.LineOf(Entries().back().start);
        const int firstRow = layout_.LinesBefore(first.block) + first.line;
        if (VisualLineCount() - firstRow > VisibleLineCount()) {
            top_ = first;
            SyncScrollBar();
            placedAt_ = top_;
        } else {
            ScrollToEnd();
            placedAt_.reset();
        }
    }
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, Offset(position), Text().mid(position));
        QAccessible::updateAccessibility(&event);
    }
}

// Lays the text out again when the face or the width changed, keeping the first visible character on the top line
// (or the end in view, when it was), and leaves the blocks off screen to the next turns of the event loop.
void LogView::Relayout(bool force)
{
    QFont face = font();
    // The zoom goes on a copy, so font() stays the base and steps do not add up. A 6 pt font at
    // zoom -4 would come to 2 and is held at 4.
    if (zoom_ != 0)
        face.setPointSizeF(std::max(4.0, face.pointSizeF() + zoom_));
    // Both margins come off, so a viewport of 400 pixels gives 392. The floor keeps a collapsed
    // pane from asking for a zero or negative width.
    const qreal width = std::max(8, viewport()->width() - 2 * kMargin);
    if (!force && width == layout_.Width() && face == layout_.Font())
        return;
    // This and the next line must run before SetFormat, while `top_` still names a line of the old
    // wrapping. A text position outlives the new wrapping, which a line number does not.
    const bool atEnd = FirstVisibleLine() >= VisualLineCount() - VisibleLineCount();
    const qsizetype first = layout_.LineStart(top_);
    layout_.SetFormat(face, width);
    if (atEnd) {
        ScrollToEnd();
    } else {
        top_ = layout_.LineOf(first);
        SyncScrollBar();
    }
    layoutTimer_.start();
    viewport()->update();
}

void LogView::LayOutSomeMore()
{
    int changed = 0;
    const bool more = layout_.LayOutSome(kLayoutSlice, top_.block, changed);
    // The top line keeps its text; only its number, and so the scroll bar, follows what was laid out above it.
    SyncScrollBar();
    // Armed again only while work remains, so a fully laid out log costs no more turns.
    if (more)
        layoutTimer_.start();
}

void LogView::SyncScrollBar()
{
    const int page = VisibleLineCount();
    // No further down than a full page from the end.
    if (FirstVisibleLine() > VisualLineCount() - page)
        top_ = layout_.LineAt(std::max(0, VisualLineCount() - page));
    QScrollBar* bar = verticalScrollBar();
    syncing_ = true;
    bar->setPageStep(page);
    // The range goes first, because the scroll bar clamps a value to the range it has at that
    // moment.
    bar->setRange(0, std::max(0, VisualLineCount() - page));
    bar->setValue(FirstVisibleLine());
    syncing_ = false;
}

void LogView::ScrollToEnd()
{
    // Relies on the document having at least one block, even when it has no text; a count of zero
    // would wrap around here.
    const size_t last = document_.BlockCount() - 1;
    // Steps up from the very last line: with 20 lines in view it goes back 19, which puts the last
    // line on the bottom row.
    top_ = layout_.Step({last, layout_.LineCountOf(last) - 1}, 1 - VisibleLineCount());
    SyncScrollBar();
}

// The row in the pane, counted from the top line: negative above the view, VisibleLineCount or
// more below it.
int LogView::RowOf(LogLine line) const { return layout_.LinesBefore(line.block) + line.line - FirstVisibleLine(); }

void LogView::ScrollToLine(LogLine line)
{
    const int page = VisibleLineCount();
    const int row = RowOf(line);
    if (row < 0)
        top_ = line;
    else if (row >= page)
        top_ = layout_.Step(line, 1 - page);
    SyncScrollBar();
    viewport()->update();
}

void LogView::ScrollToPosition(qsizetype position) { ScrollToLine(layout_.LineOf(position)); }

int LogView::FirstVisibleLine() const { return layout_.LinesBefore(top_.block) + top_.line; }

// Counts whole lines only: 400 pixels at a line height of 18 give 396 / 18 = 22. It is at least 1,
// which ScrollToLine needs for its clamp to have a valid range.
int LogView::VisibleLineCount() const { return std::max(1, (viewport()->height() - kMargin) / layout_.LineHeight()); }

std::pair<qsizetype, qsizetype> LogView::LineRange(qsizetype position)
{
    const LogLine line = layout_.LineOf(std::clamp<qsizetype>(position, 0, document_.Size()));
    const qsizetype start = layout_.LineStart(line);
    // The last line of a block reaches to BlockEnd, so the range can end elsewhere than
    // LineContentEnd does.
    const bool last = line.line + 1 >= layout_.LineCountOf(line.block);
    return {start, last ? document_.BlockEnd(line.block) : layout_.LineEnd(line)};
}

QString LogView::SelectedText() const { return Text().mid(SelectionStart(), SelectionEnd() - SelectionStart()); }

// Moves the caret and the selection together, and scrolls the caret into view. The anchor may lie
// after the cursor, as when selecting backwards, so the range is read through SelectionStart and
// SelectionEnd. The primary selection is left to the callers: the mouse and keys start its timer,
// a search hit does not.
void LogView::SetSelection(qsizetype anchor, qsizetype cursor)
{
    anchor_ = std::clamp<qsizetype>(anchor, 0, document_.Size());
    cursor_ = std::clamp<qsizetype>(cursor, 0, document_.Size());
    ScrollToPosition(cursor_);
    viewport()->update();
    NotifySelection();
}

void LogView::SelectAll()
{
    SetSelection(0, document_.Size());
    primaryTimer_.start();
}

void LogView::Copy() const
{
    if (SelectionStart() < SelectionEnd())
        QApplication::clipboard()->setText(SelectedText());
}

void LogView::NotifySelection()
{
    if (!notes_.empty())
        DescribeCaretEntry();
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent caret(this, Offset(cursor_));
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selection(this, Offset(SelectionStart()), Offset(SelectionEnd()));
    QAccessible::updateAccessibility(&selection);
}

QRectF LogView::CharacterRect(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, document_.Size());
    const LogLine line = layout_.LineOf(position);
    const LogBlock& block = document_.Block(line.block);
    const QTextLine textLine = layout_.Shaped(line.block).lineAt(line.line);
    // A position past the block's text, such as inside its line break, is taken as the end of the
    // text.
    const int column = static_cast<int>(std::min<qsizetype>(position - block.start, block.length));
    const qreal x = textLine.cursorToX(column);
    // In right-to-left text the next edge lies to the left, hence the min and abs below: edges at
    // 40 and 32 give a left side of 36 with the margin and a width of 8. At the block's end both
    // are equal, and the width becomes 1.
    const qreal next = column < block.length ? textLine.cursorToX(column + 1) : x;
    const qreal y = kMargin + qreal(RowOf(line)) * layout_.LineHeight();
    return QRectF(kMargin + std::min(x, next), y, std::max<qreal>(1, std::abs(next - x)), layout_.LineHeight());
}

qsizetype LogView::PositionAt(QPointF point)
{
    // Rounds down rather than towards zero: at y = 1 and a line height of 18, -3 / 18 gives row
    // -1, the line above the top one, where a cast alone would give 0.
    const int row = static_cast<int>(std::floor((point.y() - kMargin) / layout_.LineHeight()));
    const LogLine line = layout_.Step(top_, row);
    const QTextLine textLine = layout_.Shaped(line.block).lineAt(line.line);
    return document_.Block(line.block).start + textLine.xToCursor(point.x() - kMargin);
}

// The next and previous caret places: grapheme cluster boundaries, a CR LF being one.
qsizetype LogView::NextPosition(qsizetype position) const
{
    const qsizetype n = document_.Size();
    if (position >= n)
        return n;
    // Only a short stretch is examined, so the cost of a key press does not grow with the log.
    const qsizetype to = std::min(n, position + kClusterWindow);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(Text()).mid(position, to - position));
    const qsizetype next = finder.toNextBoundary();
    // Moves on by at least one, so the caret cannot get stuck.
    return next > 0 ? position + next : position + 1;
}

qsizetype LogView::PreviousPosition(qsizetype position) const
{
    if (position <= 0)
        return 0;
    const qsizetype from = std::max<qsizetype>(0, position - kClusterWindow);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(Text()).mid(from, position - from));
    finder.toEnd();
    const qsizetype previous = finder.toPreviousBoundary();
    // A boundary at 0 is the true start of the text only when the window begins there. Otherwise
    // it is just where the window was cut, and the step falls back to one character, or two where
    // one would split a surrogate pair.
    if (previous > 0 || from == 0)
        return from + std::max<qsizetype>(0, previous);
    return position - (QChar::isLowSurrogate(Text()[position - 1].unicode()) && position >= 2 ? 2 : 1);
}

void LogView::MoveCaret(qsizetype position, bool keepAnchor)
{
    // Without the anchor kept, both ends land on the same place and the selection is empty.
    SetSelection(keepAnchor ? anchor_ : position, position);
    if (keepAnchor)
        primaryTimer_.start();
}

void LogView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const qsizetype selStart = SelectionStart();
    const qsizetype selEnd = SelectionEnd();
    const LogLine caret = hasFocus() ? layout_.LineOf(cursor_) : LogLine{document_.BlockCount(), 0};
    QTextLayout::FormatRange highlight;
    highlight.format.setBackground(palette().brush(QPalette::Highlight));
    highlight.format.setForeground(palette().brush(QPalette::HighlightedText));
    // The other hits of a search: marked as a highlighter pen marks paper, whatever the colours of the theme.
    QTextLayout::FormatRange hit;
    hit.format.setBackground(QColor(0xff, 0xd8, 0x4d));
    hit.format.setForeground(QColor(Qt::black));
    const auto hits = VisibleHits();
    auto nextHit = hits.begin();

    const int height = viewport()->height();
    const int lineHeight = layout_.LineHeight();
    int y = kMargin;
    for (LogLine line = top_; y < height && line.block < document_.BlockCount(); line = {line.block + 1, 0}) {
        const LogBlock& block = document_.Block(line.block);
        QTextLayout& shaped = layout_.Shaped(line.block);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype end = block.start + block.length;
        while (nextHit != hits.end() && nextHit->second <= block.start)
            ++nextHit;
        for (auto h = nextHit; h != hits.end() && h->first < end; ++h) {
            hit.start = static_cast<int>(std::max(h->first, block.start) - block.start);
            hit.length = static_cast<int>(std::min(h->second, end) - block.start) - hit.start;
            selections.append(hit);
        }
        // The selection, the current hit among them, last: it is drawn over the others.
        if (selStart < end && selEnd > block.start) {
            highlight.start = static_cast<int>(std::max(selStart, block.start) - block.start);
            highlight.length = static_cast<int>(std::min(selEnd, end) - block.start) - highlight.start;
            selections.append(highlight);
        }
        const QPointF origin(kMargin, y - qreal(line.line) * lineHeight);
        shaped.draw(&painter, origin, selections, QRectF(0, y, viewport()->width(), height - y));
        if (caret.block == line.block)
            shaped.drawCursor(&painter, origin, static_cast<int>(cursor_ - block.start));
        if (!notes_.empty())
            PaintNote(painter, line.block, shaped, origin.y());
        y += (shaped.lineCount() - line.line) * lineHeight;
    }
}

// An entry's note goes after the last line of its header, in the pane's quiet colour, where it fits; a warning bar
// fills the margin beside the header.
void LogView::PaintNote(QPainter& painter, size_t block, const QTextLayout& shaped, qreal top)
{
    const qsizetype start = document_.Block(block).start;
    const int entry = document_.EntryAt(start);
    if (entry < 0 || size_t(entry) >= notes_.size() || Entries()[size_t(entry)].start != start)
        return;
    const Note& note = notes_[size_t(entry)];
    if (note.text.isEmpty() && note.warning.isEmpty())
        return;
    const int lineHeight = layout_.LineHeight();
    const QTextLine last = shaped.lineAt(shaped.lineCount() - 1);
    const qreal y = top + qreal(shaped.lineCount() - 1) * lineHeight;
    painter.save();
    if (!note.warning.isEmpty())
        painter.fillRect(QRectF(0, top, kMargin - 1, qreal(shaped.lineCount()) * lineHeight), WarningColour());
    const qreal x = kMargin + last.naturalTextWidth() + 2 * painter.fontMetrics().averageCharWidth();
    const int room = int(viewport()->width() - x - kMargin);
    QFont face = layout_.Font();
    face.setPointSizeF(std::max(4.0, face.pointSizeF() * 0.9));
    painter.setFont(face);
    const QString text = painter.fontMetrics().elidedText(note.text, Qt::ElideRight, room);
    if (room > 0 && !text.isEmpty()) {
        painter.setPen(note.warning.isEmpty() ? palette().color(QPalette::PlaceholderText) : WarningColour());
        painter.drawText(QRectF(x, y, room, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.restore();
}

// Dark enough on a light base to read as text; never the only sign of a warning.
QColor LogView::WarningColour() { return {0xB0, 0x1C, 0x1C}; }

void LogView::SetEntryNote(int entry, const QString& note, const QString& warning)
{
    if (entry < 0 || entry >= static_cast<int>(Entries().size()))
        return;
    if (notes_.size() <= size_t(entry))
        notes_.resize(size_t(entry) + 1);
    if (!ownDescription_)
        ownDescription_ = accessibleDescription();
    notes_[size_t(entry)] = {note, warning};
    describedEntry_ = -2;  // described again now
    DescribeCaretEntry();
    viewport()->update();
}

QString LogView::EntryNote(int entry) const
{
    return entry >= 0 && size_t(entry) < notes_.size() ? notes_[size_t(entry)].text : QString();
}

QString LogView::EntryWarning(int entry) const
{
    return entry >= 0 && size_t(entry) < notes_.size() ? notes_[size_t(entry)].warning : QString();
}

// What a screen reader hears of the pane beside its text: the warning and note of the entry the caret is in, then
// the pane's own description.
void LogView::DescribeCaretEntry()
{
    const int entry = EntryAt(cursor_);
    if (entry == describedEntry_)
        return;
    if (describedEntry_ == -1 && !ownDescription_)
        ownDescription_ = accessibleDescription();
    describedEntry_ = entry;
    QStringList parts{EntryWarning(entry), EntryNote(entry), ownDescription_.value_or(QString())};
    parts.removeAll(QString());
    setAccessibleDescription(parts.join(QStringLiteral(". ")));
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout(false);
    // When only the height changed, Relayout returns early, yet the page size is different and the
    // bar has to follow.
    SyncScrollBar();
    PlaceFindBar();
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Relayout(true);
}

void LogView::Zoom(int steps)
{
    zoom_ = std::clamp(steps, kSmallestZoom, kLargestZoom);
    Relayout(false);
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const LogLine line = layout_.LineOf(cursor_);
    // Gives the place `delta` lines away at the caret's present x. That x is measured anew at each
    // key press; no column is remembered between them.
    auto toLine = [&](int delta) {
        const qreal x = layout_.Shaped(line.block)
                            .lineAt(line.line)
                            .cursorToX(static_cast<int>(cursor_ - document_.Block(line.block).start));
        const LogLine target = layout_.Step(line, delta);
        return document_.Block(target.block).start + layout_.Shaped(target.block).lineAt(target.line).xToCursor(x);
    };
    switch (event->key()) {
    case Qt::Key_Left:
        MoveCaret(PreviousPosition(cursor_), shift);
        return;
    case Qt::Key_Right:
        MoveCaret(NextPosition(cursor_), shift);
        return;
    case Qt::Key_Up:
        MoveCaret(toLine(-1), shift);
        return;
    case Qt::Key_Down:
        MoveCaret(toLine(1), shift);
        return;
    case Qt::Key_PageUp:
        // The page moves before the caret, and by as many lines, so the caret keeps its row. With
        // the caret first, SetSelection would scroll only as far as needed to show it.
        top_ = layout_.Step(top_, -VisibleLineCount());
        SyncScrollBar();
        MoveCaret(toLine(-VisibleLineCount()), shift);
        return;
    case Qt::Key_PageDown:
        top_ = layout_.LineAt(FirstVisibleLine() + VisibleLineCount());
        SyncScrollBar();
        MoveCaret(toLine(VisibleLineCount()), shift);
        return;
    case Qt::Key_Home:
        MoveCaret(control ? 0 : layout_.LineStart(line), shift);
        return;
    case Qt::Key_End:
        MoveCaret(control ? document_.Size() : layout_.LineEnd(line), shift);
        return;
    case Qt::Key_F10:
        // Shift+F10 is the keyboard's other way to the context menu; Qt sends no context menu event for it.
        if (shift && !control) {
            const QRectF caret = CharacterRect(cursor_);
            ShowContextMenu(viewport()->mapToGlobal(caret.bottomLeft().toPoint()), EntryAt(cursor_));
            return;
        }
        break;
    case Qt::Key_Escape:
        // Esc is used up only while the bar is open; otherwise it goes on to the base class.
        if (findBar_ && findBar_->isVisible()) {
            findBar_->Close();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        MoveCaret(PositionAt(event->position()), event->modifiers().testFlag(Qt::ShiftModifier));
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (!event->buttons().testFlag(Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge scrolls a line per move.
    if (event->position().y() < 0)
        top_ = layout_.Step(top_, -1);
    else if (event->position().y() > viewport()->height())
        top_ = layout_.Step(top_, 1);
    // Scrolling is settled first, since PositionAt measures from the top line. The anchor stays
    // where the button went down.
    SyncScrollBar();
    SetSelection(anchor_, PositionAt(event->position()));
}

void LogView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        primaryTimer_.start();
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype position = PositionAt(event->position());
    const size_t block = document_.BlockAt(position);
    const qsizetype start = document_.Block(block).start;
    const QStringView text = document_.BlockText(block);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(position - start);
    // On a boundary the word starts right here, and looking back would take in the piece before
    // it. In "get value" the boundaries are 0, 3, 4 and 9, so columns 4 and 5 both give 4 to 9.
    const qsizetype from = finder.isAtBoundary() ? position - start : finder.toPreviousBoundary();
    // The look back may have moved the finder, so it is put back before looking forward.
    finder.setPosition(position - start);
    const qsizetype to = finder.toNextBoundary();
    // The finder answers -1 when there is no further boundary, as at the block's end; the text's
    // end is used then.
    SetSelection(start + std::max<qsizetype>(0, from), start + (to < 0 ? text.size() : to));
    primaryTimer_.start();
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        // The right button does not move the caret, so the entry is looked up under the pointer.
        ShowContextMenu(event->globalPos(), EntryAt(PositionAt(viewport()->mapFromGlobal(event->globalPos()))));
        return;
    }
    // The Menu key: at the caret, as Shift+F10, not at the pane's centre.
    const QRectF caret = CharacterRect(cursor_);
    ShowContextMenu(viewport()->mapToGlobal(caret.bottomLeft().toPoint()), EntryAt(cursor_));
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        const QRectF caret = CharacterRect(cursor_);
        // CharacterRect counts from the viewport, while the query is answered in the widget's own
        // coordinates.
        return caret.translated(viewport()->pos()).toRect();
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

void LogView::ShowContextMenu(QPoint globalPosition, int entry)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("logContextMenu"));
    QAction* copy = menu.addAction(tr("&Copy"), this, &LogView::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(SelectionStart() < SelectionEnd());
    menu.addAction(tr("Select All"), this, &LogView::SelectAll)->setShortcut(QKeySequence::SelectAll);
    menu.addSeparator();
    QAction* find = menu.addAction(tr("Find…"), this, [this] { FindBar()->Open(); });
    find->setShortcut(QKeySequence::Find);
    QAction* json = menu.addAction(tr("View as JSON"), this, [this, entry] { ViewEntryAsJson(entry); });
    json->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    json->setEnabled(EntryIsJson(entry));
    // Sent before the menu is shown, so that others can add items for the same entry. The menu
    // lives only until this method returns and must not be kept.
    emit ContextMenuAboutToShow(&menu, entry);
    menu.exec(globalPosition);
}

void LogView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only with the focus, so gaining it needs a repaint.
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool LogView::EntryIsJson(int entry) const
{
    if (entry < 0 || entry >= static_cast<int>(Entries().size()))
        return false;
    // The answer is kept, because a body is checked whole and the menu asks each time it opens. It
    // relies on an entry's body not changing once appended.
    signed char& known = entryIsJson_[static_cast<size_t>(entry)];
    if (known < 0)
        known = IsJsonText(document_.EntryBody(entry)) ? 1 : 0;
    return known == 1;
}

void LogView::ViewEntryAsJson(int entry)
{
    if (EntryIsJson(entry))
        emit JsonRequested(entry);
}

void LogView::Find(const QString& needle, bool forward, Qt::CaseSensitivity sensitivity, bool again)
{
    if (needle != highlighted_ || sensitivity != highlightedCase_) {
        highlighted_ = needle;
        highlightedCase_ = sensitivity;
        viewport()->update();
    }
    search_.Start(needle, sensitivity, forward, forward && again ? SelectionEnd() : SelectionStart());
}

void LogView::CancelFind(bool unhighlight)
{
    search_.Cancel();
    if (unhighlight && !highlighted_.isEmpty()) {
        highlighted_.clear();
        viewport()->update();
    }
}

std::vector<std::pair<qsizetype, qsizetype>> LogView::VisibleHits() const
{
    std::vector<std::pair<qsizetype, qsizetype>> hits;
    if (highlighted_.isEmpty() || document_.Size() == 0)
        return hits;
    // From a hit that starts before the top line and ends on it, to one that starts on the line partly shown at the
    // bottom: a few screens of text at most, however long the log.
    const qsizetype reach = highlighted_.size() - 1;
    const LogLine last = layout_.Step(top_, VisibleLineCount());
    const qsizetype from = std::max<qsizetype>(0, layout_.LineStart(top_) - reach);
    const qsizetype to = std::min(document_.Size(), layout_.LineEnd(last) + reach);
    const QStringView text = QStringView(Text()).mid(from, to - from);
    for (qsizetype at = text.indexOf(highlighted_, 0, highlightedCase_); at >= 0;
         at = text.indexOf(highlighted_, at + highlighted_.size(), highlightedCase_))
        hits.emplace_back(from + at, from + at + highlighted_.size());
    return hits;
}

void LogView::SearchFinished(qsizetype hit, qsizetype length)
{
    if (hit >= 0)
        SetSelection(hit, hit + length);
    emit FindFinished(hit >= 0);
}

LogFindBar* LogView::FindBar()
{
    // Made at the first find rather than with the window, which then starts sooner.
    if (!findBar_) {
        findBar_ = new LogFindBar(this);
        findBar_->installEventFilter(this);
        PlaceFindBar();
    }
    return findBar_;
}

// The bar, while it shows, has a strip of its own above the text, so that it covers no line of the log.
void LogView::PlaceFindBar()
{
    if (!findBar_)
        return;
    const int height = findBar_->isHidden() ? 0 : findBar_->sizeHint().height();
    if (viewportMargins().top() != height) {
        // The end of the log stays in view when it was.
        const bool atEnd = FirstVisibleLine() >= VisualLineCount() - VisibleLineCount();
        setViewportMargins(0, height, 0, 0);
        if (atEnd)
            ScrollToEnd();
    }
    const QRect area = viewport()->geometry();
    findBar_->setGeometry(area.left(), area.top() - height, area.width(), height);
}

bool LogView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == findBar_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        PlaceFindBar();
    return QAbstractScrollArea::eventFilter(watched, event);
}
