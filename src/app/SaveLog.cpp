// The log's request actions joined to the pane, and saving the log: the save dialog, then the file written off the
// window's thread, a failure in the failure box.
#include "app/TForm1.h"

#include "app/LogEntryActions.h"
#include "app/LogSaver.h"
#include "app/LogView.h"
#include "ui_TForm1.h"

#include <QDateTime>
#include <QDir>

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
    const QString proposed = QDir::home().filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("'corvina-log-'yyyyMMdd-HHmmss'.txt'")));
    const QString path = dialogs_.ChooseSaveFile(this, proposed);
    if (path.isEmpty())
        return;
    logSaver_->Save(path, ui_->mmLogs->Text());
}

void TForm1::LogSaved(const QString& path, const QString& failure)
{
    if (!failure.isEmpty())
        dialogs_.ShowFailure(this,
                             tr("The log could not be saved to %1:\n%2").arg(QDir::toNativeSeparators(path), failure));
}
