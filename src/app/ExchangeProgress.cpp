// Running an exchange beside the live window: worker thread, busy cursor, input filter, progress dialog.
#include "app/ExchangeProgress.h"

#include "api/ExchangeError.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <thread>
#include <utility>

namespace {

// How wide the dialog must be for a window manager to show its whole title: the title and the application's name,
// which Qt adds after it (" — Corvina"), in a bold title face as many window managers draw it, beside the frame's icon
// and its three buttons with their spacing.
int WidthForTitle(const QString& title)
{
    QFont face = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    face.setBold(true);
    const QFontMetrics metrics(face);
    const QString shown = title + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    return metrics.horizontalAdvance(shown) + 6 * metrics.height();
}

}  // namespace

ExchangeProgress::ExchangeProgress(QWidget* window, Clock clock) : window_(window), clock_(std::move(clock)) {}

ExchangeProgress::~ExchangeProgress() = default;

void ExchangeProgress::Run(const std::function<void()>& exchange)
{
    stop_ = abandoned_;  // once the program is ending, no exchange goes on
    stopped_ = false;
    stoppedAfterSending_ = false;
    sent_ = 0;
    total_ = 0;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
    // On every way out, a worker thread that could not start included, the window is given back as it was.
    const auto restore = qScopeGuard([this] {
        caption_.clear();
        if (dialog_)
            dialog_->hide();
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    });

    QEventLoop loop;
    const auto started = clock_();
    QTimer tick;
    connect(&tick, &QTimer::timeout, this,
            [&] { Update(std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - started).count()); });
    tick.start(100);
    std::thread worker([&] {
        exchange();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();

    if (abandoned_)
        throw ExchangeError::Abandoned();
    // A Cancel that came after the exchange had ended leaves its outcome standing: its reply was real.
    if (stopped_)
        throw ExchangeError::Cancelled(stoppedAfterSending_);
}

bool ExchangeProgress::Progress(std::int64_t sent, std::int64_t total, bool requestSent)
{
    sent_ = sent;
    total_ = total;
    if (stop_) {
        stopped_ = true;
        stoppedAfterSending_ = requestSent;
    }
    return !stop_;
}

void ExchangeProgress::Abandon()
{
    abandoned_ = true;
    stop_ = true;
}

void ExchangeProgress::Update(std::int64_t elapsedMs)
{
    const std::int64_t total = total_, sent = sent_;
    const bool upload = total > 0;
    const QString caption = caption_.isEmpty() ? tr("Obtaining the access token") : caption_;
    if (!dialog_ || !dialog_->isVisible()) {
        if (elapsedMs < (upload ? 500 : 1000) || stop_)
            return;
        if (!dialog_) {
            dialog_ = new QProgressDialog(window_);
            dialog_->setObjectName(QStringLiteral("ExchangeProgressDialog"));
            dialog_->setWindowModality(Qt::NonModal);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->setMinimumDuration(0);
            connect(dialog_, &QProgressDialog::canceled, this, [this] { stop_ = true; });
        }
        dialog_->reset();
        // Wide enough for its title before it is placed, so that it is centred at the width it shows.
        dialog_->setWindowTitle(caption);
        dialog_->setMinimumWidth(WidthForTitle(caption));
        dialog_->show();
    }
    if (dialog_->wasCanceled())
        stop_ = true;
    dialog_->setWindowTitle(caption);
    const QLocale locale;
    const QString seconds = tr("%1 s").arg(locale.toString(elapsedMs / 1000));
    if (upload) {
        // The bar counts thousandths of the body, so that a file of any size fits the int it holds.
        constexpr int kSteps = 1000;
        dialog_->setRange(0, kSteps);
        dialog_->setValue(int(double(std::min(sent, total)) / double(total) * kSteps));
        dialog_->setLabelText(
            tr("%1\nSending the file: %2 of %3 bytes, %4")
                .arg(caption, locale.toString(qint64(sent)), locale.toString(qint64(total)), seconds));
    } else {
        dialog_->setRange(0, 0);
        dialog_->setLabelText(tr("%1\nWaiting for the server… %2").arg(caption, seconds));
    }
}

bool ExchangeProgress::eventFilter(QObject* watched, QEvent* event)
{
    // While an exchange runs the window takes no input; only the progress dialog does.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;  // the platform window passes it on to a widget, which is judged here
        return !(dialog_ && (widget == dialog_ || dialog_->isAncestorOf(widget)));
    }
    default:
        return false;
    }
}
