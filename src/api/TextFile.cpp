// Writing a text file through QSaveFile, onto a regular file only.
#include "api/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

struct TextFileText {
    Q_DECLARE_TR_FUNCTIONS(TextFile)
};

// A write past the process's file-size limit (ulimit -f) raises SIGXFSZ, whose default action ends the process and
// loses everything the window holds. Ignored, the write fails with EFBIG instead, and the failure is shown. Left
// alone where a handler of another part of the process already takes it.
void IgnoreFileSizeSignal()
{
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

// Why the existing file at `path` (a link followed) is no place to write, or nothing when it is a regular file or
// does not exist. `mode` gets the permissions that the written file has: those of the file it replaces, else only
// the user's, as a log holds personal data.
QString RefusedTarget(const QString& path, mode_t& mode)
{
    mode = S_IRUSR | S_IWUSR;
    const QByteArray native = QFile::encodeName(path);
    struct stat target {};
    if (::stat(native.constData(), &target) != 0) {
        struct stat link {};
        if (errno == ENOENT && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return TextFileText::tr("it is a symbolic link to a file that does not exist");
        return {};  // the save itself says why it cannot be made
    }
    if (S_ISREG(target.st_mode)) {
        mode = target.st_mode & 07777;
        return {};
    }
    if (S_ISDIR(target.st_mode))
        return TextFileText::tr("it is a folder, not a regular file");
    if (S_ISFIFO(target.st_mode))
        return TextFileText::tr("it is a named pipe (FIFO), not a regular file");
    if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode))
        return TextFileText::tr("it is a device, not a regular file");
    if (S_ISSOCK(target.st_mode))
        return TextFileText::tr("it is a socket, not a regular file");
    return TextFileText::tr("it is not a regular file");
}

}  // namespace

QString SaveTextFile(const QString& path, const QString& text)
{
    IgnoreFileSizeSignal();
    mode_t mode = 0;
    if (QString refused = RefusedTarget(path, mode); !refused.isEmpty())
        return refused;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Before any byte is written, so that no other user can read the new file while it grows.
    if (::fchmod(file.handle(), mode) != 0) {
        QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return reason;
    }
    const QByteArray bytes = text.toUtf8();
    // A write the disk or a size limit cuts short reports no error; the next one tells why.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        written += n;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
