// The window's side of the runner: what the runner brings back put into the controls and the log.
#include "app/TForm1.h"

#include "api/WireCapture.h"
#include "app/Announcement.h"
#include "app/ExchangeProgress.h"
#include "app/LogView.h"
#include "ui_TForm1.h"

#include <QPushButton>

void TForm1::ConnectRunner()
{
    OperationRunner* runner = runner_.get();
    connect(runner, &OperationRunner::StateChanged, this, [this](OperationRunner::State state) {
        if (state != OperationRunner::State::Idle)
            return;
        for (QPushButton* button : operationButtons_) {
            if (button->isDown())
                pressedDuringOperation_.insert(button);
        }
    });
    // The user closed the window while the operation ran.
    connect(runner, &OperationRunner::ReadyToClose, this, &QWidget::close);
    connect(runner, &OperationRunner::CaptionChanged, this,
            [this](const QString& caption) { progress_->SetCaption(caption); });
    connect(runner, &OperationRunner::KeyMissing, this,
            [this](bool secret) { (secret ? ui_->edit_AppSecret : ui_->edit_AppKey)->setFocus(); });
    connect(runner, &OperationRunner::MediaIdReceived, this, [this](MediaIdTarget target, const QString& mediaId) {
        (target == MediaIdTarget::ChatIcon ? ui_->Edit_icon2 : ui_->edmedia_id)->setText(mediaId);
    });
    connect(runner, &OperationRunner::ReplyReceived, this,
            [this](const QString& header, const QString& body, const std::shared_ptr<const RequestRecord>& sent,
                   const std::shared_ptr<ExchangeRecord>& record) {
                AppendLogEntry(header, body, sent);
                record->logEntry = int(ui_->mmLogs->Entries().size()) - 1;
            });
}

QString TForm1::WriteHar(const QString& path, ExchangeRecords records) const
{
    const LogView* log = ui_->mmLogs;
    const HarSources sources{.loggedReply =
                                 [log](int entry) {
                                     if (entry < 0 || size_t(entry) >= log->Entries().size())
                                         return QString();
                                     return log->Document().EntryBody(entry).toString();
                                 },
                             .secrets = {AccessToken, TypedKeys().appSecret}};
    return WriteHarFile(path, records, sources);
}

AppKeys TForm1::TypedKeys() const { return {ui_->edit_AppKey->text(), ui_->edit_AppSecret->text()}; }

void TForm1::AppendLogEntry(const QString& header, const QString& body, std::shared_ptr<const RequestRecord> request)
{
    ui_->mmLogs->AppendEntry(header, body, std::move(request));
    // Whoever cannot see the pane hears that the press brought something back, and what.
    Announce(this, ReplyAnnouncement(header, body));
}
