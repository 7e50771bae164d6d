#include "app/QtUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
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

QtUserDialogs::QtUserDialogs() = default;

QtUserDialogs::~QtUserDialogs()
{
    delete openDialog_.data();
}

void QtUserDialogs::ShowMessage(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::NoIcon, text);
}

void QtUserDialogs::ShowFailure(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::Critical, text);
}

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

QFileDialog& QtUserDialogs::OpenDialog1(QWidget* parent)
{
    if (!openDialog_) {
        // Made on first use, not at start-up: the dialog and its file system model take a while to build.
        openDialog_ = new QFileDialog(parent);
        openDialog_->setObjectName(QStringLiteral("OpenDialog1"));
        openDialog_->setFileMode(QFileDialog::ExistingFile);
    } else if (openDialog_->parentWidget() != parent) {
        openDialog_->setParent(parent, openDialog_->windowFlags());
    }
    return *openDialog_;
}
