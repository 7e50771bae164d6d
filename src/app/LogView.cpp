// The log pane: appending, breaking lines, painting the visible ones, selection, keys and its accessible text.
#include "app/LogView.h"

#include "app/JsonTreeModel.h"
#include "app/JsonWindow.h"
#include "app/LogEntryActions.h"
#include "app/LogFindBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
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
constexpr int32_t kUnmeasured = -1;
constexpr int32_t kLineBreak = -2;
constexpr int32_t kSurrogate = -3;
// Word and sentence boundaries are looked for this far around an offset, so that a reply on one line of
// megabytes costs a screen reader no more than a short one.
constexpr qsizetype kBoundaryWindow = 4096;
// Characters searched per turn of the event loop: a few milliseconds' work.
constexpr qsizetype kSearchSlice = qsizetype{4} << 20;

bool IsBreak(QChar c) { return c == u'\n' || c == u'\r'; }

// What a screen reader or an AT-SPI client reads: the pane's text, caret and selection, through the text interface.
class LogViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return View()->Text();
        return QAccessibleWidget::text(t);
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) {
            *start = Offset(View()->SelectionStart());
            *end = Offset(View()->SelectionEnd());
        }
    }
    int selectionCount() const override { return View()->SelectionStart() < View()->SelectionEnd() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { View()->SetSelection(View()->CursorPosition(), View()->CursorPosition()); }
    void setSelection(int, int start, int end) override { View()->SetSelection(start, end); }
    int cursorPosition() const override { return Offset(View()->CursorPosition()); }
    void setCursorPosition(int position) override { View()->SetSelection(position, position); }
    QString text(int start, int end) const override
    {
        const qsizetype n = View()->Text().size();
        const qsizetype s = std::clamp<qsizetype>(start, 0, n);
        const qsizetype e = std::clamp<qsizetype>(end, s, n);
        return View()->Text().mid(s, e - s);
    }
    int characterCount() const override { return Offset(View()->Text().size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        const auto [s, e] = Boundary(offset, type);
        if (s <= 0)
            return Range(0, 0, start, end);
        const auto [ps, pe] = Boundary(s - 1, type);
        return Range(ps, pe, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        const auto [s, e] = Boundary(offset, type);
        const qsizetype n = View()->Text().size();
        if (e >= n)
            return Range(n, n, start, end);
        const auto [ns, ne] = Boundary(e, type);
        return Range(ns, ne, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        const auto [s, e] = Boundary(offset, type);
        return Range(s, e, start, end);
    }

    QRect characterRect(int offset) const override
    {
        const QRectF r = View()->CharacterRect(offset);
        const QPoint topLeft = View()->viewport()->mapToGlobal(r.topLeft().toPoint());
        return QRect(topLeft, r.size().toSize());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = View()->viewport()->mapFromGlobal(point);
        if (!View()->viewport()->rect().contains(local))
            return -1;
        return Offset(View()->PositionAt(local));
    }
    void scrollToSubstring(int start, int) override { View()->ScrollToPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    LogView* View() const { return static_cast<LogView*>(widget()); }
    static int Offset(qsizetype position) { return static_cast<int>(std::min<qsizetype>(position, INT_MAX)); }

    QString Range(qsizetype s, qsizetype e, int* start, int* end) const
    {
        *start = Offset(s);
        *end = Offset(e);
        return View()->Text().mid(s, e - s);
    }

    // The piece of text of the given kind that holds `offset`.
    std::pair<qsizetype, qsizetype> Boundary(qsizetype offset, QAccessible::TextBoundaryType type) const
    {
        const QString& text = View()->Text();
        const qsizetype n = text.size();
        offset = std::clamp<qsizetype>(offset, 0, n);
        switch (type) {
        case QAccessible::CharBoundary: {
            if (offset >= n)
                return {n, n};
            // A surrogate pair is one character, and so is CR LF.
            qsizetype e = offset + 1;
            if (e < n && ((text[offset].isHighSurrogate() && text[e].isLowSurrogate()) ||
                          (text[offset] == u'\r' && text[e] == u'\n')))
                ++e;
            return {offset, e};
        }
        case QAccessible::LineBoundary: {
            const int line = View()->LineOf(offset);
            const qsizetype e = line + 1 < View()->VisualLineCount() ? View()->LineStart(line + 1) : n;
            return {View()->LineStart(line), e};
        }
        case QAccessible::NoBoundary:
            return {0, n};
        case QAccessible::ParagraphBoundary: {
            qsizetype s = offset;
            while (s > 0 && !IsBreak(text[s - 1]))
                --s;
            qsizetype e = offset;
            while (e < n && !IsBreak(text[e]))
                ++e;
            if (e < n)
                e += (text[e] == u'\r' && e + 1 < n && text[e + 1] == u'\n') ? 2 : 1;
            return {s, e};
        }
        case QAccessible::WordBoundary:
        case QAccessible::SentenceBoundary:
            break;
        }
        const qsizetype from = std::max<qsizetype>(0, offset - kBoundaryWindow);
        const qsizetype to = std::min(n, offset + kBoundaryWindow);
        QTextBoundaryFinder finder(
            type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence,
            QStringView(text).mid(from, to - from));
        finder.setPosition(offset - from);
        qsizetype s = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
        finder.setPosition(offset - from);
        qsizetype e = finder.toNextBoundary();
        if (s < 0)
            s = 0;
        if (e < 0)
            e = to - from;
        return {from + s, from + e};
    }
};

QAccessibleInterface* LogViewAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("LogView") && object && object->isWidgetType())
        return new LogViewAccessible(static_cast<LogView*>(object));
    return nullptr;
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(LogViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    ResetMetrics();
    Rewrap();

    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(0);
    connect(&searchTimer_, &QTimer::timeout, this, &LogView::SearchSlice);

    // Ctrl+F finds in the log from anywhere in its window; F3 while the log or its bar has the focus.
    auto* find = new QAction(tr("Find…"), this);
    find->setObjectName(QStringLiteral("logFindAction"));
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, [this] { FindBar()->Open(); });
    addAction(find);
    auto* next = new QAction(this);
    next->setShortcuts({QKeySequence::FindNext});
    next->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QAction::triggered, this, [this] { FindBar()->FindNext(); });
    addAction(next);
    auto* previous = new QAction(this);
    previous->setShortcuts({QKeySequence::FindPrevious});
    previous->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(previous, &QAction::triggered, this, [this] { FindBar()->FindPrevious(); });
    addAction(previous);
    // The entry at the caret.
    auto* json = new QAction(this);
    json->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    json->setShortcutContext(Qt::WidgetShortcut);
    connect(json, &QAction::triggered, this, [this] { ViewEntryAsJson(EntryAt(cursor_)); });
    addAction(json);
    entryActions_ = new LogEntryActions(this);
}

bool LogView::EntryIsJson(int entry) const
{
    if (entry < 0 || entry >= static_cast<int>(entries_.size()))
        return false;
    signed char& known = entryIsJson_[static_cast<size_t>(entry)];
    if (known < 0) {
        const Entry& e = entries_[static_cast<size_t>(entry)];
        known = JsonTreeModel::IsJson(QStringView(text_).mid(e.start + e.headerLength, e.bodyLength)) ? 1 : 0;
    }
    return known == 1;
}

JsonWindow* LogView::ViewEntryAsJson(int entry)
{
    if (!EntryIsJson(entry))
        return nullptr;
    const Entry& e = entries_[static_cast<size_t>(entry)];
    auto* window = new JsonWindow(tr("%1 — JSON").arg(EntryTitle(entry)),
                                  text_.mid(e.start + e.headerLength, e.bodyLength), this->window());
    window->setFont(font());  // the log's faces, Simplified Chinese among them
    window->show();
    return window;
}

QString LogView::EntryTitle(int entry) const
{
    const Entry& e = entries_[static_cast<size_t>(entry)];
    QString title = text_.mid(e.start, e.headerLength).trimmed();
    if (title.endsWith(u'：') || title.endsWith(u':'))
        title.chop(1);
    return title;
}

const RequestRecord* LogView::EntryRequest(int entry) const
{
    if (entry < 0 || entry >= static_cast<int>(entryRequests_.size()))
        return nullptr;
    return entryRequests_[static_cast<size_t>(entry)].get();
}

void LogView::Find(const QString& needle, bool forward, Qt::CaseSensitivity sensitivity)
{
    search_ = {needle, sensitivity, forward, forward ? SelectionEnd() : SelectionStart(), 0, false};
    search_.next = search_.origin;
    if (needle.isEmpty()) {
        searchTimer_.stop();
        emit FindFinished(false);
        return;
    }
    SearchSlice();
}

void LogView::SearchSlice()
{
    const QStringView text(text_);
    const qsizetype n = text.size();
    const qsizetype overlap = search_.needle.size() - 1;
    qsizetype hit = -1;
    bool exhausted = false;
    if (search_.forward) {
        // Up to the end, then from the start to where the search began.
        const qsizetype limit = search_.wrapped ? std::min(n, search_.origin + overlap) : n;
        const qsizetype to = std::min(limit, search_.next + kSearchSlice + overlap);
        const qsizetype found =
            text.mid(search_.next, to - search_.next).indexOf(search_.needle, 0, search_.sensitivity);
        if (found >= 0) {
            hit = search_.next + found;
        } else if (to >= limit) {
            exhausted = search_.wrapped;
            search_.wrapped = true;
            search_.next = 0;
        } else {
            search_.next = to - overlap;
        }
    } else {
        // Down to the start, then from the end back to where the search began.
        const qsizetype limit = search_.wrapped ? std::max<qsizetype>(0, search_.origin - overlap) : 0;
        const qsizetype from = std::max(limit, search_.next - kSearchSlice - overlap);
        const qsizetype found =
            text.mid(from, search_.next - from).lastIndexOf(search_.needle, -1, search_.sensitivity);
        if (found >= 0) {
            hit = from + found;
        } else if (from <= limit) {
            exhausted = search_.wrapped;
            search_.wrapped = true;
            search_.next = n;
        } else {
            search_.next = from + overlap;
        }
    }
    if (hit >= 0) {
        SetSelection(hit, hit + search_.needle.size());
        emit FindFinished(true);
    } else if (exhausted) {
        emit FindFinished(false);
    } else {
        searchTimer_.start();
    }
}

LogFindBar* LogView::FindBar()
{
    // Made at the first find rather than with the window, which then starts sooner.
    if (!findBar_) {
        findBar_ = new LogFindBar(this);
        PlaceFindBar();
    }
    return findBar_;
}

void LogView::PlaceFindBar()
{
    if (!findBar_)
        return;
    const QSize size = findBar_->sizeHint();
    const QRect area = viewport()->geometry();
    findBar_->setGeometry(std::max(area.left(), area.right() - size.width() - 2), area.top() + 2,
                          std::min(size.width(), area.width()), size.height());
}

LogView::~LogView() = default;

void LogView::ResetMetrics()
{
    advances_.assign(0x10000, kUnmeasured);
    advances_[u'\n'] = advances_[u'\r'] = kLineBreak;
    // A tab reaches the next tab stop, never further than one stop.
    advances_[u'\t'] = static_cast<int32_t>(std::lround(QTextOption().tabStopDistance() * 64));
    std::fill(advances_.begin() + 0xD800, advances_.begin() + 0xE000, kSurrogate);
    astralAdvances_.clear();
    replacementAdvance_ = MeasureUnit(0xFFFD);

    // One height for every line, tall enough for the Latin face and the fallback that draws Han characters.
    QTextLayout probe(QStringLiteral("Ag\u5F20\uFFFD"), font());
    probe.beginLayout();
    QTextLine line = probe.createLine();
    probe.endLayout();
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(line.height())));
}

int32_t LogView::MeasureUnit(char16_t unit)
{
    int32_t& advance = advances_[unit];
    if (advance == kUnmeasured)
        advance = static_cast<int32_t>(std::lround(QFontMetricsF(font()).horizontalAdvance(QChar(unit)) * 64));
    return advance;
}

int32_t LogView::MeasureCodePoint(char32_t codePoint)
{
    for (const auto& [known, advance] : astralAdvances_) {
        if (known == codePoint)
            return advance;
    }
    const int32_t advance = static_cast<int32_t>(
        std::lround(QFontMetricsF(font()).horizontalAdvance(QString::fromUcs4(&codePoint, 1)) * 64));
    astralAdvances_.emplace_back(codePoint, advance);
    return advance;
}

void LogView::WrapFrom(size_t line)
{
    const qsizetype from = lines_[line];
    lines_.resize(line + 1);
    const char16_t* text = reinterpret_cast<const char16_t*>(text_.constData());
    const qsizetype n = text_.size();
    const int64_t width = wrapWidth_;
    const int32_t* table = advances_.data();
    int64_t x = 0;
    qsizetype lineStart = from;
    qsizetype i = from;
    while (i < n) {
        const char16_t c = text[i];
        int32_t advance = table[c];
        qsizetype units = 1;
        if (advance < 0) {
            if (advance == kLineBreak) {
                i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
                lines_.push_back(i);
                lineStart = i;
                x = 0;
                continue;
            }
            if (advance == kUnmeasured) {
                advance = MeasureUnit(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1])) {
                advance = MeasureCodePoint(QChar::surrogateToUcs4(c, text[i + 1]));
                units = 2;
            } else {
                advance = replacementAdvance_;  // a lone surrogate is drawn as the replacement character
            }
        }
        x += advance;
        if (x > width && i > lineStart) {
            lines_.push_back(i);
            lineStart = i;
            x = advance;
        }
        i += units;
    }
}

void LogView::Rewrap()
{
    const int64_t width = std::max<int64_t>(64, int64_t{viewport()->width() - 2 * kMargin} * 64);
    if (width == wrapWidth_)
        return;
    const bool atEnd = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    const qsizetype top = lines_[static_cast<size_t>(FirstVisibleLine())];
    wrapWidth_ = width;
    WrapFrom(0);
    UpdateScrollBar();
    verticalScrollBar()->setValue(atEnd ? verticalScrollBar()->maximum() : LineOf(top));
    viewport()->update();
}

void LogView::UpdateScrollBar()
{
    const int page = VisibleLineCount();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, VisualLineCount() - page));
}

int LogView::FirstVisibleLine() const { return std::clamp(verticalScrollBar()->value(), 0, VisualLineCount() - 1); }

int LogView::VisibleLineCount() const { return std::max(1, (viewport()->height() - kMargin) / lineHeight_); }

int LogView::LineOf(qsizetype position) const
{
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), position);
    return static_cast<int>(after - lines_.begin()) - 1;
}

qsizetype LogView::LineContentEnd(int line) const
{
    const size_t next = static_cast<size_t>(line) + 1;
    if (next >= lines_.size())
        return text_.size();
    qsizetype end = lines_[next];
    if (text_[end - 1] == u'\n') {
        --end;
        if (end > lines_[next - 1] && text_[end - 1] == u'\r')
            --end;
    } else if (text_[end - 1] == u'\r') {
        --end;
    }
    return end;
}

int LogView::EntryAt(qsizetype position) const
{
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), position,
                                        [](qsizetype p, const Entry& e) { return p < e.start; });
    if (after == entries_.begin())
        return -1;
    const Entry& entry = *(after - 1);
    if (position > entry.start + entry.headerLength + entry.bodyLength + 2)
        return -1;
    return static_cast<int>(after - entries_.begin()) - 1;
}

void LogView::AppendEntry(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request)
{
    // Each item starts a line of its own, so the closing CR LF of the one before leaves an empty line between them.
    const qsizetype position = text_.size();
    const size_t line = lines_.size() - 1;
    if (!entries_.empty())
        text_.append(QLatin1String("\r\n"));
    entries_.push_back({text_.size(), header.size(), body.size()});
    entryIsJson_.push_back(-1);
    entryRequests_.push_back(std::move(request));
    text_.append(header);
    text_.append(body);
    text_.append(QLatin1String("\r\n"));
    WrapFrom(line);
    UpdateScrollBar();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, static_cast<int>(std::min<qsizetype>(position, INT_MAX)),
                                         text_.mid(position));
        QAccessible::updateAccessibility(&event);
    }
}

QString LogView::SelectedText() const { return text_.mid(SelectionStart(), SelectionEnd() - SelectionStart()); }

void LogView::SetSelection(qsizetype anchor, qsizetype cursor)
{
    anchor_ = std::clamp<qsizetype>(anchor, 0, text_.size());
    cursor_ = std::clamp<qsizetype>(cursor, 0, text_.size());
    ScrollToPosition(cursor_);
    viewport()->update();
    NotifySelection();
}

void LogView::SelectAll() { SetSelection(0, text_.size()); }

void LogView::Copy() const
{
    if (SelectionStart() < SelectionEnd())
        QApplication::clipboard()->setText(SelectedText());
}

void LogView::NotifySelection()
{
    if (!QAccessible::isActive())
        return;
    auto offset = [](qsizetype p) { return static_cast<int>(std::min<qsizetype>(p, INT_MAX)); };
    QAccessibleTextCursorEvent caret(this, offset(cursor_));
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selection(this, offset(SelectionStart()), offset(SelectionEnd()));
    QAccessible::updateAccessibility(&selection);
}

void LogView::ScrollToPosition(qsizetype position)
{
    const int line = LineOf(position);
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(line);
    else if (line >= bar->value() + VisibleLineCount())
        bar->setValue(line - VisibleLineCount() + 1);
}

void LogView::LayOutLine(int line, QTextLayout& layout) const
{
    const qsizetype start = LineStart(line);
    layout.setText(text_.mid(start, LineContentEnd(line) - start));
    layout.setFont(font());
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    textLine.setPosition(QPointF(0, 0));
    layout.endLayout();
}

QRectF LogView::CharacterRect(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, text_.size());
    const int line = LineOf(position);
    QTextLayout layout;
    LayOutLine(line, layout);
    const int column = static_cast<int>(std::min(position, LineContentEnd(line)) - LineStart(line));
    const QTextLine textLine = layout.lineAt(0);
    const qreal x = textLine.cursorToX(column);
    const qreal next = column < layout.text().size() ? textLine.cursorToX(column + 1) : x;
    const qreal y = kMargin + qreal(line - FirstVisibleLine()) * lineHeight_;
    return QRectF(kMargin + x, y, std::max<qreal>(1, next - x), lineHeight_);
}

qsizetype LogView::PositionAt(QPointF point) const
{
    const int row = static_cast<int>(std::floor((point.y() - kMargin) / lineHeight_));
    const int line = std::clamp(FirstVisibleLine() + row, 0, VisualLineCount() - 1);
    QTextLayout layout;
    LayOutLine(line, layout);
    return LineStart(line) + layout.lineAt(0).xToCursor(point.x() - kMargin);
}

qsizetype LogView::NextPosition(qsizetype position) const
{
    if (position >= text_.size())
        return text_.size();
    if (position + 1 < text_.size()) {
        const QChar a = text_[position], b = text_[position + 1];
        if ((a == u'\r' && b == u'\n') || (a.isHighSurrogate() && b.isLowSurrogate()))
            return position + 2;
    }
    return position + 1;
}

qsizetype LogView::PreviousPosition(qsizetype position) const
{
    if (position <= 0)
        return 0;
    if (position >= 2) {
        const QChar a = text_[position - 2], b = text_[position - 1];
        if ((a == u'\r' && b == u'\n') || (a.isHighSurrogate() && b.isLowSurrogate()))
            return position - 2;
    }
    return position - 1;
}

void LogView::MoveCaret(qsizetype position, bool keepAnchor)
{
    SetSelection(keepAnchor ? anchor_ : position, position);
}

void LogView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const qsizetype selStart = SelectionStart();
    const qsizetype selEnd = SelectionEnd();
    const int caretLine = hasFocus() ? LineOf(cursor_) : -1;
    QTextLayout::FormatRange highlight;
    highlight.format.setBackground(palette().brush(QPalette::Highlight));
    highlight.format.setForeground(palette().brush(QPalette::HighlightedText));

    const int first = FirstVisibleLine();
    const int last = std::min(VisualLineCount() - 1, first + VisibleLineCount());
    for (int line = first; line <= last; ++line) {
        const qsizetype start = LineStart(line);
        const qsizetype end = LineContentEnd(line);
        QTextLayout layout;
        LayOutLine(line, layout);
        QList<QTextLayout::FormatRange> selections;
        if (selStart < end && selEnd > start) {
            highlight.start = static_cast<int>(std::max(selStart, start) - start);
            highlight.length = static_cast<int>(std::min(selEnd, end) - start) - highlight.start;
            selections.append(highlight);
        }
        const QPointF origin(kMargin, kMargin + qreal(line - first) * lineHeight_);
        layout.draw(&painter, origin, selections);
        if (line == caretLine)
            layout.drawCursor(&painter, origin, static_cast<int>(std::min(cursor_, end) - start));
    }
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Rewrap();
    UpdateScrollBar();
    PlaceFindBar();
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ResetMetrics();
        wrapWidth_ = -1;
        Rewrap();
    }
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
    const int line = LineOf(cursor_);
    auto toLine = [&](int target) {
        target = std::clamp(target, 0, VisualLineCount() - 1);
        const qreal x = CharacterRect(cursor_).left() - kMargin;
        QTextLayout layout;
        LayOutLine(target, layout);
        return LineStart(target) + layout.lineAt(0).xToCursor(x);
    };
    switch (event->key()) {
    case Qt::Key_Left:
        MoveCaret(PreviousPosition(cursor_), shift);
        return;
    case Qt::Key_Right:
        MoveCaret(NextPosition(cursor_), shift);
        return;
    case Qt::Key_Up:
        MoveCaret(toLine(line - 1), shift);
        return;
    case Qt::Key_Down:
        MoveCaret(toLine(line + 1), shift);
        return;
    case Qt::Key_PageUp:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleLineCount());
        MoveCaret(toLine(line - VisibleLineCount()), shift);
        return;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleLineCount());
        MoveCaret(toLine(line + VisibleLineCount()), shift);
        return;
    case Qt::Key_Home:
        MoveCaret(control ? 0 : LineStart(line), shift);
        return;
    case Qt::Key_End:
        MoveCaret(control ? text_.size() : LineContentEnd(line), shift);
        return;
    case Qt::Key_Escape:
        if (findBar_ && findBar_->isVisible()) {
            findBar_->hide();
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
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype position = PositionAt(event->position());
    MoveCaret(position, event->modifiers().testFlag(Qt::ShiftModifier));
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (!event->buttons().testFlag(Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge scrolls a line per move.
    QScrollBar* bar = verticalScrollBar();
    if (event->position().y() < 0)
        bar->setValue(bar->value() - 1);
    else if (event->position().y() > viewport()->height())
        bar->setValue(bar->value() + 1);
    MoveCaret(PositionAt(event->position()), true);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype position = PositionAt(event->position());
    const int line = LineOf(position);
    const qsizetype start = LineStart(line);
    const QString text = text_.mid(start, LineContentEnd(line) - start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(position - start);
    qsizetype from = finder.isAtBoundary() ? position - start : finder.toPreviousBoundary();
    finder.setPosition(position - start);
    qsizetype to = finder.toNextBoundary();
    SetSelection(start + std::max<qsizetype>(0, from), start + (to < 0 ? text.size() : to));
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &LogView::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(SelectionStart() < SelectionEnd());
    menu.addAction(tr("Select All"), this, &LogView::SelectAll)->setShortcut(QKeySequence::SelectAll);
    menu.addSeparator();
    QAction* find = menu.addAction(tr("Find…"), this, [this] { FindBar()->Open(); });
    find->setShortcut(QKeySequence::Find);
    const int entry =
        EntryAt(event->reason() == QContextMenuEvent::Mouse ? PositionAt(viewport()->mapFromGlobal(event->globalPos()))
                                                            : cursor_);
    QAction* json = menu.addAction(tr("View as JSON"), this, [this, entry] { ViewEntryAsJson(entry); });
    json->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    json->setEnabled(EntryIsJson(entry));
    entryActions_->AddTo(menu, entry);
    menu.exec(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
