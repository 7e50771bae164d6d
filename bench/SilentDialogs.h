// Boxes and file dialogs that the benchmarks' windows show to no one: every box is passed over, every dialog
// cancelled.
#pragma once

#include "app/UserDialogs.h"

class SilentDialogs final : public UserDialogs {
public:
    void ShowMessageOver(QWidget*, const QString&) override {}
    void ShowFailureOver(QWidget*, const QString&) override {}
    QString ChooseFile() override { return {}; }
    QString ChooseSaveFile(const QString&) override { return {}; }
};
