// The exchange window: its three sections, the timing bar, and closing.
#include "app/ExchangeWindow.h"

#include "app/ExchangeListModel.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Bytes as text with each CR LF as one line break, as the log's windows show them.
QString Lines(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// One decimal in the system locale's notation: 12340 microseconds read "12.3 ms" where the decimal
// mark is a point.
QString Ms(std::int64_t microseconds)
{
    return ExchangeWindow::tr("%1 ms").arg(QLocale::system().toString(double(microseconds) / 1000.0, 'f', 1));
}

struct Phase {
    const char* name;
    // A pointer to the member of TimingPhases that holds this phase's length. It lets one table
    // drive the bar, its description and the timing text, so the three agree on names and order. A
    // phase added here also needs its member, a step in Of and a term in Total, or the segments no
    // longer share out the whole bar.
    std::int64_t TimingPhases::*length;
    QColor colour;
};

// Colours apart for most kinds of colour vision, each phase also named in the text beside the bar.
const std::array<Phase, 6> kPhases{{
    {QT_TRANSLATE_NOOP("ExchangeWindow", "DNS"), &TimingPhases::dns, QColor(0x00, 0x9E, 0x73)},
    {QT_TRANSLATE_NOOP("ExchangeWindow", "Connect"), &TimingPhases::connect, QColor(0xE6, 0x9F, 0x00)},
    {QT_TRANSLATE_NOOP("ExchangeWindow", "TLS"), &TimingPhases::tls, QColor(0xCC, 0x79, 0xA7)},
    {QT_TRANSLATE_NOOP("ExchangeWindow", "Queue"), &TimingPhases::queue, QColor(0x99, 0x99, 0x99)},
    {QT_TRANSLATE_NOOP("ExchangeWindow", "Waiting"), &TimingPhases::waiting, QColor(0x00, 0x72, 0xB2)},
    {QT_TRANSLATE_NOOP("ExchangeWindow", "Download"), &TimingPhases::download, QColor(0x56, 0xB4, 0xE9)},
}};

QString PhasesText(const TimingPhases& phases)
{
    QStringList parts;
    for (const Phase& phase : kPhases)
        parts << ExchangeWindow::tr("%1: %2").arg(ExchangeWindow::tr(phase.name), Ms(phases.*phase.length));
    return parts.join(QStringLiteral("; "));
}

}  // namespace

// Turns running totals into lengths by walking the points in the order they happen. With name
// lookup 2000, connect 10000, no TLS, pre-transfer 10500, start of transfer 60000 and total 75000,
// the phases are 2000, 8000, 0, 500, 49500 and 15000, which add up to 75000 again.
TimingPhases TimingPhases::Of(const ExchangeTimings& t)
{
    // Each figure is from the start of the exchange, and one the exchange did not reach is -1: a phase is the step
    // from the furthest point reached before it.
    TimingPhases phases;
    std::int64_t at = 0;
    // Each call moves `at`, so the calls below must stay in the order of the exchange. A point not
    // reached leaves `at` alone, and its time falls to the next point that was reached.
    const auto step = [&at](std::int64_t figure) {
        if (figure < 0)
            return std::int64_t{0};
        // A figure lower than the furthest point gives 0 and does not move `at` back, so no phase
        // is negative and no time is counted twice.
        const std::int64_t length = std::max<std::int64_t>(0, figure - at);
        at = std::max(at, figure);
        return length;
    };
    phases.dns = step(t.nameLookup);
    phases.connect = step(t.connect);
    // Without TLS this figure is 0 or -1. Either way the phase is 0, and the queue is then
    // measured from the connect point.
    phases.tls = t.appConnect > 0 ? step(t.appConnect) : 0;
    phases.queue = step(t.preTransfer);
    phases.waiting = step(t.startTransfer);
    phases.download = step(t.total);
    return phases;
}

TimingBar::TimingBar(const TimingPhases& phases, QWidget* parent) : QWidget(parent), phases_(phases)
{
    setObjectName(QStringLiteral("timingBar"));
    setAccessibleName(tr("Timing"));
    // The colours mean nothing to a screen reader, so the same figures are given as text, which is
    // the tooltip as well.
    setAccessibleDescription(PhasesText(phases));
    setToolTip(accessibleDescription());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TimingBar::sizeHint() const { return {400, fontMetrics().height() + 10}; }

void TimingBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = QRectF(rect()).adjusted(1, 3, -1, -3);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area);
    const std::int64_t total = phases_.Total();
    // With no time measured the bar stays an empty frame, and the division by the total below is
    // not reached.
    if (total <= 0)
        return;
    qreal x = area.left();
    for (const Phase& phase : kPhases) {
        // The phase's share of the width: 8000 of 75000 microseconds on an area 300 wide is 32.
        const qreal width = area.width() * qreal(phases_.*phase.length) / qreal(total);
        if (width <= 0)
            continue;
        // A very short phase is still drawn one pixel wide. `x` moves on by the true width,
        // though, so the widening does not push later segments past the frame; the next one paints
        // over the surplus.
        const QRectF segment(x, area.top(), std::max<qreal>(1, width), area.height());
        painter.fillRect(segment, phase.colour);
        // Its name on it where it fits, in black or white, whichever reads better on its colour.
        const QString name = tr(phase.name);
        if (fontMetrics().horizontalAdvance(name) + 4 <= segment.width()) {
            // Set for each name, since the pen still holds the frame's colour or the last name's.
            // The light blue of Download has a lightness near 0.63 and takes black, the dark blue
            // of Waiting near 0.35 and takes white.
            painter.setPen(phase.colour.lightnessF() > 0.55 ? Qt::black : Qt::white);
            painter.drawText(segment, Qt::AlignCenter, name);
        }
        x += width;
    }
}

QString ExchangeWindow::RequestSection(const ExchangeRecord& record)
{
    QString text = tr("Sent: %1").arg(ExchangeText::Time(record)) + u'\n';
    if (record.hops.empty()) {
        // Nothing went out: what would have, without a header block that was never sent.
        text += tr("Nothing was sent.") + u'\n';
        // A record may hold no request, and then the sentence above stands alone. The asterisks
        // take the token's place in the URL.
        if (record.request)
            text += record.request->method + u' ' + record.request->UrlWith(QStringLiteral("***")) + u'\n';
    }
    for (size_t i = 0; i < record.hops.size(); ++i) {
        const WireHop& hop = record.hops[i];
        // A single hop needs no heading. With redirects each head is numbered from 1 and named by
        // its URL.
        if (record.hops.size() > 1)
            text += u'\n' + tr("Hop %1 of %2: %3").arg(i + 1).arg(record.hops.size()).arg(Lines(hop.url)) + u'\n';
        text += Lines(hop.requestHead);
        if (i != 0)
            continue;
        // The body went out after the first hop's head.
        if (const std::optional<SentFilePart>& part = record.filePart) {
            // Empty when the record no longer tells which file was uploaded; the part's size is
            // still shown.
            const QString path =
                record.request && record.request->IsUpload() ? record.request->upload->filePath : QString();
            // The file's content is replaced by its size and path, between the part's real head
            // and tail. The plural form of tr takes an int, so the count is capped at INT_MAX
            // rather than wrapped to a wrong or negative number.
            text +=
                Lines(part->head) +
                tr("[the %n bytes of %1]", nullptr, int(std::min<std::int64_t>(part->fileSize, INT_MAX))).arg(path) +
                Lines(part->tail);
        } else if (!record.requestBody.empty()) {
            text += Lines(record.requestBody) + u'\n';
        }
    }
    return text;
}

QString ExchangeWindow::ReplySection(const ExchangeRecord& record, const QString& replyBody)
{
    QString text = tr("Outcome: %1").arg(ExchangeText::Outcome(record)) + u'\n';
    if (ExchangeText::IsMarked(record))
        text += ExchangeText::Warning(record) + u'\n';
    // Set once some hop has a reply head. Hops without one are skipped but keep their number, so a
    // list may start at "Hop 2 of 3".
    bool any = false;
    for (size_t i = 0; i < record.hops.size(); ++i) {
        if (record.hops[i].replyHead.empty())
            continue;
        any = true;
        text += u'\n';
        if (record.hops.size() > 1)
            text += tr("Hop %1 of %2").arg(i + 1).arg(record.hops.size()) + u'\n';
        text += Lines(record.hops[i].replyHead);
    }
    if (!any)
        text += u'\n' + tr("No reply arrived.") + u'\n';
    // The body kept in the record comes first; the caller's text is used when the record has none.
    // That text is already a QString and is taken as it is, without Lines.
    const QString body = record.replyBody.empty() ? replyBody : Lines(record.replyBody);
    if (!body.isEmpty())
        text += body + u'\n';
    return text;
}

QString ExchangeWindow::TimingSection(const ExchangeRecord& record)
{
    const ExchangeTimings& t = record.timings;
    const TimingPhases phases = TimingPhases::Of(t);
    QString text;
    for (const Phase& phase : kPhases)
        text += tr("%1: %2").arg(tr(phase.name), Ms(phases.*phase.length)) + u'\n';
    // -1 means the exchange has no total, and the line is left out. The phases above are listed
    // even at 0.
    if (t.total >= 0)
        text += tr("Total: %1").arg(Ms(t.total)) + u'\n';
    // Redirect time is already inside the total, so it is given as a part of it and not as a phase
    // of its own.
    if (t.redirect > 0)
        text += tr("Of it in redirects: %1").arg(Ms(t.redirect)) + u'\n';
    text += u'\n';
    if (!record.tlsVersion.empty())
        text +=
            tr("TLS: %1, %2").arg(QString::fromStdString(record.tlsVersion), QString::fromStdString(record.tlsCipher)) +
            u'\n';
    if (!record.serverAddress.empty())
        text +=
            tr("Server: %1 port %2").arg(QString::fromStdString(record.serverAddress)).arg(record.serverPort) + u'\n';
    const QLocale locale = QLocale::system();
    text += tr("Sent: %1 bytes, received: %2 bytes")
                .arg(locale.toString(qlonglong(record.bytesSent)), locale.toString(qlonglong(record.bytesReceived))) +
            u'\n';
    return text;
}

ExchangeWindow::ExchangeWindow(const QString& title, std::shared_ptr<const ExchangeRecord> record,
                               const QString& replyBody, QWidget* parent)
    : QWidget(parent, Qt::Window), record_(std::move(record)), sections_(new QTabWidget(this))
{
    // Closing deletes the window, so a pointer kept elsewhere must be one that notices, such as a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("exchangeWindow"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sections_);
    sections_->setObjectName(QStringLiteral("exchangeSections"));
    sections_->setDocumentMode(true);

    const auto text = [this](const char* name, const QString& accessibleName, const QString& content) {
        // Made without a parent; adding it to the tabs or to a layout below gives it one, which
        // then frees it.
        auto* edit = new QPlainTextEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(accessibleName);
        edit->setReadOnly(true);
        // Selectable and copyable from the keyboard too: a caret to move, Shift to select.
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setPlainText(content);
        return edit;
    };
    // Reads `record_`, because the `record` argument was moved from in the initialiser list and is
    // now null. The texts are built once here and do not follow later changes.
    request_ = text("requestText", tr("Request as sent"), RequestSection(*record_));
    reply_ = text("replyText", tr("Reply as received"), ReplySection(*record_, replyBody));
    timing_ = text("timingText", tr("Timing"), TimingSection(*record_));
    sections_->addTab(request_, tr("&Request"));
    sections_->addTab(reply_, tr("Re&ply"));
    auto* timingPage = new QWidget;
    auto* timingColumn = new QVBoxLayout(timingPage);
    timingColumn->addWidget(new TimingBar(TimingPhases::Of(record_->timings), timingPage));
    timingColumn->addWidget(timing_);
    sections_->addTab(timingPage, tr("&Timing"));
    resize(760, 520);
}

// As a dialog does: Esc, which the read-only texts pass on, closes the window.
void ExchangeWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc with a modifier is not taken and goes to the base class like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
