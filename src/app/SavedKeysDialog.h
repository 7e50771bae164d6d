// The organisations' keys saved in the desktop's keyring: the button beside the AppSecret box and its dialog.
#pragma once

#include "operations/KeyStore.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class UserDialogs;

// The list of saved names with their AppKeys, and the three things to do with it: use a pair (it fills both boxes,
// as typing would), remember the pair in the boxes under a name, forget one. Everything goes through `store`
// without waiting for it: the window stays usable while the keyring answers or asks to be unlocked. A keyring that
// fails shows the failure box and changes nothing. The AppSecret is never shown here, only put into its box.
class SavedKeysDialog final : public QDialog {
    Q_OBJECT

public:
    SavedKeysDialog(std::unique_ptr<KeyStore> store, UserDialogs& dialogs, QLineEdit& appKey, QLineEdit& appSecret,
                    QWidget* window);
    ~SavedKeysDialog() override;

    // Reads the list, then shows the dialog with it; does nothing while a previous opening still waits.
    void OpenList();
    // The button at the right of the top panel that opens the dialog; Ctrl+Shift+K anywhere in the window does too.
    QPushButton* OpenButton() const { return openButton_; }

private:
    enum class Step { Read, Save, Forget, Use };
    void Busy(bool busy);
    void ShowList(const std::vector<SavedKeys>& saved, const QString& select);
    // Reads the list again and shows it with `select` chosen, then `done` below it.
    void Refresh(const QString& select, const QString& done);
    void Fail(Step step, const KeyringFailure& failure);
    QString SelectedName() const;
    void Use();
    void Remember();
    void Forget();
    void UpdateButtons();

    std::unique_ptr<KeyStore> store_;
    UserDialogs& dialogs_;
    QLineEdit& appKey_;
    QLineEdit& appSecret_;
    QPushButton* openButton_;
    QListWidget* list_;
    QPushButton* use_;
    QPushButton* forget_;
    QLineEdit* name_;
    QPushButton* remember_;
    QLabel* status_;
    bool busy_ = false;
    bool opening_ = false;
};
