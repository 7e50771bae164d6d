// The window's answers to the actions of the log and of the list of exchanges: sending an exchange again, exporting
// exchanges as HAR, and saving the log (the save dialog, then the file written off the window's thread by LogSaver, a
// failure in the failure box).
#include "app/TForm1.h"

#include "api/HarExport.h"
#include "app/ExchangePane.h"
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
    auto* actions = new LogEntryActions(ui_->mmLogs);
    actions->Follow(&Exchanges());
    connect(actions, &LogEntryActions::SaveLogRequested, this, &TForm1::SaveLog);
    // After the menu that asked for it has closed: the exchange runs an event loop of its own.
    connect(
        actions, &LogEntryActions::SendAgainRequested, this,
        [this](const std::shared_ptr<const ExchangeRecord>& record) { SendAgain(*record); }, Qt::QueuedConnection);
    exchangePane_ = new ExchangePane(*ui_->mmLogs, *actions, Exchanges(), *this);
    connect(exchangePane_, &ExchangePane::ExportRequested, this, &TForm1::ExportExchanges);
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
    const QString path = dialogs_.ChooseSaveFile(proposed);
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
    dialogs_.ShowFailure(tr("The log could not be saved to %1:\n%2").arg(QDir::toNativeSeparators(path), failure));
    // The dialog again on the same path, to save elsewhere or under another name, until the user saves or cancels.
    ChooseAndSaveLog(path);
}

void TForm1::ExportExchanges(const std::vector<std::shared_ptr<const ExchangeRecord>>& records)
{
    if (records.empty())
        return;
    const QDir folder = saveFolder_.isEmpty() ? QDir::home() : QDir(saveFolder_);
    QString path =
        folder.filePath(QDateTime::currentDateTime().toString(QStringLiteral("'corvina-'yyyyMMdd-HHmmss'.har'")));
    // The replies the log holds, and the secrets to mask in them: the token and the AppSecret.
    HarSources sources;
    sources.loggedReply = [this](int entry) {
        return entry >= 0 && entry < int(ui_->mmLogs->Entries().size())
                   ? ui_->mmLogs->Document().EntryBody(entry).toString()
                   : QString();
    };
    for (const QString& secret : {AccessToken, TypedKeys().appSecret})
        if (!secret.isEmpty())
            sources.secrets << secret;
    // As for the log: the dialog again on the same path after a failure, until the file is written or the dialog
    // cancelled.
    while (!(path = dialogs_.ChooseSaveFile(path)).isEmpty()) {
        const QString failure = WriteHarFile(path, records, sources);
        if (failure.isEmpty()) {
            saveFolder_ = QFileInfo(path).absolutePath();
            return;
        }
        dialogs_.ShowFailure(
            tr("The exchanges could not be exported to %1:\n%2").arg(QDir::toNativeSeparators(path), failure));
    }
}
