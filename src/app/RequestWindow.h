// The window that shows what was sent for one log entry.
#pragma once

#include <QWidget>

class QPlainTextEdit;
struct RequestRecord;

// A read-only window beside the main one with a logged request as it was sent (RequestRecord::Description), its
// text selectable and copyable. Esc closes it; it is freed when closed.
class RequestWindow : public QWidget {
    Q_OBJECT

public:
    RequestWindow(const QString& title, const RequestRecord& request, QWidget* parent);

    QPlainTextEdit* TextView() const { return text_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPlainTextEdit* text_;
};
