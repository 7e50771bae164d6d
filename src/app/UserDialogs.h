// The interface through which the window shows boxes and the file dialog.
#pragma once

#include <QString>

class QWidget;

// The window's modal boxes and its file dialog. Production shows real ones; tests answer them.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // The plain box: the application title as caption, the text, one OK button, no icon.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // The top-level failure box: as the plain box, with an error icon. `text` is shown as given.
    virtual void ShowFailure(QWidget* parent, const QString& text) = 0;
    // OpenDialog1: the full path of the one existing file chosen, or empty when the user cancelled.
    virtual QString ChooseFile(QWidget* parent) = 0;
    // The save dialog of the log, of the same kind, proposing `proposedPath`: the path to write, or empty when the
    // user cancelled.
    virtual QString ChooseSaveFile(QWidget* parent, const QString& proposedPath) = 0;
};
