#pragma once

#include "api/AccessToken.h"
#include "api/Endpoint.h"
#include "api/JsonText.h"
#include "app/UserDialogs.h"
#include "ui_TForm1.h"

#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

class ExchangeProgress;
class QCloseEvent;
class QComboBox;
class QLineEdit;

// The main window. Every control is a field under its own name (from the form); the operations are methods,
// defined beside their group in src/operations.
class TForm1 : public QWidget, private Ui_TForm1 {
    Q_OBJECT

public:
    TForm1(Endpoint endpoint, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // Cached until it nears the end of the lifetime its reply announced (for the run when it announced none);
    // dropped when the AppKey or AppSecret text changes, and when the server refuses it.
    QString AccessToken;

    void FormCreate();

    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();

    TokenReply GetAccessToken();
    bool EnsureAccessToken();
    void AppendLogEntry(const QString& header, const QString& body);

protected:
    // Closing during an exchange stops it; the window closes once it has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    enum class ChatPage { Create, Update };

    // Runs one operation; a failure that escapes it is shown in the failure box.
    void RunOperation(const std::function<void()>& operation);

    void ListDepartments();
    void ListDepartmentUsers();
    void CreateChat();
    void UpdateChat();
    void GetChat();
    void SendTextMessage();
    void SendImageMessage();
    void UploadMedia(QLineEdit* target, const QString& header);
    void ListClockInRecords();
    void ListClockInResults();

    void AddChatSettings(JsonDocument& doc, ChatPage page);

    // ApiBaseUrl of this window's endpoint followed by the path template with its values percent-encoded.
    QString ApiUrl(std::string_view pathTemplate, std::initializer_list<QString> values) const;

    Endpoint endpoint_;
    TokenLifetime accessTokenLifetime_;  // of AccessToken; both are written by EnsureAccessToken only
    UserDialogs& dialogs_;
    std::shared_ptr<ExchangeProgress> progress_;
};

extern TForm1* Form1;
