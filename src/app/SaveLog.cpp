// The log's request actions joined to the pane, and saving the log: the save dialog, then the file written off the
// window's thread, a failure in the failure box.
#include "app/TForm1.h"

#include "app/LogEntryActions.h"
#include "app/LogSaver.h"
#include "app/LogView.h"
#include "ui_TForm1.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

void TForm1::ConnectLogActions()
{
    logSaver_ = new LogSaver(this);
    connect(new LogEntryActions(ui_->mmLogs), &LogEntryActions::SaveLogRequested, this, &TForm1::SaveLog);
    connect(logSaver_, &LogSaver::Finished, this, &TForm1::LogSaved);
}

void TForm1::SaveLog()
{
    if (logSaver_->Busy())
        return;
    // A new name in the folder last saved to in this run, the home folder at first.
    const QDir folder = saveFolder_.isEmpty() ? QDir::home() : QDir(saveFolder_);
    ChooseAndSaveLog(
        folder.filePath(QDateTime::currentDateTime().toString(QStringLiteral("'corvina-log-'yyyyMMdd-HHmmss'.txt'"))));
}

void TForm1::ChooseAndSaveLog(const QString& proposed)
{
    const QString path = dialogs_.ChooseSaveFile(this, proposed);
    if (path.isEmpty())
        return;
    logSaver_->Save(path, ui_->mmLogs->Text());
}

void TForm1::LogSaved(const QString& path, const QString& failure)
{
    if (failure.isEmpty()) {
        saveFolder_ = QFileInfo(path).absolutePath();
        return;
    }
    dialogs_.ShowFailure(this,
                         tr("The log could not be saved to %1:\n%2").arg(QDir::toNativeSeparators(path), failure));
    // The dialog again on the same path, to save elsewhere or under another name, until the user saves or cancels.
    ChooseAndSaveLog(path);
}
