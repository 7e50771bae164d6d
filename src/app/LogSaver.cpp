// The log saver's worker thread.
#include "app/LogSaver.h"

#include "api/TextFile.h"

#include <QThread>

#include <memory>

LogSaver::~LogSaver()
{
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void LogSaver::Save(const QString& path, QString text)
{
    if (Busy())
        return;
    auto failure = std::make_shared<QString>();
    // The copy of the text shares the pane's; the pane appending meanwhile copies its own.
    thread_ = QThread::create([path, text = std::move(text), failure] { *failure = SaveTextFile(path, text); });
    connect(thread_, &QThread::finished, this, [this, path, failure] {
        thread_->deleteLater();
        thread_ = nullptr;
        emit Finished(path, *failure);
    });
    thread_->start();
}
