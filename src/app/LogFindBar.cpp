// The log pane's find bar: its controls and the search, a slice at a time.
#include "app/LogFindBar.h"

#include "app/LogView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

LogFindBar::LogFindBar(LogView* view)
    : QFrame(view),
      view_(view),
      field_(new QLineEdit(this)),
      matchCase_(new QToolButton(this)),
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
    matchCase_->setText(tr("Match case"));
    matchCase_->setCheckable(true);
    matchCase_->setAutoRaise(true);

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
    // Room for either word, so that the bar keeps its size while it searches.
    status_->setMinimumWidth(std::max(status_->fontMetrics().horizontalAdvance(tr("Not found")),
                                      status_->fontMetrics().horizontalAdvance(tr("Searching…"))));

    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addWidget(matchCase_);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(status_);
    layout->addWidget(close);

    connect(field_, &QLineEdit::textEdited, this, [this] { status_->clear(); });
    connect(matchCase_, &QToolButton::toggled, this, [this] { status_->clear(); });
    connect(previous, &QToolButton::clicked, this, &LogFindBar::FindPrevious);
    connect(next, &QToolButton::clicked, this, &LogFindBar::FindNext);
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        view_->setFocus(Qt::OtherFocusReason);
    });
    connect(view_, &LogView::FindFinished, this, &LogFindBar::Finished);
    hide();
}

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

void LogFindBar::Find(bool forward)
{
    if (field_->text().isEmpty()) {
        Open();
        return;
    }
    status_->setText(tr("Searching…"));
    view_->Find(field_->text(), forward, matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void LogFindBar::Finished(bool found) { status_->setText(found ? QString() : tr("Not found")); }

void LogFindBar::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Find(!shift);
        return;
    case Qt::Key_Escape:
        hide();
        view_->setFocus(Qt::OtherFocusReason);
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
