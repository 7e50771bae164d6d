// The fixture of the window tests: the real window against the local TLS peer, with recorded dialogs.
#pragma once

#include "app/TForm1.h"
#include "TestDialogs.h"
#include "app/LogView.h"
#include "support/PeerEndpoint.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// The progress dialog of a running exchange, while it shows.
inline QProgressDialog* ShownProgress()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Each action of `menu` but the separators, as "text|shortcut|1" (enabled) or "…|0".
inline QStringList MenuRows(const QMenu* menu)
{
    QStringList rows;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            rows << action->text() + u'|' + action->shortcut().toString() + u'|' + (action->isEnabled() ? u'1' : u'0');
    return rows;
}

// The real window against the local TLS peer.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>(WithExchangeClock(PeerEndpoint(peer)), dialogs);
        form->show();
    }

    // The endpoint with an exchange clock that stands still until the test moves it on: no progress dialog shows
    // by itself, however slow the machine.
    Endpoint WithExchangeClock(Endpoint endpoint)
    {
        endpoint.exchangeClock = [this] {
            ++exchangeClockReads;
            return exchangeNow;
        };
        return endpoint;
    }

    // Moves the exchange clock on and returns once the running exchange has read it; false when none did in 8 s.
    bool MoveExchangeClock(std::chrono::milliseconds by)
    {
        exchangeNow += by;
        const int reads = exchangeClockReads;
        return QTest::qWaitFor([&] { return exchangeClockReads > reads; }, 8000);
    }

    // Calls `then` once `at` has received `requests` requests, looking every 20 ms for up to 8 s. The timer lives as
    // long as the returned object.
    static std::unique_ptr<QTimer> OnceRequested(const TlsPeer& at, size_t requests, std::function<void()> then)
    {
        auto timer = std::make_unique<QTimer>();
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        QObject::connect(timer.get(), &QTimer::timeout,
                         [&at, requests, timer = timer.get(), started, then = std::move(then)] {
                             if (at.RequestCount() >= requests) {
                                 timer->stop();
                                 then();
                             } else if (started->elapsed() > 8000) {
                                 timer->stop();
                             }
                         });
        timer->start(20);
        return timer;
    }

    // Once `at` has received `requests` requests, moves the exchange clock on a second and calls `then` with the
    // progress dialog once it shows.
    std::unique_ptr<QTimer> WhenProgressShows(const TlsPeer& at, size_t requests,
                                              std::function<void(QProgressDialog*)> then)
    {
        return OnceRequested(at, requests, [this, then = std::move(then)] {
            exchangeNow += std::chrono::seconds(1);
            if (QTest::qWaitFor([] { return ShownProgress() != nullptr; }, 8000))
                then(ShownProgress());
        });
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
    std::chrono::steady_clock::time_point exchangeNow{};
    int exchangeClockReads = 0;
    std::unique_ptr<TForm1> form;
};
