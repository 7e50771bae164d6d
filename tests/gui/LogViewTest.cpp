// The log pane on its own: exact text, lines broken at the pane's width, selection, copy, keys and what a screen
// reader reads through the accessible text interface.
#include "app/LogFindBar.h"
#include "app/LogView.h"

#include <QAccessible>
#include <QApplication>
#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class LogViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(360, 210);
        view.show();
        // Window shortcuts (Ctrl+F) reach only the active window; without a window manager nothing activates it.
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    // The text the pane must hold after the given entries: each item closed by CR LF, items on lines of their own.
    static QString Expected(const std::vector<std::pair<QString, QString>>& entries)
    {
        QStringList items;
        for (const auto& [header, body] : entries)
            items.append(header + body + QStringLiteral("\r\n"));
        return items.join(QStringLiteral("\r\n"));
    }

    // Presses a key in the widget with the focus and waits until the search it starts has ended.
    bool Search(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QSignalSpy finished(&view, &LogView::FindFinished);
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        if (finished.isEmpty() && !finished.wait(10000))
            return false;
        return finished.takeFirst().at(0).toBool();
    }

    // The visual line, numbered from the top, that holds `position`; and where the line numbered `line` starts.
    int LineOf(qsizetype position)
    {
        LogLayout& layout = view.Layout();
        const LogLine line = layout.LineOf(std::clamp<qsizetype>(position, 0, view.Document().Size()));
        return layout.LinesBefore(line.block) + line.line;
    }
    qsizetype LineStart(int line) { return view.Layout().LineStart(view.Layout().LineAt(line)); }

    LogView view;
};

TEST_F(LogViewTest, HoldsExactlyTheTextAppended)
{
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("ascii：\r\n"), QStringLiteral(R"({"errcode":0,"errmsg":"ok"})")},
        {QStringLiteral("获取部门列表：\r\n"), QStringLiteral(R"({"name":"张伟","dept":"研发部"})")},
        {QStringLiteral("replacement:\r\n"), QStringLiteral("a\uFFFD\uFFFDb")},
        {QStringLiteral("breaks:\r\n"), QStringLiteral("crlf\r\nlf\nlone cr\rcr cr lf\r\r\nend")},
        {QStringLiteral("astral:\r\n"), QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\xA0\x80\x80")},
        {QStringLiteral("nul and tab:\r\n"), QStringView(u"x\0y\tz", 5).toString()},
        {QStringLiteral("empty:\r\n"), QString()},
        {QStringLiteral("long:\r\n"), QString(16 << 20, u'q')},
    };
    std::vector<std::pair<QString, QString>> appended;
    for (const auto& entry : entries) {
        view.AppendEntry(entry.first, entry.second);
        appended.push_back(entry);
        ASSERT_EQ(view.Text(), Expected(appended)) << entry.first.toStdString();
    }
    ASSERT_EQ(view.Entries().size(), std::size(entries));
    for (size_t i = 0; i < std::size(entries); ++i) {
        const LogView::Entry& e = view.Entries()[i];
        EXPECT_EQ(view.Text().mid(e.start, e.headerLength), entries[i].first);
        EXPECT_EQ(view.Text().mid(e.start + e.headerLength, e.bodyLength), entries[i].second);
        EXPECT_EQ(view.EntryAt(e.start + e.headerLength), static_cast<int>(i));
    }

    view.SelectAll();
    view.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), view.Text());
}

// Every script at four widths: no line wider than the pane (unless it holds one cluster that alone is wider), no
// break inside a grapheme cluster, a break where a line may break whenever the line had such a place, and the text
// read back exact through copy and the accessible text.
TEST_F(LogViewTest, LaysOutEveryScriptWithinThePaneAndReadsItBackExactly)
{
    const std::pair<const char*, QString> samples[] = {
        {"Latin", QStringLiteral("Engineering department of the northern region, ")},
        {"Han", QStringLiteral("研发部张伟获取部门列表，发送群消息。")},
        {"Arabic", QStringLiteral("مرحبا بالعالم، قسم الهندسة في المنطقة الشمالية ")},
        {"Hebrew", QStringLiteral("שלום עולם, מחלקת ההנדסה של האזור הצפוני ")},
        {"Devanagari", QStringLiteral("नमस्ते दुनिया, उत्तरी क्षेत्र का अभियांत्रिकी विभाग ")},
        {"Thai", QStringLiteral("สวัสดีชาวโลก แผนกวิศวกรรมของภาคเหนือ ")},
        {"ZWJ emoji",
         QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466\U0001F468\u200D\U0001F4BB")},
        {"combining marks", QStringLiteral("e\u0301\u0323a\u0308\u0304o\u0302\u0303")},
        {"tabs", QStringLiteral("a\tbb\tccc\t")},
        {"NUL", QStringView(u"x\0y\0 z", 6).toString()},
        {"lone CR", QStringLiteral("one\rtwo\r\rthree ")},
        {"mixed", QStringLiteral("{\"name\":\"张伟\",\"dept\":\"שלום\",\"note\":\"नमस्ते\tสวัสดี\"} ")},
    };
    for (const auto& [name, piece] : samples) {
        QString body;
        while (body.size() < 1500)
            body += piece;
        view.AppendEntry(QString::fromLatin1(name) + QStringLiteral("：\r\n"), body);
    }
    const QString& text = view.Text();
    LogLayout& layout = view.Layout();
    const LogDocument& document = view.Document();
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    auto isBreak = [&](qsizetype at) {
        breaks.setPosition(at);
        return breaks.isAtBoundary();
    };
    QAccessibleTextInterface* accessible = QAccessible::queryAccessibleInterface(&view)->textInterface();
    const int mixed = static_cast<int>(std::size(samples)) - 1;
    // The natural width of `piece` in the face and with the tab stops that `block` was laid out in.
    auto Width = [&](size_t block, const QString& piece) {
        QTextLayout measured(piece, layout.Font());
        QTextOption option = layout.Shaped(block).textOption();
        option.setWrapMode(QTextOption::NoWrap);
        measured.setTextOption(option);
        measured.beginLayout();
        const qreal width = measured.createLine().naturalTextWidth();
        measured.endLayout();
        return width;
    };

    // At the end, which the pane keeps through every width.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    for (int width : {640, 251, 97, 50}) {
        SCOPED_TRACE(width);
        view.resize(width, 210);
        const qreal available = view.viewport()->width() - 8;
        QString rebuilt;
        for (size_t block = 0; block < document.BlockCount(); ++block) {
            const int count = layout.LineCountOf(block);
            for (int line = 0; line < count; ++line) {
                const qsizetype start = layout.LineStart({block, line});
                const qsizetype end = layout.LineEnd({block, line});
                const QString shown = text.mid(start, end - start);
                SCOPED_TRACE(shown.toStdString());
                // Spaces at a line's end hang past it, as in every editor, and are not drawn.
                QString ink = shown;
                while (!ink.isEmpty() && ink.back().isSpace())
                    ink.chop(1);
                clusters.setPosition(start);
                if (clusters.toNextBoundary() < end) {
                    EXPECT_LE(layout.Shaped(block).lineAt(line).naturalTextWidth(), available + 0.5);
                    // Measured apart, the same text fits too, unless its faces depend on the scripts around it.
                    if (document.EntryAt(start) != mixed) {
                        EXPECT_LE(Width(block, ink), available + 0.5);
                    }
                }
                clusters.setPosition(start);
                EXPECT_TRUE(clusters.isAtBoundary()) << start;
                // A line ends inside a word only when that word would not fit a line of its own either.
                if (line + 1 < count && !isBreak(end)) {
                    qsizetype wordStart = -1;
                    for (qsizetype at = start + 1; at < end; ++at) {
                        if (isBreak(at))
                            wordStart = at;
                    }
                    breaks.setPosition(end);
                    const qsizetype wordEnd = breaks.toNextBoundary();
                    if (wordStart >= 0) {
                        EXPECT_GT(Width(block, text.mid(wordStart, wordEnd - wordStart).trimmed()), available - 0.5)
                            << "broken inside a word at " << end;
                    }
                }
            }
            rebuilt += text.mid(document.Block(block).start, document.BlockEnd(block) - document.Block(block).start);
        }
        EXPECT_EQ(rebuilt, text);

        // The accessible lines, each with its line break, give the text back.
        QString lines;
        int start = 0, end = 0;
        for (int at = 0; at < text.size(); at = end) {
            lines += accessible->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
            ASSERT_EQ(start, at);
            ASSERT_GT(end, at);
        }
        EXPECT_EQ(lines, text);
        EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    }
    view.SelectAll();
    view.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    EXPECT_EQ(accessible->text(0, accessible->characterCount()), text);
}

TEST_F(LogViewTest, MouseAndKeysSelectAcrossEntriesAndCopyTheExactText)
{
    view.AppendEntry(QStringLiteral("a：\r\n"), QStringLiteral("first"));
    view.AppendEntry(QStringLiteral("b：\r\n"), QStringLiteral("second"));
    const qsizetype from = view.Text().indexOf(QLatin1String("irst"));
    const qsizetype to = view.Text().indexOf(QLatin1String("cond"));

    QTest::mouseClick(
        view.viewport(), Qt::LeftButton, {},
        view.CharacterRect(from).center().toPoint() - QPoint(int(view.CharacterRect(from).width() / 2), 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view.CharacterRect(to).topLeft().toPoint() + QPoint(0, 2));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("irst\r\n\r\nb：\r\nse"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("irst\r\n\r\nb：\r\nse"));

    // A line break of two characters is one step of the caret.
    view.SetSelection(to, to);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectedText(), QStringLiteral("：\r\nse"));

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.SelectedText(), view.Text());
}

TEST_F(LogViewTest, KeysScrollByPagesAndToEitherEnd)
{
    for (int i = 0; i < 40; ++i)
        view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"entry\":%1}").arg(i));
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view.CursorPosition(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), view.VisibleLineCount());
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(view.CursorPosition(), view.Text().size());

    // An append leaves a user who scrolled up where they are.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{}"));
    EXPECT_EQ(bar->value(), 0);
}

// While the view follows the log, a new entry that fits is shown at the end, and one taller than the pane from its
// header, where the reply's errcode is; the view goes on following from there. A user who scrolled elsewhere is
// not moved by new entries, until they are back at the end.
TEST_F(LogViewTest, ANewEntryTallerThanThePaneShowsFromItsHeader)
{
    QStringList lines{QStringLiteral("{\"errcode\":0,\"department\":[")};
    for (int i = 0; i < 60; ++i)
        lines.append(QStringLiteral("  {\"id\":%1,\"name\":\"部门 %1\"},").arg(i));
    lines.append(QStringLiteral("{}]}"));
    const QString tall = lines.join(u'\n');
    QScrollBar* bar = view.verticalScrollBar();
    const auto appendShort = [&] {
        view.AppendEntry(QStringLiteral("获取部门：\r\n"), QStringLiteral("{\"errcode\":0}"));
    };
    const auto appendTall = [&] { view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), tall); };
    const auto headerOfLast = [&] { return LineOf(view.Entries().back().start); };
    const auto atEnd = [&] { return bar->value() == bar->maximum(); };

    for (int i = 0; i < 12; ++i)
        appendShort();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_TRUE(atEnd());

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        appendTall();
        EXPECT_EQ(view.FirstVisibleLine(), headerOfLast());
        EXPECT_EQ(bar->value(), view.FirstVisibleLine());
        EXPECT_FALSE(atEnd());
        // The errcode, on the reply's first line, is on screen.
        EXPECT_LT(LineOf(view.Entries().back().start + view.Entries().back().headerLength),
                  view.FirstVisibleLine() + view.VisibleLineCount());
    }
    appendShort();
    EXPECT_TRUE(atEnd());

    // Scrolled up, by the scroll bar or the keys: nothing moves the view, a tall entry neither.
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "keys" : "scroll bar");
        if (byKeys)
            QTest::keyClick(&view, Qt::Key_PageUp);
        else
            bar->setValue(bar->maximum() / 2);
        const int top = view.FirstVisibleLine();
        ASSERT_FALSE(atEnd());
        appendTall();
        appendShort();
        EXPECT_EQ(view.FirstVisibleLine(), top);
        EXPECT_EQ(bar->value(), top);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        appendShort();
        EXPECT_TRUE(atEnd());
    }
}

TEST_F(LogViewTest, AScreenReaderReadsTheSameTextCaretAndSelection)
{
    view.setAccessibleName(QStringLiteral("Log"));
    view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"name\":\"张伟\"}\uFFFD\rtail"));
    view.AppendEntry(QStringLiteral("b：\r\n"), QString::fromUtf8("\xF0\x9F\x98\x80"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Log"));
    EXPECT_TRUE(accessible->state().readOnly);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);

    EXPECT_EQ(text->characterCount(), view.Text().size());
    EXPECT_EQ(text->text(0, text->characterCount()), view.Text());
    EXPECT_EQ(text->text(7, 12), view.Text().mid(7, 5));

    text->setSelection(0, 9, 20);
    EXPECT_EQ(view.SelectedText(), view.Text().mid(9, 11));
    int start = -1, end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(9, 20));
    EXPECT_EQ(text->cursorPosition(), 20);
    text->setCursorPosition(3);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(view.CursorPosition(), 3);

    // A character is a code point, a line what the pane shows on one row, with its line break.
    const int astral = static_cast<int>(view.Text().size()) - 4;
    EXPECT_EQ(text->textAtOffset(astral, QAccessible::CharBoundary, &start, &end),
              QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(text->textAtOffset(2, QAccessible::LineBoundary, &start, &end), QStringLiteral("获取部门列表：\r\n"));
    EXPECT_EQ(text->textAfterOffset(2, QAccessible::LineBoundary, &start, &end).left(8), QStringLiteral("{\"name\":"));
    EXPECT_EQ(text->textAtOffset(12, QAccessible::WordBoundary, &start, &end), QStringLiteral("name"));

    const QRect rect = text->characterRect(9);
    EXPECT_EQ(text->offsetAtPoint(rect.center()), 9);
}

// Next and previous visit every hit in the order of the text, across entries and inside a line of megabytes whose
// hits lie on the edges of the slices searched at a time, and wrap around at either end.
TEST_F(LogViewTest, FindVisitsEveryHitInTurnAndWrapsAround)
{
    view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral(R"({"Name":"张伟","dept":"研发部"})"));
    QString line(9 << 20, u'x');
    for (qsizetype at : {qsizetype{1000}, (qsizetype{4} << 20) - 12, (qsizetype{8} << 20) - 10, line.size() - 4})
        line.replace(at, 4, QStringLiteral("naMe"));
    view.AppendEntry(QStringLiteral("获取部门用户：\r\n"), line);
    view.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral(R"({"NAME":"\uFFFD"})"));
    std::vector<qsizetype> hits;
    for (qsizetype at = view.Text().indexOf(QLatin1String("name"), 0, Qt::CaseInsensitive); at >= 0;
         at = view.Text().indexOf(QLatin1String("name"), at + 1, Qt::CaseInsensitive))
        hits.push_back(at);
    ASSERT_EQ(hits.size(), 6u);

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    LogFindBar* bar = view.FindBar();
    ASSERT_TRUE(bar->isVisible());
    auto* field = bar->findChild<QLineEdit*>(QStringLiteral("logFindField"));
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("name"));
    // Typing found the first hit; Enter and F3 go on from there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.SelectionStart() == hits[0]; }, 10000));

    for (size_t turn = 1; turn < hits.size() + 2; ++turn) {
        ASSERT_TRUE(Search(turn % 2 ? Qt::Key_Return : Qt::Key_F3)) << turn;
        const qsizetype expected = hits[turn % hits.size()];
        EXPECT_EQ(view.SelectionStart(), expected) << turn;
        EXPECT_EQ(view.SelectionEnd(), expected + 4);
        EXPECT_TRUE(LineOf(expected) >= view.FirstVisibleLine() &&
                    LineOf(expected) < view.FirstVisibleLine() + view.VisibleLineCount())
            << "hit not scrolled into view";
    }
    // Now at the second hit; back past the first to the last.
    ASSERT_TRUE(Search(Qt::Key_Return, Qt::ShiftModifier));
    EXPECT_EQ(view.SelectionStart(), hits[0]);
    ASSERT_TRUE(Search(Qt::Key_F3, Qt::ShiftModifier));
    EXPECT_EQ(view.SelectionStart(), hits.back());

    // Asked to match case, only the exact spelling is a hit; what is not there is said in the bar.
    bar->findChild<QAbstractButton*>(QStringLiteral("logFindMatchCase"))->click();
    field->setText(QStringLiteral("naMe"));
    field->setFocus();
    ASSERT_TRUE(Search(Qt::Key_Return));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("naMe"));
    EXPECT_EQ(view.SelectionStart(), hits[1]);
    field->setText(QStringLiteral("nAmE"));
    EXPECT_FALSE(Search(Qt::Key_Return));
    EXPECT_EQ(bar->Status(), QStringLiteral("Not found"));

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(view.hasFocus());
}

// Esc and the bar's close button stop a running search at once: an entry appended afterwards that holds the needle
// is neither selected nor scrolled to.
TEST_F(LogViewTest, ClosingTheFindBarStopsTheSearchAtOnce)
{
    view.AppendEntry(QStringLiteral("获取部门用户：\r\n"), QString(24 << 20, u'x'));
    view.SetSelection(0, 0);
    for (bool button : {false, true}) {
        SCOPED_TRACE(button);
        QSignalSpy finished(&view, &LogView::FindFinished);
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        auto* field = view.FindBar()->findChild<QLineEdit*>(QStringLiteral("logFindField"));
        field->setText(QStringLiteral("needle"));
        QTest::keyClick(field, Qt::Key_Return);
        if (button)
            view.FindBar()->findChild<QAbstractButton*>(QStringLiteral("logFindClose"))->click();
        else
            QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(view.FindBar()->isVisible());
        const int top = view.FirstVisibleLine();
        view.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral("{\"needle\":1}"));
        // More turns of the event loop than the search had slices of the log left.
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_EQ(view.SelectionStart(), view.SelectionEnd());
        EXPECT_EQ(view.SelectionStart(), 0);
        EXPECT_GE(view.FirstVisibleLine(), top);
        view.SetSelection(0, 0);
    }
}

// A hit is scrolled to where the find bar does not cover it, and the bar then says which hit of how many it is.
TEST_F(LogViewTest, AHitIsShownClearOfTheFindBarAndCounted)
{
    for (int i = 0; i < 200; ++i)
        view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"entry\":%1}").arg(i == 120 ? -1 : i));
    view.SetSelection(0, 0);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    LogFindBar* bar = view.FindBar();
    auto* field = bar->findChild<QLineEdit*>(QStringLiteral("logFindField"));
    QTest::keyClicks(field, QStringLiteral("\"entry\":-1"));
    QSignalSpy counted(&view, &LogView::FindCounted);
    ASSERT_TRUE(Search(Qt::Key_Return));
    const QRectF hit = view.CharacterRect(view.SelectionStart());
    EXPECT_GE(hit.top(), bar->geometry().bottom() - view.viewport()->y());
    EXPECT_LE(hit.bottom(), view.viewport()->height());
    ASSERT_TRUE(counted.wait(5000) || !counted.isEmpty());
    EXPECT_EQ(bar->Status(), QStringLiteral("1 of 1"));
    field->setText(QStringLiteral("entry"));
    ASSERT_TRUE(Search(Qt::Key_Return));
    counted.clear();
    ASSERT_TRUE(counted.wait(5000));
    // The search goes on after the selection: the hit after entry 120 is the 122nd.
    EXPECT_EQ(bar->Status(), QStringLiteral("122 of 200"));
}

// The search follows typing, with no Enter: each key searches again from the hit, which stays while it still matches.
// Every hit on screen is marked and the current one is the selection; a longer needle leaves only its hits marked,
// and closing the bar unmarks them.
TEST_F(LogViewTest, TheSearchFollowsTypingAndMarksEveryHitOnScreen)
{
    view.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral(R"({"name":"a1","other":1})"));
    view.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral(R"({"name":"a2"} NAME)"));
    view.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral(R"({"name":"a3"})"));
    std::vector<qsizetype> hits;
    for (qsizetype at = view.Text().indexOf(QLatin1String("name"), 0, Qt::CaseInsensitive); at >= 0;
         at = view.Text().indexOf(QLatin1String("name"), at + 1, Qt::CaseInsensitive))
        hits.push_back(at);
    ASSERT_EQ(hits.size(), 4u);
    const qsizetype plain = view.Text().indexOf(QLatin1String("other"));
    // The background drawn behind a character, just inside its top left corner.
    const auto background = [this](qsizetype position) {
        const QImage image = view.viewport()->grab().toImage();
        const QPointF corner = view.CharacterRect(position).topLeft() + QPointF(1, 1);
        return image.pixelColor((corner * image.devicePixelRatio()).toPoint());
    };
    const QColor base = view.palette().color(QPalette::Base);
    const QColor selected = view.palette().color(QPalette::Highlight);

    view.SetSelection(0, 0);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    auto* field = view.FindBar()->findChild<QLineEdit*>(QStringLiteral("logFindField"));
    QTest::keyClicks(field, QStringLiteral("name"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.SelectionStart() == hits[0]; }, 5000));
    EXPECT_EQ(view.SelectionEnd(), hits[0] + 4);
    EXPECT_EQ(background(hits[0]), selected);
    const QColor marked = background(hits[1]);
    EXPECT_NE(marked, base);
    EXPECT_NE(marked, selected);
    for (const qsizetype other : {hits[2], hits[3]})
        EXPECT_EQ(background(other), marked) << other;
    EXPECT_EQ(background(plain), base);

    QTest::keyClick(field, Qt::Key_Escape);
    for (const qsizetype other : {hits[1], hits[2], hits[3]})
        EXPECT_EQ(background(other), base) << other;

    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("\":\"a2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.SelectionStart() == hits[1]; }, 5000));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("name\":\"a2"));
    for (const qsizetype other : {hits[0], hits[2], hits[3]})
        EXPECT_EQ(background(other), base) << other;
    // Back to a needle of many hits, and to none: nothing is marked, the bar says nothing.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(view.FindBar()->Status(), QString());
    EXPECT_EQ(background(hits[0]), base);
}

// The open bar has a strip of its own above the text: it covers no line of the log, whose last line shows whole,
// and Esc gives the strip back to the text.
TEST_F(LogViewTest, TheFindBarCoversNoLineOfTheLog)
{
    for (int i = 0; i < 60; ++i)
        view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"entry\":%1}").arg(i));
    const qsizetype last = view.Text().size() - 3;  // the last entry's closing brace
    const int height = view.viewport()->height();
    const auto lastLineShows = [&] {
        const QRectF line = view.CharacterRect(last);
        return line.top() >= 0 && line.bottom() <= view.viewport()->height();
    };
    ASSERT_TRUE(lastLineShows());

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    LogFindBar* bar = view.FindBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->geometry().intersects(view.viewport()->geometry()));
    EXPECT_TRUE(view.rect().contains(bar->geometry()));
    EXPECT_TRUE(lastLineShows());
    const QRectF first = view.CharacterRect(LineStart(view.FirstVisibleLine()));
    EXPECT_GE(first.top(), 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(view.hasFocus());
    EXPECT_EQ(view.viewport()->height(), height);
    EXPECT_TRUE(lastLineShows());
}

// The Menu key and Shift+F10 open the context menu at the caret, each item with its shortcut shown.
TEST_F(LogViewTest, MenuKeyAndShiftF10OpenTheMenuAtTheCaret)
{
    for (int i = 0; i < 20; ++i)
        view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"errcode\":0,\"entry\":%1}").arg(i));
    const qsizetype caret = view.Text().lastIndexOf(QLatin1String("entry")) - 3;
    view.SetSelection(caret, caret);
    view.setFocus();
    const QPoint expected = view.viewport()->mapToGlobal(view.CharacterRect(caret).bottomLeft().toPoint());
    // The platform turns the Menu key into a keyboard context menu event for the focused widget (X11 does; QTest's
    // keys do not pass through it), so that event is sent here, placed at the pane's centre.
    for (const bool menuKey : {true, false}) {
        SCOPED_TRACE(menuKey ? "Menu" : "Shift+F10");
        QPoint shownAt;
        QStringList withoutShortcut;
        bool shown = false;
        // The menu runs its own event loop; this looks for it at each turn of that loop.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, &view, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup)
                return;
            watch.stop();
            shown = true;
            shownAt = popup->pos();
            for (QAction* action : popup->actions()) {
                if (!action->isSeparator() && action->shortcut().isEmpty())
                    withoutShortcut.append(action->text());
            }
            popup->close();
        });
        watch.start();
        if (!menuKey) {
            QTest::keyClick(view.window()->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        } else {
            const QPoint at = view.rect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, view.mapToGlobal(at));
            QApplication::sendEvent(&view, &event);
        }
        EXPECT_TRUE(shown);
        EXPECT_LE((shownAt - expected).manhattanLength(), 2);
        EXPECT_TRUE(withoutShortcut.isEmpty()) << withoutShortcut.join(u',').toStdString();
    }
}

// A width change keeps the caret and the first visible character on the top line at once; the lines off screen
// are laid out later and the scroll bar follows, the top line still the same.
TEST_F(LogViewTest, AResizeKeepsTheTopLineAndTheCaretWhileTheRestIsLaidOutLater)
{
    QString words;
    while (words.size() < (2 << 20))
        words += QStringLiteral("{\"userid\":\"manager%1\",\"name\":\"张伟\"}, ").arg(words.size());
    view.AppendEntry(QStringLiteral("获取部门用户：\r\n"), words);
    view.AppendEntry(QStringLiteral("获取会话：\r\n"), QStringLiteral("{}"));
    const qsizetype caret = words.size() / 2;
    view.SetSelection(caret, caret);
    const qsizetype first = LineStart(view.FirstVisibleLine());
    for (int width : {500, 200, 360}) {
        SCOPED_TRACE(width);
        view.resize(width, 210);
        EXPECT_TRUE(view.IsLayingOut());
        auto topHoldsFirst = [&] {
            const int top = view.FirstVisibleLine();
            return LineStart(top) <= first && first < LineStart(top + 1);
        };
        EXPECT_TRUE(topHoldsFirst());
        EXPECT_EQ(view.CursorPosition(), caret);
        for (int turn = 0; turn < 100000 && view.IsLayingOut(); ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(view.IsLayingOut());
        EXPECT_TRUE(topHoldsFirst());
        QScrollBar* bar = view.verticalScrollBar();
        EXPECT_EQ(bar->value(), view.FirstVisibleLine());
        EXPECT_EQ(bar->maximum(), view.VisualLineCount() - view.VisibleLineCount());
    }
}

// A screen reader's paragraph is the text up to and with its line break, a CR LF being one break, and on a line of
// megabytes a piece of it around the offset, the pieces following one another.
TEST_F(LogViewTest, AScreenReaderReadsParagraphsAroundLineBreaksAndInPiecesOfAHugeLine)
{
    view.AppendEntry(QStringLiteral("h：\r\n"), QStringLiteral("one\r\ntwo\rthree\n\r\nfour"));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    const QStringList paragraphs = {QStringLiteral("h：\r\n"), QStringLiteral("one\r\n"), QStringLiteral("two\r"),
                                    QStringLiteral("three\n"), QStringLiteral("\r\n"),    QStringLiteral("four\r\n")};
    int offset = 0;
    for (int i = 0; i < paragraphs.size(); ++i) {
        for (int at = offset; at < offset + paragraphs[i].size(); ++at) {
            SCOPED_TRACE(at);
            int start = -1, end = -1;
            EXPECT_EQ(text->textAtOffset(at, QAccessible::ParagraphBoundary, &start, &end), paragraphs[i]);
            EXPECT_EQ(start, offset);
            EXPECT_EQ(text->textBeforeOffset(at, QAccessible::ParagraphBoundary, &start, &end),
                      i > 0 ? paragraphs[i - 1] : QString());
            EXPECT_EQ(text->textAfterOffset(at, QAccessible::ParagraphBoundary, &start, &end),
                      i + 1 < paragraphs.size() ? paragraphs[i + 1] : QString());
            EXPECT_EQ(text->textAtOffset(at, QAccessible::LineBoundary, &start, &end), paragraphs[i]);
        }
        offset += static_cast<int>(paragraphs[i].size());
    }

    QString huge(64 << 20, u'q');
    for (qsizetype at = 0; at < huge.size(); at += 1000)
        huge[at] = u' ';
    view.AppendEntry(QStringLiteral("h：\r\n"), huge);
    const int from = static_cast<int>(view.Text().size() - huge.size() - 2);
    const int mid = from + static_cast<int>(huge.size() / 2);
    int start = -1, end = -1;
    const QString here = text->textAtOffset(mid, QAccessible::ParagraphBoundary, &start, &end);
    EXPECT_LE(here.size(), 8192);
    EXPECT_TRUE(start <= mid && mid < end);
    EXPECT_EQ(here, view.Text().mid(start, end - start));
    int beforeStart = -1, beforeEnd = -1, afterStart = -1, afterEnd = -1;
    const QString before = text->textBeforeOffset(mid, QAccessible::ParagraphBoundary, &beforeStart, &beforeEnd);
    const QString after = text->textAfterOffset(mid, QAccessible::ParagraphBoundary, &afterStart, &afterEnd);
    EXPECT_EQ(beforeEnd, start);
    EXPECT_EQ(afterStart, end);
    EXPECT_LE(before.size(), 8192);
    EXPECT_LE(after.size(), 8192);
    EXPECT_EQ(before + here + after, view.Text().mid(beforeStart, afterEnd - beforeStart));
    for (auto type : {QAccessible::LineBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary})
        EXPECT_LE(text->textAtOffset(mid, type, &start, &end).size(), 8192) << type;
}

// Ctrl+plus and Ctrl+minus make the face larger and smaller, Ctrl+0 brings back the face the pane was given.
TEST_F(LogViewTest, ZoomsItsFaceAndBack)
{
    view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"errcode\":0}"));
    view.setFocus();
    const qreal size = view.Layout().Font().pointSizeF();
    const int height = view.Layout().LineHeight();
    QTest::keyClick(&view, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(view.Layout().Font().pointSizeF(), size + 2);
    EXPECT_GT(view.Layout().LineHeight(), height);
    QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(view.Layout().Font().pointSizeF(), size + 1);
    QTest::keyClick(&view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(view.Layout().Font().pointSizeF(), size);
    EXPECT_EQ(view.Layout().LineHeight(), height);
    EXPECT_EQ(view.font().pointSizeF(), size);
}

// Zoom stops both ways: however often Ctrl+minus is pressed the face stays readable, at most a point below the
// pane's own, and Ctrl+plus stops growing it; at either end the next key the other way acts at once, and Ctrl+0
// brings back the pane's face.
TEST_F(LogViewTest, ZoomStopsAtAFloorAndACeiling)
{
    view.AppendEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral("{\"errcode\":0}"));
    view.setFocus();
    const qreal size = view.Layout().Font().pointSizeF();
    const auto press = [&](Qt::Key key, int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&view, key, Qt::ControlModifier);
        return view.Layout().Font().pointSizeF();
    };

    const qreal floor = press(Qt::Key_Minus, 40);
    EXPECT_GE(floor, size - 1);
    EXPECT_LT(floor, size);
    EXPECT_EQ(press(Qt::Key_Minus, 1), floor);
    EXPECT_EQ(press(Qt::Key_Plus, 1), floor + 1);

    const qreal ceiling = press(Qt::Key_Plus, 60);
    EXPECT_GT(ceiling, size);
    EXPECT_LE(ceiling, 3 * size);
    EXPECT_EQ(press(Qt::Key_Equal, 1), ceiling);
    EXPECT_EQ(press(Qt::Key_Minus, 1), ceiling - 1);

    EXPECT_EQ(press(Qt::Key_0, 1), size);
    EXPECT_EQ(view.font().pointSizeF(), size);
}

// What the mouse selects becomes the primary selection, where the platform has one.
TEST_F(LogViewTest, ASelectionByMouseBecomesThePrimarySelection)
{
    if (!QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "no primary selection on this platform";
    view.AppendEntry(QStringLiteral("a：\r\n"), QStringLiteral("first second"));
    const qsizetype from = view.Text().indexOf(QLatin1String("second"));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.CharacterRect(from).topLeft().toPoint() + QPoint(0, 2));
    QTest::mouseMove(view.viewport(), view.CharacterRect(from + 6).topLeft().toPoint() + QPoint(0, 2));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {},
                        view.CharacterRect(from + 6).topLeft().toPoint() + QPoint(0, 2));
    QSignalSpy changed(QApplication::clipboard(), &QClipboard::selectionChanged);
    ASSERT_TRUE(changed.wait(5000) || !changed.isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("second"));
}

}  // namespace
