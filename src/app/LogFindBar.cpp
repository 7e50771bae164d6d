// The log pane's find bar: its controls, the search it asks the pane for, and the outcome it shows.
#include "app/LogFindBar.h"

#include "app/Announcement.h"
#include "app/LogView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

// Drives text searches in the pane and shows how they turn out. Typing, the case box, the buttons
// and Enter each start a search through the view, which answers later by signal: Finished says
// whether there is a hit, and after a hit Counted gives its place among all hits. The status label
// doubles as the bar's record of progress, since Close reads its text to tell a search under way
// from a finished one.
LogFindBar::LogFindBar(LogView* view)
    : QFrame(view),
      view_(view),
      field_(new QLineEdit(this)),
      matchCase_(new QCheckBox(tr("Match case"), this)),
      status_(new QLabel(this))
{
    setObjectName(QStringLiteral("logFindBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(2);

    auto* label = new QLabel(tr("Find:"), this);
    label->setBuddy(field_);
    field_->setObjectName(QStringLiteral("logFindField"));
    field_->setMinimumWidth(140);
    matchCase_->setObjectName(QStringLiteral("logFindMatchCase"));

    auto iconButton = [this](const QString& name, const QString& text, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(text);
        button->setIcon(style()->standardIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        return button;
    };
    QToolButton* previous = iconButton(QStringLiteral("logFindPrevious"), tr("Previous"), QStyle::SP_ArrowUp);
    QToolButton* next = iconButton(QStringLiteral("logFindNext"), tr("Next"), QStyle::SP_ArrowDown);
    QToolButton* close = iconButton(QStringLiteral("logFindClose"), tr("Close"), QStyle::SP_TitleBarCloseButton);
    status_->setObjectName(QStringLiteral("logFindStatus"));
    // Room for any of its words, so that the bar keeps its size while it searches and counts.
    const QFontMetrics metrics = status_->fontMetrics();
    status_->setMinimumWidth(std::max(
        {metrics.horizontalAdvance(tr("Not found")), metrics.horizontalAdvance(tr("Searching…")),
         metrics.horizontalAdvance(tr("Counting…")), metrics.horizontalAdvance(tr("%1 of %2").arg(88888).arg(88888))}));

    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addWidget(matchCase_);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(status_);
    layout->addWidget(close);

    // textEdited fires for the user's edits only, so setting the field's text from code would not
    // start a search.
    connect(field_, &QLineEdit::textEdited, this, &LogFindBar::FindAsTyped);
    connect(matchCase_, &QCheckBox::toggled, this, &LogFindBar::FindAsTyped);
    connect(previous, &QToolButton::clicked, this, &LogFindBar::FindPrevious);
    connect(next, &QToolButton::clicked, this, &LogFindBar::FindNext);
    connect(close, &QToolButton::clicked, this, &LogFindBar::Close);
    connect(view_, &LogView::FindFinished, this, &LogFindBar::Finished);
    connect(view_, &LogView::FindCounted, this, &LogFindBar::Counted);
    // Hidden explicitly, or a bar made before the pane is shown would appear along with it.
    hide();
}

// Also called while the bar is already open: the focus returns to the field, and with its text
// selected, typing replaces the old search.
void LogFindBar::Open()
{
    show();
    raise();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void LogFindBar::FindNext() { Find(true); }
void LogFindBar::FindPrevious() { Find(false); }
QString LogFindBar::Status() const { return status_->text(); }

void LogFindBar::SetStatus(const QString& status)
{
    if (status == status_->text())
        return;
    status_->setText(status);
}

// With nothing to look for, the bar opens to ask for it. Otherwise the search runs even while the
// bar is hidden, as when F3 is pressed after closing it.
void LogFindBar::Find(bool forward)
{
    if (field_->text().isEmpty()) {
        Open();
        return;
    }
    SetStatus(tr("Searching…"));
    view_->Find(field_->text(), forward, matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void LogFindBar::FindAsTyped()
{
    // A search still running for what was there before ends here; the new one starts at once, a slice per turn of
    // the event loop as every search does, so that typing never waits for it.
    if (field_->text().isEmpty()) {
        // Passing true also removes the highlighting of the other hits, which no longer match
        // anything in the field.
        view_->CancelFind(true);
        SetStatus({});
        return;
    }
    SetStatus(tr("Searching…"));
    // The last argument, false, starts from the selection's start instead of its end. If "er" was
    // found at 10 to 12, typing another "r" searches from 10, so the same place can match "err";
    // from 12 it would be skipped.
    view_->Find(field_->text(), true, matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive, false);
}

// Only a miss is announced here, because it is final; after a hit, Counted makes the announcement
// once the total is known.
void LogFindBar::Finished(bool found)
{
    SetStatus(found ? tr("Counting…") : tr("Not found"));
    if (!found)
        Announce(this, status_->text());
}

void LogFindBar::Counted(qsizetype ordinal, qsizetype total)
{
    // Both numbers go into a single arg call, so a translation may put them in either order; they
    // are written with the locale's digit grouping.
    SetStatus(tr("%1 of %2").arg(QLocale().toString(ordinal), QLocale().toString(total)));
    Announce(this, status_->text());
}

void LogFindBar::Close()
{
    view_->CancelFind(true);
    // The cancelled search will not report back, so a progress word would stay for the next
    // opening. A finished result such as "2 of 7" is kept. The strings must match those set in
    // Find, FindAsTyped and Finished.
    if (status_->text() == tr("Searching…") || status_->text() == tr("Counting…"))
        SetStatus({});
    hide();
    view_->setFocus(Qt::OtherFocusReason);
}

// Receives the keys that the focused control inside the bar leaves unhandled. Enter and Esc stop
// here; the rest go to the base class, which lets them travel on to the pane.
void LogFindBar::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Find(!shift);
        return;
    case Qt::Key_Escape:
        Close();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
