// The request window: its text and closing.
#include "app/RequestWindow.h"

#include "api/RequestRecord.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

RequestWindow::RequestWindow(const QString& title, const RequestRecord& request, QWidget* parent)
    : QWidget(parent, Qt::Window), text_(new QPlainTextEdit(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("requestWindow"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);

    text_->setObjectName(QStringLiteral("requestText"));
    text_->setAccessibleName(tr("Request as sent"));
    text_->setReadOnly(true);
    // Selectable and copyable from the keyboard too: a caret to move, Shift to select.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setPlainText(request.Description());
    resize(720, 480);
}

// As a dialog does: Esc, which the read-only text passes on, closes the window.
void RequestWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
