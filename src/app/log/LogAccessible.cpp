// The log pane's accessible text interface: its text, caret and selection, and the pieces of text around an offset,
// each read from a window around it, so that a reply on one line of megabytes costs no more than a short one.
#include "app/log/LogAccessible.h"

#include "app/LogView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace {

// Word and sentence boundaries are looked for this far around an offset.
constexpr qsizetype kBoundaryWindow = 4096;

// Stateless adapter: each query reads the view anew, so nothing here can go stale when the log
// grows. Positions are UTF-16 offsets into the view's text. The three text-around-offset calls
// share one path: Boundary finds a piece as a half-open range, and Range turns it into the string
// and the two out values.
class LogViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the text interface lies at another address than
        // `this`, and the caller turns the untyped pointer straight back into a
        // QAccessibleTextInterface.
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

    // Any index but 0, or an empty selection, yields 0 and 0.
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
    // Collapses the selection onto the caret; the index is ignored, since there is at most one
    // selection.
    void removeSelection(int) override { View()->SetSelection(View()->CursorPosition(), View()->CursorPosition()); }
    void setSelection(int, int start, int end) override { View()->SetSelection(start, end); }
    int cursorPosition() const override { return Offset(View()->CursorPosition()); }
    void setCursorPosition(int position) override { View()->SetSelection(position, position); }
    QString text(int start, int end) const override
    {
        const qsizetype n = View()->Text().size();
        // The end is clamped from the start upwards, so a reversed range gives an empty string:
        // with 10 characters, 7 to 3 becomes 7 to 7, and -2 to 4 becomes 0 to 4.
        const qsizetype s = std::clamp<qsizetype>(start, 0, n);
        const qsizetype e = std::clamp<qsizetype>(end, s, n);
        return View()->Text().mid(s, e - s);
    }
    int characterCount() const override { return Offset(View()->Text().size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        // Finds the piece holding the offset, then the one holding the character just before it.
        // In "ab cd", offset 4 by word lies in 3 to 5, so the answer is the space at 2 to 3. The
        // first piece has nothing before it and gives an empty range at 0.
        const auto [s, e] = Boundary(offset, type);
        if (s <= 0)
            return Range(0, 0, start, end);
        const auto [ps, pe] = Boundary(s - 1, type);
        return Range(ps, pe, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        // The end is exclusive, so it is itself the first position of the next piece; at the end
        // of the text the answer is empty.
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
        // The view answers in viewport coordinates, while accessibility clients work in screen
        // coordinates.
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
    // Qt's interface counts in int: a position beyond INT_MAX is reported as INT_MAX instead of
    // wrapping to a negative one.
    static int Offset(qsizetype position) { return static_cast<int>(std::min<qsizetype>(position, INT_MAX)); }

    QString Range(qsizetype s, qsizetype e, int* start, int* end) const
    {
        *start = Offset(s);
        *end = Offset(e);
        return View()->Text().mid(s, e - s);
    }

    // The piece of text of the given kind that holds `offset`. A line break, CR LF being one, ends the line and the
    // paragraph it is in; a paragraph longer than the blocks the pane lays it out in is read a block at a time.
    std::pair<qsizetype, qsizetype> Boundary(qsizetype offset, QAccessible::TextBoundaryType type) const
    {
        const LogDocument& document = View()->Document();
        const QString& text = document.Text();
        const qsizetype n = text.size();
        // The end of the text is a valid offset, as the caret can stand there.
        offset = std::clamp<qsizetype>(offset, 0, n);
        switch (type) {
        case QAccessible::CharBoundary: {
            if (offset >= n)
                return {n, n};
            // A surrogate pair is one character, and so is CR LF, from either of its halves.
            if (text[offset] == u'\n' && offset > 0 && text[offset - 1] == u'\r')
                return {offset - 1, offset + 1};
            qsizetype e = offset + 1;
            if (e < n && ((text[offset].isHighSurrogate() && text[e].isLowSurrogate()) ||
                          (text[offset] == u'\r' && text[e] == u'\n')))
                ++e;
            return {offset, e};
        }
        case QAccessible::LineBoundary:
            return View()->LineRange(offset);
        case QAccessible::NoBoundary:
            return {0, n};
        case QAccessible::ParagraphBoundary: {
            // The block's end includes its line break, so neighbouring paragraphs meet without a
            // gap.
            const size_t block = document.BlockAt(offset);
            return {document.Block(block).start, document.BlockEnd(block)};
        }
        case QAccessible::WordBoundary:
        case QAccessible::SentenceBoundary:
            break;
        }
        // The finder works in positions relative to the window: for offset 10000 in 20000
        // characters the window is 5904 to 14096 and the finder starts at 4096. A piece reaching
        // past the window is reported only up to its edge.
        const qsizetype from = std::max<qsizetype>(0, offset - kBoundaryWindow);
        const qsizetype to = std::min(n, offset + kBoundaryWindow);
        QTextBoundaryFinder finder(
            type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence,
            QStringView(text).mid(from, to - from));
        finder.setPosition(offset - from);
        qsizetype s = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
        // The search backwards may have moved the finder, so the forward one is set back to the
        // offset.
        finder.setPosition(offset - from);
        qsizetype e = finder.toNextBoundary();
        if (s < 0)
            s = 0;
        // No boundary ahead, as at the very end of the text: the piece stops where the window
        // does.
        if (e < 0)
            e = to - from;
        return {from + s, from + e};
    }
};

// Qt asks with the object's class name and then those of its base classes; null lets it go on
// looking. The name check is what makes the cast to LogView, here and in View(), valid. Qt takes
// ownership of the interface returned.
QAccessibleInterface* LogViewAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("LogView") && object && object->isWidgetType())
        return new LogViewAccessible(static_cast<LogView*>(object));
    return nullptr;
}

}  // namespace

void InstallLogAccessible()
{
    // A static local is initialised once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(LogViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
