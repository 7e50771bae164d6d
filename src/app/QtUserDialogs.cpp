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

// The window that opened a dialog is active again once the dialog has gone. Under X, when the dialog's completion
// popup held the keyboard until it closed, the server gives the window its focus back while Qt, which took no note of
// it, goes on with no active window: keys still reach the window, its shortcuts do not.
void ReturnFocusTo(QWidget* parent)
{
    if (!parent || !parent->window()->isVisible())
        return;
    parent->window()->activateWindow();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QApplication::setActiveWindow(parent->window());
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

void QtUserDialogs::ShowMessageOver(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::NoIcon, text);
}

void QtUserDialogs::ShowFailureOver(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::Critical, text);
}

QString QtUserDialogs::ChooseFile()
{
    QWidget* const parent = Window();
    // Made for each use and gone when it closes, with its completion popup: a dialog kept hidden would keep its file
    // name box as the focus of a window no one sees (and a screen reader would find it focused), and a popup left
    // open would keep the keys from the main window.
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    // Qt's own widget dialog, which offers no rename, delete or new folder either.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!lastFile_.isEmpty())
        dialog.selectFile(lastFile_);
    const int result = dialog.exec();
    ReturnFocusTo(parent);
    if (result != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return {};
    lastFile_ = files.first();
    return lastFile_;
}

QString QtUserDialogs::ChooseSaveFile(const QString& proposedPath)
{
    QWidget* const parent = Window();
    QFileDialog dialog(parent);  // titled "Save As" by Qt, in the user's language
    dialog.setObjectName(QStringLiteral("SaveLogDialog"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(proposedPath);
    const int result = dialog.exec();
    ReturnFocusTo(parent);
    if (result != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
