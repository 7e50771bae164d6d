// The saved keys' button and dialog.
#include "app/SavedKeysDialog.h"

#include "app/UserDialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace {

// A key drawn in the button's text colour: a ring, a shaft and two teeth. Drawn, not read from a file, so that it is
// sharp at every scale without an image plug-in.
QIcon KeyIcon(const QColor& colour)
{
    QIcon icon;
    // One pixmap for each of the scales 1, 2 and 3 of the 12 by 12 icon size that the button asks
    // for.
    for (int size : {12, 24, 36}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing below is in units of a 12 by 12 square whatever the pixmap's size: at 24 the
        // factor is 2, so the 1.4 wide pen becomes 2.8 pixels.
        painter.scale(size / 12.0, size / 12.0);
        painter.setPen(QPen(colour, 1.4));
        painter.drawEllipse(QRectF(0.9, 3.4, 4.6, 4.6));
        // The shaft starts where the ring ends (0.9 + 4.6 = 5.5) at the height of its centre (3.4
        // + 2.3 = 5.7). Each moveTo begins a separate stroke, so the teeth hang from the shaft
        // without a line joining their ends.
        QPainterPath shaft;
        shaft.moveTo(5.5, 5.7);
        shaft.lineTo(11.3, 5.7);
        shaft.moveTo(9.4, 5.7);
        shaft.lineTo(9.4, 8.4);
        shaft.moveTo(11.0, 5.7);
        shaft.lineTo(11.0, 7.9);
        painter.drawPath(shaft);
        // Painting has to be finished before the icon takes its copy of the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

// The store is owned here, but the boxes and `dialogs` are only referred to and must outlive this
// object. The constructor places the opening button in the main window at once, while the dialog
// itself stays hidden until OpenList has a list to show.
SavedKeysDialog::SavedKeysDialog(std::unique_ptr<KeyStore> store, UserDialogs& dialogs, QLineEdit& appKey,
                                 QLineEdit& appSecret, QWidget* window)
    : QDialog(window), store_(std::move(store)), dialogs_(dialogs), appKey_(appKey), appSecret_(appSecret)
{
    setObjectName(QStringLiteral("SavedKeysDialog"));
    setWindowTitle(tr("Saved keys"));
    setWindowModality(Qt::WindowModal);

    // At the right of the AppSecret box, in the room the panel leaves there, on the boxes' row and of their height.
    QWidget* panel = appSecret.parentWidget();
    // A child of the panel, not of this dialog: it shows while the dialog is hidden, and the loop
    // at the end that turns auto-default off does not reach it.
    openButton_ = new QPushButton(panel);
    openButton_->setObjectName(QStringLiteral("SavedKeysButton"));
    const QRect secretBox = appSecret.geometry();
    // QRect::right() is the last column inside the box, so + 2 leaves one free pixel: a box at x
    // 100 of width 50 ends at 149, and the button starts at 151.
    openButton_->setGeometry(secretBox.right() + 2, secretBox.top(), 19, secretBox.height());
    openButton_->setIcon(KeyIcon(openButton_->palette().color(QPalette::ButtonText)));
    openButton_->setIconSize(QSize(12, 12));
    openButton_->setAutoDefault(true);
    openButton_->setAccessibleName(tr("Saved keys"));
    openButton_->setAccessibleDescription(
        tr("Opens the organisations' keys saved in the desktop's keyring, to use, remember or forget them "
           "(Ctrl+Shift+K)"));
    QWidget::setTabOrder(&appSecret, openButton_);
    connect(openButton_, &QPushButton::clicked, this, &SavedKeysDialog::OpenList);
    // Belongs to the main window, since a shortcut on the hidden dialog would not fire. It
    // bypasses the button's disabled state, so OpenList has its own check.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &SavedKeysDialog::OpenList);

    auto* listLabel = new QLabel(tr("&Saved keys (name and AppKey):"), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("SavedKeysList"));
    list_->setAccessibleName(tr("Saved keys"));
    list_->setAccessibleDescription(tr("The name and AppKey of each saved pair; the AppSecret is not shown"));
    listLabel->setBuddy(list_);
    use_ = new QPushButton(tr("&Use these keys"), this);
    use_->setObjectName(QStringLiteral("SavedKeysUse"));
    use_->setAccessibleDescription(tr("Puts the chosen AppKey and AppSecret into the boxes of the window"));
    forget_ = new QPushButton(tr("&Forget"), this);
    forget_->setObjectName(QStringLiteral("SavedKeysForget"));
    forget_->setAccessibleDescription(tr("Removes the chosen pair from the keyring"));

    auto* nameLabel = new QLabel(tr("&Name for the keys in the boxes:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("SavedKeysName"));
    name_->setAccessibleName(tr("Name for the keys in the boxes"));
    nameLabel->setBuddy(name_);
    remember_ = new QPushButton(tr("&Remember these keys"), this);
    remember_->setObjectName(QStringLiteral("SavedKeysRemember"));
    remember_->setAccessibleDescription(
        tr("Saves the AppKey and AppSecret of the window's boxes in the desktop's keyring under this name"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("SavedKeysStatus"));
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(listLabel, 0, 0, 1, 2);
    // The list spans rows 1 to 3 with the two buttons beside rows 1 and 2. Row 3 takes the spare
    // height, which keeps the buttons together at the top.
    grid->addWidget(list_, 1, 0, 3, 1);
    grid->addWidget(use_, 1, 1);
    grid->addWidget(forget_, 2, 1);
    grid->addWidget(nameLabel, 4, 0, 1, 2);
    grid->addWidget(name_, 5, 0);
    grid->addWidget(remember_, 5, 1);
    grid->addWidget(status_, 6, 0, 1, 2);
    grid->addWidget(close, 7, 0, 1, 2);
    grid->setRowStretch(3, 1);
    list_->setMinimumWidth(fontMetrics().averageCharWidth() * 44);

    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(use_, &QPushButton::clicked, this, &SavedKeysDialog::Use);
    connect(list_, &QListWidget::itemActivated, this, &SavedKeysDialog::Use);
    connect(forget_, &QPushButton::clicked, this, &SavedKeysDialog::Forget);
    connect(remember_, &QPushButton::clicked, this, &SavedKeysDialog::Remember);
    connect(name_, &QLineEdit::returnPressed, this, &SavedKeysDialog::Remember);
    connect(list_, &QListWidget::currentRowChanged, this, &SavedKeysDialog::UpdateButtons);
    connect(name_, &QLineEdit::textChanged, this, &SavedKeysDialog::UpdateButtons);
    // No button is the default one, so that Return does what the field with the focus says: in the list it uses the
    // chosen pair, in the name it remembers; a button is pressed by Space.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

SavedKeysDialog::~SavedKeysDialog() = default;

void SavedKeysDialog::OpenList()
{
    if (opening_ || isVisible())
        return;
    // Set before the request, so that the answer clears it whenever it comes.
    opening_ = true;
    openButton_->setEnabled(false);
    store_->List([this](const std::vector<SavedKeys>& saved, const KeyringFailure& failure) {
        opening_ = false;
        openButton_->setEnabled(true);
        // The dialog has not been opened at this point, so Fail puts its box over the main window.
        if (failure)
            return Fail(Step::Read, failure);
        ShowList(saved, {});
        // The AppKey is proposed as the name, so that a pair can be remembered without typing one.
        name_->setText(appKey_.text());
        status_->clear();
        open();
        if (list_->count() > 0)
            list_->setFocus(Qt::OtherFocusReason);
        else
            name_->setFocus(Qt::OtherFocusReason);
    });
}

// Brackets a request to the store. Ending it leaves the waiting text in place: whoever calls
// Busy(false) then clears or replaces the status, directly or through Fail.
void SavedKeysDialog::Busy(bool busy)
{
    busy_ = busy;
    if (busy)
        status_->setText(tr("Waiting for the keyring…"));
    UpdateButtons();
}

void SavedKeysDialog::UpdateButtons()
{
    const bool chosen = list_->currentItem() != nullptr;
    use_->setEnabled(!busy_ && chosen);
    forget_->setEnabled(!busy_ && chosen);
    remember_->setEnabled(!busy_ && !name_->text().trimmed().isEmpty());
}

// Rebuilds the list and chooses the entry named `select`. With an empty or unknown name the first
// row is chosen, and with no entries nothing is, which leaves Use and Forget disabled.
void SavedKeysDialog::ShowList(const std::vector<SavedKeys>& saved, const QString& select)
{
    list_->clear();
    for (const SavedKeys& entry : saved) {
        // Both values go into one arg call, so a name that itself contains "%2" is not filled in
        // with the AppKey.
        auto* item = new QListWidgetItem(tr("%1 (AppKey %2)").arg(entry.name, entry.appKey), list_);
        // The bare name is kept apart from the translated row text, because the store is asked by
        // name.
        item->setData(Qt::UserRole, entry.name);
        if (entry.name == select)
            list_->setCurrentItem(item);
    }
    if (!list_->currentItem() && list_->count() > 0)
        list_->setCurrentRow(0);
    UpdateButtons();
}

// Second half of Remember and Forget: they leave busy_ set on success, so the buttons stay
// disabled from the change until the new list has arrived.
void SavedKeysDialog::Refresh(const QString& select, const QString& done)
{
    store_->List([this, select, done](const std::vector<SavedKeys>& saved, const KeyringFailure& failure) {
        Busy(false);
        if (failure)
            return Fail(Step::Read, failure);
        ShowList(saved, select);
        status_->setText(done);
    });
}

// Empty when no row is chosen, which Use and Forget take as nothing to do.
QString SavedKeysDialog::SelectedName() const
{
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void SavedKeysDialog::Use()
{
    const QString name = SelectedName();
    // Activating a list row comes here without the button, so its disabled state is not enough to
    // keep out a second request.
    if (busy_ || name.isEmpty())
        return;
    Busy(true);
    store_->Load(name, [this](const AppKeys& keys, const KeyringFailure& failure) {
        Busy(false);
        if (failure)
            return Fail(Step::Use, failure);
        status_->clear();
        // As typing would: the token held for the keys before is dropped by the boxes' change.
        appKey_.setText(keys.appKey);
        // Both boxes are written only after a failure has been ruled out, so a failed load leaves
        // the old pair whole.
        appSecret_.setText(keys.appSecret);
        accept();
    });
}

void SavedKeysDialog::Remember()
{
    // Outer spaces are dropped, as in UpdateButtons: "  Acme " is saved as "Acme", and a name of
    // spaces alone counts as none. Return in the name box gets here even while the button is
    // disabled, hence the repeated checks.
    const QString name = name_->text().trimmed();
    if (busy_ || name.isEmpty())
        return;
    const AppKeys keys{appKey_.text(), appSecret_.text()};
    // Checked before Busy(true), so that this early return leaves the buttons usable.
    if (keys.appKey.isEmpty() || keys.appSecret.isEmpty()) {
        dialogs_.ShowMessageOver(this, tr("Type the AppKey and the AppSecret into the window's boxes first; nothing "
                                          "was saved."));
        return;
    }
    Busy(true);
    // The name is captured by value, as the answer may come after this function has returned.
    store_->Save(name, keys, [this, name](const KeyringFailure& failure) {
        if (failure) {
            Busy(false);
            return Fail(Step::Save, failure);
        }
        Refresh(name, tr("Saved as “%1”.").arg(name));
    });
}

void SavedKeysDialog::Forget()
{
    const QString name = SelectedName();
    if (busy_ || name.isEmpty())
        return;
    Busy(true);
    store_->Forget(name, [this, name](const KeyringFailure& failure) {
        if (failure) {
            Busy(false);
            return Fail(Step::Forget, failure);
        }
        // The forgotten name can no longer be chosen, so the empty one lets ShowList fall back to
        // the first row.
        Refresh({}, tr("“%1” forgotten.").arg(name));
    });
}

// Joins what failed, why, and the keyring's own detail if there is one, each on its own line. It
// does not end the busy state: callers that set it do so first.
void SavedKeysDialog::Fail(Step step, const KeyringFailure& failure)
{
    status_->clear();
    QString what;
    switch (step) {
    case Step::Read:
        what = tr("The saved keys could not be read.");
        break;
    case Step::Save:
        what = tr("The keys were not saved.");
        break;
    case Step::Forget:
        what = tr("The saved keys were not forgotten.");
        break;
    case Step::Use:
        what = tr("The saved keys could not be read; the boxes are unchanged.");
        break;
    }
    QString why;
    switch (failure.kind) {
    case KeyringFailure::Kind::Unavailable:
        why =
            tr("No keyring answers on this desktop: a Secret Service such as GNOME Keyring or KeePassXC, or "
               "KWallet. Corvina keeps keys nowhere else; type them into the boxes.");
        break;
    case KeyringFailure::Kind::Refused:
        why = tr("The keyring stayed locked, or it refused access.");
        break;
    case KeyringFailure::Kind::None:
    case KeyringFailure::Kind::Failed:
        why = tr("The keyring answered with an error, or its unlocking was cancelled.");
        break;
    }
    QString text = what + u'\n' + why;
    if (!failure.detail.isEmpty())
        text += u'\n' + failure.detail;
    // The dialog is hidden when the first read fails or when the user closed it while waiting; the
    // box then goes over the main window.
    dialogs_.ShowFailureOver(isVisible() ? static_cast<QWidget*>(this) : parentWidget(), text);
}
