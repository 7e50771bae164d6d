// Saving the log's text off the window's thread.
#pragma once

#include <QObject>
#include <QString>

class QThread;

// Writes a text file (SaveTextFile) on a thread of its own, so that a log of many megabytes does not hold up the
// window, and tells the outcome on the thread that asked.
class LogSaver : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~LogSaver() override;  // waits for a save that is still being written

    bool Busy() const { return thread_ != nullptr; }
    // Starts writing `text` to `path`; nothing happens while another save is still busy.
    void Save(const QString& path, QString text);

signals:
    // `failure` is the reason, empty when the file was written.
    void Finished(const QString& path, const QString& failure);

private:
    QThread* thread_ = nullptr;
};
