// Finding text in the log pane.
#pragma once

#include <QFrame>

class LogView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The bar above the log pane's text that finds text in it: the search follows typing, Enter (or F3, from the log's
// shortcuts) goes to the next hit, with Shift to the previous one, Esc closes the bar.
class LogFindBar : public QFrame {
    Q_OBJECT

public:
    explicit LogFindBar(LogView* view);

    // Shows the bar with the field focused and its text selected.
    void Open();
    // Hides the bar (Esc, its close button, the pane's Esc) and stops the search it started with it; the focus goes
    // back to the pane.
    void Close();
    void FindNext();
    void FindPrevious();
    QString Status() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Find(bool forward);
    // The search again from the selection's start, for the field's text or case as they now are.
    void FindAsTyped();
    // The one place the bar's answer is set.
    void SetStatus(const QString& status);
    void Finished(bool found);
    void Counted(qsizetype ordinal, qsizetype total);

    LogView* view_;
    QLineEdit* field_;
    QCheckBox* matchCase_;
    QLabel* status_;
};
