// The main window: its controls made from the form, its fonts and resizing, its buttons wired to the operations.
#include "app/TForm1.h"

#include "app/ExchangeProgress.h"
#include "app/JsonWindow.h"
#include "app/SavedKeysDialog.h"
#include "ui_TForm1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QDateTime>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QStringList>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// fontconfig under C.UTF-8 takes the Japanese face of Noto Sans CJK for Han characters and draws some of them in
// Japanese forms, so a Simplified Chinese face is named ahead of the platform's default. DejaVu Sans Condensed is
// the nearest common stand-in for Tahoma's narrow Latin letters.
QFont FontWithFallbacks(QStringList families, int pointSize)
{
    // The platform's own default, not the application's font, which may already be the form's.
    const QFont platform = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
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

// The height a page needs to show each of its controls whole, with a margin below the lowest. Pages place their
// controls by hand, so Qt knows of no minimum; a page that lays out its content (the group chats' page control) has
// one.
void SetMinimumHeightsOfPages(QTabWidget& pages)
{
    constexpr int kMarginBelow = 8;
    for (int i = 0; i < pages.count(); ++i) {
        QWidget* page = pages.widget(i);
        if (page->layout())
            continue;
        int bottom = 0;
        for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            bottom = std::max(bottom, child->geometry().bottom() + 1);
        page->setMinimumHeight(bottom + kMarginBelow);
    }
}

// The border between the form and the log moves down to what the form's controls need, except where the window is
// too short for them and a few lines of log: then the form's pane gives way and scrolls, and the log keeps its lines.
class FormPaneLimit final : public QObject {
public:
    FormPaneLimit(QSplitter& splitter, QScrollArea& pane, QWidget& log)
        : QObject(&splitter), splitter_(splitter), pane_(pane), log_(log)
    {
        splitter.installEventFilter(this);
    }

    // Before the splitter lays out its panes for its new size.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            Update(static_cast<QResizeEvent*>(event)->size());
        return false;
    }

    void Update(QSize size)
    {
        const QSize form = pane_.widget()->minimumSize();
        const int bar = size.width() < form.width() ? pane_.horizontalScrollBar()->sizeHint().height() : 0;
        const int room = size.height() - splitter_.handleWidth() - log_.minimumHeight();
        pane_.setMinimumHeight(std::max(1, std::min(form.height() + bar, room)));
    }

private:
    QSplitter& splitter_;
    QScrollArea& pane_;
    QWidget& log_;
};

// Tab and Shift+Tab bring the control they reach into view in the form's pane (its caret, for a box), also when they
// come from outside the pane, from the log, where the scroll area's own handling of Tab does not see them. A click
// scrolls nothing: the control would move away under the mouse.
class KeyboardFocusInView final : public QObject {
public:
    explicit KeyboardFocusInView(QScrollArea& pane) : QObject(&pane), pane_(pane)
    {
        for (QWidget* control : pane.widget()->findChildren<QWidget*>())
            control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                pane_.ensureWidgetVisible(static_cast<QWidget*>(watched));
        }
        return false;
    }

private:
    QScrollArea& pane_;
};

// The form stacks the panel, the page control and the log in one column. A splitter goes between the log and the
// rest, which becomes the content of a scroll area, so that in a window too short for it the form scrolls while the
// log stays in view. At the design size the log is as high as the form makes it; every pixel of height beyond that
// goes to the log, since the pages need no more than their controls. The splitter moves the border either way, down
// to what the pages' controls need or to a few lines of log. Widgets move between parents inside one window, which
// keeps the tab order.
void MakeResizable(QWidget& form, QVBoxLayout& column, QWidget& panel, QTabWidget& pages, QTabWidget& innerPages,
                   QFrame& log)
{
    const QSize designed = form.size();
    const int logHeight = log.minimumHeight();

    auto* splitter = new QSplitter(Qt::Vertical, &form);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->setChildrenCollapsible(false);
    auto* scrollArea = new QScrollArea(splitter);
    scrollArea->setObjectName(QStringLiteral("FormScrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setWidgetResizable(true);
    auto* content = new QWidget(scrollArea->viewport());
    content->setObjectName(QStringLiteral("FormContent"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);

    for (QWidget* widget : std::initializer_list<QWidget*>{&panel, &pages, &log})
        column.removeWidget(widget);
    contentColumn->addWidget(&panel);
    contentColumn->addWidget(&pages);
    splitter->addWidget(scrollArea);
    splitter->addWidget(&log);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Qt names no handle, and a screen reader would announce a nameless grip; the first one is never shown.
    splitter->handle(1)->setAccessibleName(TForm1::tr("Resize the log"));

    // The tabs on the left all stay in view: their bar's full height is part of what the pages need.
    innerPages.tabBar()->setUsesScrollButtons(false);
    SetMinimumHeightsOfPages(innerPages);
    innerPages.updateGeometry();  // the page that lays it out forgets the minimum it had
    SetMinimumHeightsOfPages(pages);
    const int pagesNeed = pages.minimumSizeHint().height();
    const int logNeed = std::min(logHeight, 4 * log.fontMetrics().lineSpacing() + 2 * log.frameWidth());
    pages.setMinimumHeight(pagesNeed);
    log.setMinimumHeight(logNeed);
    log.setMaximumHeight(QWIDGETSIZE_MAX);
    content->setMinimumSize(designed.width(), panel.height() + pagesNeed);
    scrollArea->setWidget(content);
    splitter->setSizes({designed.height() - splitter->handleWidth() - logHeight, logHeight});
    (new FormPaneLimit(*splitter, *scrollArea, log))->Update(designed);
    new KeyboardFocusInView(*scrollArea);
    // The window may get smaller than the form and the log's few lines; the form's pane then scrolls.
    column.setSizeConstraint(QLayout::SetNoConstraint);
    column.addWidget(splitter);
}

// A window that is a plain QWidget is a "filler" to screen readers; the main window is a frame, as a dialog or main
// window of Qt's would be.
QAccessibleInterface* AccessibleMainWindow(const QString& className, QObject* object)
{
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

TForm1::TForm1(Endpoint endpoint, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      runner_(std::make_unique<OperationRunner>(std::move(endpoint), dialogs, [this] { return TypedKeys(); })),
      TokenHolder(runner_->TokenHolder()),
      AccessToken(runner_->AccessToken()),
      ui_(std::make_unique<Ui::TForm1>()),
      dialogs_(dialogs)
{
    dialogs_.ShowOver(this);
    // Before the controls exist, so that each is made in this font instead of being laid out again for it.
    setFont(FormFont());
    ui_->setupUi(this);
    setWindowTitle(QStringLiteral("钉钉 ") + tr("(calls the open API by hand, saves only when asked)") +
                   QStringLiteral(" — Corvina"));
    ui_->mmLogs->setFont(FontWithFallbacks({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")},
                                           8));
    new JsonWindows(ui_->mmLogs);  // an entry's reply as a tree, from the log's menu and Ctrl+J
    FitLabelsToCaptions(*this);
    savedKeys_ = new SavedKeysDialog(MakeKeyringStore(), dialogs_, *ui_->edit_AppKey, *ui_->edit_AppSecret, this);
    // What a screen reader says of a field or button, the mouse shows too; the log's own would only cover its text.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (control != ui_->mmLogs && control->toolTip().isEmpty())
            control->setToolTip(control->accessibleDescription());
    }
    static const bool accessibleAsFrame = (QAccessible::installFactory(AccessibleMainWindow), true);
    Q_UNUSED(accessibleAsFrame);
    MakeResizable(*this, *ui_->FormLayout, *ui_->Panel1, *ui_->PageControl1, *ui_->PageControl2, *ui_->mmLogs);
    // An edit box takes text of any length; Qt's default cuts it at 32,767 characters without a word.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setMaxLength(std::numeric_limits<int>::max());

    for (const Operation& operation : Operations()) {
        QPushButton* button = ui_.get()->*operation.button;
        operationButtons_.push_back(button);
        connect(button, &QPushButton::clicked, this, [this, button, &operation] {
            // A press that began while an operation ran does nothing, however late its click comes.
            if (!pressedDuringOperation_.remove(button))
                runner_->Run(std::bind_front(operation.read, this));
        });
        // Enter and Return press the focused button, as they do in dialogs; outside one Qt leaves that to Space.
        button->setAutoDefault(true);
    }

    // A cached token belongs to the keys it was obtained with: the runner compares them before each use, and an edit
    // drops it at once.
    connect(ui_->edit_AppKey, &QLineEdit::textChanged, this, [this] { TokenHolder.Drop(); });
    connect(ui_->edit_AppSecret, &QLineEdit::textChanged, this, [this] { TokenHolder.Drop(); });

    progress_ = std::make_shared<ExchangeProgress>(this, runner_->GetEndpoint().exchangeClock);
    runner_->SetMonitor(progress_);
    ConnectRunner();
    ConnectLogActions();

    FormCreate();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (runner_->DeferClose()) {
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
    PlaceOnScreen();
    // A window manager frames the window when it maps it, and Qt learns the frame's size then: by the first expose
    // the frame is known, and the window is placed again with it.
    if (windowHandle())
        windowHandle()->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        if (!windowHandle()->frameMargins().isNull())
            PlaceOnScreen();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::PlaceOnScreen()
{
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    // The window with its frame, no larger than the available area and centred in it; what does not fit scrolls.
    const QRect room = shownOn->availableGeometry();
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // At a fractional scale Qt rounds the frame and the window to whole logical pixels, each by less than one.
    if (!frame.isNull() && devicePixelRatio() != std::floor(devicePixelRatio()))
        frame += QMargins(1, 1, 1, 1);
    const QSize inner = size().boundedTo(room.size().shrunkBy(frame));
    QRect outer(QPoint(), inner.grownBy(frame));
    outer.moveCenter(room.center());
    outer.moveTopLeft(QPoint(std::max(outer.left(), room.left()), std::max(outer.top(), room.top())));
    // A Wayland client cannot place its windows; the compositor does, and only the size is the program's there.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        resize(inner);
        return;
    }
    // The window's own geometry, not move(): that would add the frame offset Qt has last been told of, which may be
    // none yet at the first expose.
    setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), inner));
}

QFont TForm1::FormFont()
{
    return FontWithFallbacks({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                              QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")},
                             8);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate()
{
    // One reading of the clock for both, so that they are exactly one calendar day apart.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(runner_->GetEndpoint().clock().time_since_epoch())
            .count());
    ui_->DateTimePicker_Begin->setDateTime(now.addDays(-1));
    ui_->DateTimePicker_End->setDateTime(now);
}
