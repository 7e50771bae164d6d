// Running an exchange while the window stays live.
#pragma once

#include "api/Endpoint.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

class QProgressDialog;
class QWidget;

// Runs each exchange on a thread of its own while the window keeps repainting under a busy cursor and takes no
// input. An exchange that lasts (an upload half a second, any other a second, by `clock`) shows a progress dialog whose
// Cancel stops it. The dialog is not modal: a modal one would keep the window's close from reaching it.
class ExchangeProgress final : public QObject, public ExchangeMonitor {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `clock` times each exchange; it is read on the window's thread, on a tick of a tenth of a second.
    ExchangeProgress(QWidget* window, Clock clock);
    ~ExchangeProgress() override;

    // Names the next exchange in its dialog: the operation's caption. An exchange run without one is the token
    // request, which comes before the operation has built its request.
    void SetCaption(const QString& caption) { caption_ = caption; }

    void Run(const std::function<void()>& exchange) override;
    bool Progress(std::int64_t sent, std::int64_t total, bool requestSent) override;

    // Stops the running exchange because the program is ending; Run then throws ExchangeError::Abandoned(), whatever
    // the exchange's own outcome.
    void Abandon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Update(std::int64_t elapsedMs);

    QWidget* window_;
    Clock clock_;
    QString caption_;
    QProgressDialog* dialog_ = nullptr;
    bool abandoned_ = false;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> stopped_ = false;              // the exchange was told to stop, so it did not end on its own
    std::atomic<bool> stoppedAfterSending_ = false;  // ... once its request had gone out in full
    std::atomic<std::int64_t> sent_ = 0;
    std::atomic<std::int64_t> total_ = 0;
};
