// The interface through which the window, the runner and the window's own dialogs show boxes and the file dialogs.
#pragma once

#include "operations/OperationRunner.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The program's modal boxes and its file dialogs, over the main window, which names itself once it exists; a window
// of the program's own over it can show a box over itself. Production shows real ones; tests answer them.
class UserDialogs : public RunnerDialogs {
public:
    // The window the boxes and dialogs show over: set once, by the main window; none once it is gone.
    void ShowOver(QWidget* window) { window_ = window; }

    // The plain box over the window: the application title as caption, the text, one OK button, no icon.
    void ShowMessage(const QString& text) final { ShowMessageOver(window_, text); }
    // The top-level failure box over the window: as the plain box, with an error icon. `text` is shown as given.
    void ShowFailure(const QString& text) final { ShowFailureOver(window_, text); }
    // The same boxes over `parent`.
    virtual void ShowMessageOver(QWidget* parent, const QString& text) = 0;
    virtual void ShowFailureOver(QWidget* parent, const QString& text) = 0;
    // OpenDialog1: the full path of the one existing file chosen, or empty when the user cancelled.
    virtual QString ChooseFile() = 0;
    // The save dialog of the log, of the same kind, proposing `proposedPath`: the path to write, or empty when the
    // user cancelled.
    virtual QString ChooseSaveFile(const QString& proposedPath) = 0;

protected:
    QWidget* Window() const { return window_; }

private:
    QPointer<QWidget> window_;
};
