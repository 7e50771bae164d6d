// Finding text in the log pane.
#pragma once

#include <QFrame>

class LogView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The small bar at the top right of the log pane that finds text in it: Enter (or F3, from the log's shortcuts) for
// the next hit, with Shift for the previous one, Esc to close.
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
    void Finished(bool found);
    void Counted(qsizetype ordinal, qsizetype total);

    LogView* view_;
    QLineEdit* field_;
    QCheckBox* matchCase_;
    QLabel* status_;
};
