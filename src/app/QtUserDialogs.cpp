// The real message boxes and file dialog.
#include "app/QtUserDialogs.h"

#include <QApplication>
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
    } else if (openDialog_->parentWidget() != parent) {
        openDialog_->setParent(parent, openDialog_->windowFlags());
    }
    return *openDialog_;
}
