// The window's boxes and file dialog as the running program shows them.
#pragma once

#include "app/UserDialogs.h"

#include <QString>

// The running program's boxes and file dialog.
class QtUserDialogs final : public UserDialogs {
public:
    QtUserDialogs();
    QtUserDialogs(const QtUserDialogs&) = delete;
    QtUserDialogs& operator=(const QtUserDialogs&) = delete;

    void ShowMessageOver(QWidget* parent, const QString& text) override;
    void ShowFailureOver(QWidget* parent, const QString& text) override;
    QString ChooseFile() override;
    QString ChooseSaveFile(const QString& proposedPath) override;

private:
    QString lastFile_;
};
