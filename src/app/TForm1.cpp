// The main window: its controls made from the form, its fonts and resizing, its buttons wired to the operations.
#include "app/TForm1.h"

#include "app/ExchangeProgress.h"
#include "ui_TForm1.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStringList>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// fontconfig under C.UTF-8 takes the Japanese face of Noto Sans CJK for Han characters and draws some of them in
// Japanese forms, so a Simplified Chinese face is named ahead of the platform's default. DejaVu Sans Condensed is
// the nearest common stand-in for Tahoma's narrow Latin letters.
QFont FontWithFallbacks(QStringList families, int pointSize)
{
    const QFont platform = QGuiApplication::font();
    QStringList defaults = platform.families();
    if (defaults.isEmpty())
        defaults.append(platform.family());
    for (const QString& family : std::as_const(defaults)) {
        if (!families.contains(family))
            families.append(family);
    }
    return QFont(families, pointSize);
}

// A label is sized to its caption. The sizes in the form were measured in Tahoma; the faces that stand in for it
// draw some captions a few pixels wider, and a line holding Han characters taller, so such a label grows to the
// right and evenly up and down, keeping its caption where the form puts it and unclipped.
void FitLabelsToCaptions(QWidget& form)
{
    for (QLabel* label : form.findChildren<QLabel*>()) {
        const QSize needed = label->sizeHint();
        QRect box = label->geometry();
        if (needed.width() > box.width())
            box.setWidth(needed.width());
        if (needed.height() > box.height()) {
            const int extra = needed.height() - box.height();
            box.adjust(0, -(extra / 2), 0, extra - extra / 2);
        }
        label->setGeometry(box);
    }
}

// The form stacks the panel, the page control and the log in one column. That column becomes the content of a scroll
// area, so that on a screen smaller than the form it scrolls instead of being cut off, and a splitter goes between the
// pages and the log, so that the user can give the log more room. The content never gets smaller than the form's
// design size, and the log starts at its design height and keeps it (or the height the user dragged it to) while the
// page control takes up every resize. Widgets move between parents inside one window, which keeps the tab order.
void MakeResizable(QWidget& form, QVBoxLayout& column, QWidget& panel, QWidget& pages, QWidget& log)
{
    const QSize designed = form.size();
    const int logHeight = log.minimumHeight();

    auto* scrollArea = new QScrollArea(&form);
    scrollArea->setObjectName(QStringLiteral("FormScrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setWidgetResizable(true);
    auto* content = new QWidget(scrollArea->viewport());
    content->setObjectName(QStringLiteral("FormContent"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Vertical, content);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->setChildrenCollapsible(false);

    for (QWidget* widget : {&panel, &pages, &log})
        column.removeWidget(widget);
    contentColumn->addWidget(&panel);
    contentColumn->addWidget(splitter);
    splitter->addWidget(&pages);
    splitter->addWidget(&log);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);

    const int pagesHeight = designed.height() - panel.height() - splitter->handleWidth() - logHeight;
    pages.setMinimumHeight(pagesHeight);
    log.setMaximumHeight(QWIDGETSIZE_MAX);
    splitter->setSizes({pagesHeight, logHeight});
    content->setMinimumSize(designed);
    scrollArea->setWidget(content);
    column.addWidget(scrollArea);
}

}  // namespace

TForm1::TForm1(Endpoint endpoint, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TForm1>()),
      endpoint_(std::move(endpoint)),
      dialogs_(dialogs)
{
    // Before the controls exist, so that each is made in this font instead of being laid out again for it.
    setFont(FontWithFallbacks({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                               QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")},
                              8));
    ui_->setupUi(this);
    setWindowTitle(QStringLiteral("钉钉 ") + tr("(calls the open API by hand and keeps nothing)") +
                   QStringLiteral(" — Corvina"));
    ui_->mmLogs->setFont(FontWithFallbacks({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")},
                                           8));
    FitLabelsToCaptions(*this);
    MakeResizable(*this, *ui_->FormLayout, *ui_->Panel1, *ui_->PageControl1, *ui_->mmLogs);
    // An edit box takes text of any length; Qt's default cuts it at 32,767 characters without a word.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setMaxLength(std::numeric_limits<int>::max());

    const std::pair<QPushButton*, void (TForm1::*)()> buttons[] = {
        {ui_->Button2, &TForm1::Button2Click},   {ui_->Button3, &TForm1::Button3Click},
        {ui_->Button4, &TForm1::Button4Click},   {ui_->Button5, &TForm1::Button5Click},
        {ui_->Button6, &TForm1::Button6Click},   {ui_->Button7, &TForm1::Button7Click},
        {ui_->Button8, &TForm1::Button8Click},   {ui_->Button9, &TForm1::Button9Click},
        {ui_->Button10, &TForm1::Button10Click}, {ui_->Button11, &TForm1::Button11Click},
        {ui_->Button12, &TForm1::Button12Click},
    };
    for (const auto& [button, click] : buttons) {
        connect(button, &QPushButton::clicked, this, click);
        // Enter and Return press the focused button, as they do in dialogs; outside one Qt leaves that to Space.
        button->setAutoDefault(true);
    }

    // A cached token belongs to the keys it was obtained with.
    connect(ui_->edit_AppKey, &QLineEdit::textChanged, this, [this] { AccessToken.clear(); });
    connect(ui_->edit_AppSecret, &QLineEdit::textChanged, this, [this] { AccessToken.clear(); });

    progress_ = std::make_shared<ExchangeProgress>(this);
    endpoint_.monitor = progress_;
    ConnectLogSaving();

    FormCreate();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (operationRunning_) {
        closeRequested_ = true;
        progress_->Abandon();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (placed_ || event->spontaneous())
        return;
    placed_ = true;
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    // The window with its frame, no larger than the available area and centred in it; what does not fit scrolls.
    const QRect room = shownOn->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    resize(size().boundedTo(room.size().shrunkBy(frame)));
    QRect outer(QPoint(), size().grownBy(frame));
    outer.moveCenter(room.center());
    move(std::max(outer.left(), room.left()), std::max(outer.top(), room.top()));
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate()
{
    ui_->DateTimePicker_Begin->setDateTime(QDateTime::currentDateTime().addDays(-1));
    ui_->DateTimePicker_End->setDateTime(QDateTime::currentDateTime());
}

void TForm1::Button4Click()
{
    RunOperation([this] { ListDepartments(); });
}
void TForm1::Button5Click()
{
    RunOperation([this] { ListDepartmentUsers(); });
}
void TForm1::Button3Click()
{
    RunOperation([this] { CreateChat(); });
}
void TForm1::Button10Click()
{
    RunOperation([this] { UpdateChat(); });
}
void TForm1::Button11Click()
{
    RunOperation([this] { UploadMedia(MediaIdTarget::ChatIcon); });
}
void TForm1::Button12Click()
{
    RunOperation([this] { GetChat(); });
}
void TForm1::Button7Click()
{
    RunOperation([this] { SendTextMessage(); });
}
void TForm1::Button8Click()
{
    RunOperation([this] { SendImageMessage(); });
}
void TForm1::Button9Click()
{
    RunOperation([this] { UploadMedia(MediaIdTarget::ImageMessage); });
}
void TForm1::Button6Click()
{
    RunOperation([this] { ListClockInRecords(); });
}
void TForm1::Button2Click()
{
    RunOperation([this] { ListClockInResults(); });
}
