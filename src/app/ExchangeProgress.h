#pragma once

#include "api/Endpoint.h"

#include <QObject>
#include <atomic>
#include <cstdint>

class QProgressDialog;
class QWidget;

// Runs each exchange on a thread of its own while the window keeps repainting under a busy cursor and takes no
// input, so operations still never overlap. An exchange that lasts (an upload half a second, any other a second)
// shows a modal progress dialog whose Cancel stops it.
class ExchangeProgress final : public QObject, public ExchangeMonitor {
public:
    explicit ExchangeProgress(QWidget* window);
    ~ExchangeProgress() override;

    void Run(const std::function<void()>& exchange) override;
    bool Progress(std::int64_t sent, std::int64_t total) override;

    bool Busy() const { return busy_; }
    // Stops the running exchange because the program is ending; Run then throws ExchangeAbandoned.
    void Abandon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Update(std::int64_t elapsedMs);

    QWidget* window_;
    QProgressDialog* dialog_ = nullptr;
    bool busy_ = false;
    bool abandoned_ = false;
    std::atomic<bool> stop_ = false;
    std::atomic<std::int64_t> sent_ = 0;
    std::atomic<std::int64_t> total_ = 0;
};
