// The fixture of the window tests: the real window against the local TLS peer, with recorded dialogs.
#pragma once

#include "app/TForm1.h"
#include "TestDialogs.h"
#include "app/LogView.h"
#include "support/PeerEndpoint.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The real window against the local TLS peer.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>(PeerEndpoint(peer), dialogs);
        form->show();
    }

    template <typename T = QWidget>
    T* Control(const char* name) const
    {
        T* control = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    void Type(const char* edit, const QString& text) const { Control<QLineEdit>(edit)->setText(text); }
    QString Text(const char* edit) const { return Control<QLineEdit>(edit)->text(); }
    void Pick(const char* combo, int index) const { Control<QComboBox>(combo)->setCurrentIndex(index); }
    // The log's text with each line break (CR LF, LF or a lone CR) written as one LF.
    QString Log() const
    {
        QString text = Control<LogView>("mmLogs")->Text();
        return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    }

    // Brings the button's pages to the front, as a user would, and clicks it.
    void Press(const char* button) const
    {
        ShowPageOf(button);
        QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
    }

    // Brings the control's pages to the front.
    void ShowPageOf(const char* control) const
    {
        for (QWidget* w = Control(control); w && w != form.get(); w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(w);
    }

    // Keys typed in, the token request answered with `token`, every later request with `reply`.
    void WithToken(const std::string& reply = R"({"errcode":0})", const std::string& token = "T0K")
    {
        Type("edit_AppKey", QStringLiteral("key"));
        Type("edit_AppSecret", QStringLiteral("secret"));
        peer.Script({Answer(Ok(R"({"errcode":0,"access_token":")" + token + "\"}")), Answer(Ok(reply))});
    }

    // A token held as if obtained with the keys the boxes show now, with no end.
    void GiveToken(const QString& token) const
    {
        form->TokenHolder.Hold(token, {Text("edit_AppKey"), Text("edit_AppSecret")}, {}, std::nullopt);
    }

    // The requests after the token request.
    std::vector<RecordedRequest> OperationRequests() const
    {
        auto requests = peer.Requests();
        if (!requests.empty() && requests.front().target.starts_with("/gettoken"))
            requests.erase(requests.begin());
        return requests;
    }

    TlsPeer peer;
    RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;
};
