// The window that shows one whole exchange: what was sent, what came back, and where the time went.
#pragma once

#include "api/ExchangeRecord.h"

#include <QWidget>

#include <memory>

class QPlainTextEdit;
class QTabWidget;

// The phases of an exchange as the timing bar draws them, from libcurl's figures, in microseconds; each is 0 where
// the exchange did not go through it (a reused connection has no DNS, connect or TLS).
struct TimingPhases {
    std::int64_t dns = 0;
    std::int64_t connect = 0;
    std::int64_t tls = 0;
    std::int64_t queue = 0;  // from the connection being ready to the request going out
    std::int64_t waiting = 0;
    std::int64_t download = 0;

    static TimingPhases Of(const ExchangeTimings& timings);
    std::int64_t Total() const { return dns + connect + tls + queue + waiting + download; }
};

// The phases side by side on one bar, each in a colour of its own, as long as its share of the whole; what it shows
// is its accessible description too.
class TimingBar : public QWidget {
    Q_OBJECT

public:
    TimingBar(const TimingPhases& phases, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimingPhases phases_;
};

// A read-only window beside the main one with the exchange's Request (each hop's request head exactly as sent, the
// token as ***, then the body or the upload's part), Reply (each header block exactly as received, then the body
// that ended it; `replyBody` is a logged entry's, which the log holds) and Timing (the bar and libcurl's figures,
// TLS, the server's address, the sizes). Its texts are selectable and copyable; Esc closes it; it is freed when
// closed.
class ExchangeWindow : public QWidget {
    Q_OBJECT

public:
    ExchangeWindow(const QString& title, std::shared_ptr<const ExchangeRecord> record, const QString& replyBody,
                   QWidget* parent);

    const ExchangeRecord& Record() const { return *record_; }
    QTabWidget* Sections() const { return sections_; }
    QPlainTextEdit* RequestText() const { return request_; }
    QPlainTextEdit* ReplyText() const { return reply_; }
    QPlainTextEdit* TimingText() const { return timing_; }

    // The texts the three sections show.
    static QString RequestSection(const ExchangeRecord& record);
    static QString ReplySection(const ExchangeRecord& record, const QString& replyBody);
    static QString TimingSection(const ExchangeRecord& record);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::shared_ptr<const ExchangeRecord> record_;
    QTabWidget* sections_;
    QPlainTextEdit* request_;
    QPlainTextEdit* reply_;
    QPlainTextEdit* timing_;
};
