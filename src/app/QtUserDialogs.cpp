// The real message boxes and file dialog.
#include "app/QtUserDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QString title = QApplication::applicationDisplayName();
    if (title.isEmpty())
        title = QStringLiteral("Corvina");
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Messages can carry server text; it is shown as given, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The completion list under a file dialog's name field is a popup window of its own, and Qt's dialog closes on Enter
// in that field or on Cancel without closing the list when it is open (or about to open, for a folder still being
// read). Left on the screen, the list would stay the application's open popup, which Qt hands every key to (here: the
// hidden dialog's field) and which takes the first click outside it for itself, so that the log's keys would do
// nothing. However the dialog ends, its lists end with it.
void CloseCompletionsWhenDone(QFileDialog& dialog)
{
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] {
        for (QCompleter* completer : dialog.findChildren<QCompleter*>())
            completer->popup()->hide();
    });
}

}  // namespace

QtUserDialogs::QtUserDialogs()
{
    // The tool keeps nothing between runs, but Qt's file dialog reads its history, last folder and layout from
    // QSettings (QtProject.conf in the user's configuration folder) and writes them back whenever one is destroyed;
    // no option turns that off. Every settings location now lies under a path that cannot be a folder, so there is
    // nothing to read and nothing can be created. The tool itself uses no settings.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
    // A platform dialog (GTK, the desktop portal) records chosen files in the desktop's recent-files list.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

QtUserDialogs::~QtUserDialogs() { delete openDialog_.data(); }

void QtUserDialogs::ShowMessage(QWidget* parent, const QString& text) { ShowBox(parent, QMessageBox::NoIcon, text); }

void QtUserDialogs::ShowFailure(QWidget* parent, const QString& text) { ShowBox(parent, QMessageBox::Critical, text); }

QString QtUserDialogs::ChooseFile(QWidget* parent)
{
    QFileDialog& dialog = OpenDialog1(parent);
    if (!lastFile_.isEmpty())
        dialog.selectFile(lastFile_);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return {};
    lastFile_ = files.first();
    return lastFile_;
}

QString QtUserDialogs::ChooseSaveFile(QWidget* parent, const QString& proposedPath)
{
    QFileDialog dialog(parent);  // titled "Save As" by Qt, in the user's language
    dialog.setObjectName(QStringLiteral("SaveLogDialog"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(proposedPath);
    CloseCompletionsWhenDone(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QFileDialog& QtUserDialogs::OpenDialog1(QWidget* parent)
{
    if (!openDialog_) {
        // Made on first use, not at start-up: the dialog and its file system model take a while to build.
        openDialog_ = new QFileDialog(parent);
        openDialog_->setObjectName(QStringLiteral("OpenDialog1"));
        // Qt's own widget dialog, which offers no rename, delete or new folder either.
        openDialog_->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
        openDialog_->setFileMode(QFileDialog::ExistingFile);
        CloseCompletionsWhenDone(*openDialog_);
    } else if (openDialog_->parentWidget() != parent) {
        openDialog_->setParent(parent, openDialog_->windowFlags());
    }
    return *openDialog_;
}
