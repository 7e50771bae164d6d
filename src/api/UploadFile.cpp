// Opening the upload's file, reading it, and telling when it changed meanwhile.
#include "api/UploadFile.h"

#include "api/ExchangeError.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::generic_category().message(error)); }

ExchangeError CannotOpen(const QString& path, const QString& reason)
{
    return ExchangeError(UploadFile::tr("Cannot open file \"%1\". %2").arg(path, reason));
}

QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return UploadFile::tr("a directory");
    if (S_ISFIFO(mode))
        return UploadFile::tr("a named pipe (FIFO)");
    if (S_ISSOCK(mode))
        return UploadFile::tr("a socket");
    if (S_ISCHR(mode))
        return UploadFile::tr("a character device");
    if (S_ISBLK(mode))
        return UploadFile::tr("a block device");
    return UploadFile::tr("no regular file");
}

ExchangeError NotRegular(const QString& path, mode_t mode)
{
    return CannotOpen(path,
                      UploadFile::tr("It is %1, not a regular file; only regular files are sent").arg(KindOf(mode)));
}

ExchangeError Unreadable(const QString& path, int error)
{
    return ExchangeError(
        UploadFile::tr("The file \"%1\" could not be read while it was being sent. %2").arg(path, SystemReason(error)));
}

ExchangeError Changed(const QString& path, const char* how)
{
    return ExchangeError(UploadFile::tr("The file \"%1\" changed while it was being sent (%2); the upload was stopped")
                             .arg(path, UploadFile::tr(how)));
}

// Looked at before it is opened: opening a device or a FIFO can block or have effects of its own.
int OpenRegularFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        throw CannotOpen(path, SystemReason(errno));
    if (!S_ISREG(status.st_mode))
        throw NotRegular(path, status.st_mode);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw CannotOpen(path, SystemReason(errno));
    return fd;
}

}  // namespace

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

UploadFile::UploadFile(const QString& path) : path_(path), fd_(OpenRegularFile(path))
{
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0)
        throw CannotOpen(path, SystemReason(errno));
    if (!S_ISREG(status.st_mode))  // replaced since the first look
        throw NotRegular(path, status.st_mode);

    // Advisory only: it keeps off writers that take POSIX or open-file-description locks, nobody else. An open file
    // description lock lasts exactly as long as this descriptor, whatever else the process opens and closes.
    struct flock readLock {};
    readLock.l_type = F_RDLCK;
    readLock.l_whence = SEEK_SET;
    if (::fcntl(fd_.get(), F_OFD_SETLK, &readLock) != 0 && (errno == EAGAIN || errno == EACCES))
        throw CannotOpen(path, UploadFile::tr("Another program holds a write lock on it"));
    ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    size_ = status.st_size;
    modifiedSeconds_ = status.st_mtim.tv_sec;
    modifiedNanoseconds_ = status.st_mtim.tv_nsec;
}

size_t UploadFile::ReadAt(char* buffer, size_t capacity, std::int64_t offset) const
{
    for (;;) {
        const ssize_t got = ::pread(fd_.get(), buffer, capacity, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Unreadable(path_, errno);
        if (got == 0)
            throw Changed(path_, QT_TRANSLATE_NOOP("UploadFile", "it became shorter"));
        return size_t(got);
    }
}

void UploadFile::CheckUnchanged() const
{
    char probe;
    ssize_t beyond;
    do
        beyond = ::pread(fd_.get(), &probe, 1, size_);
    while (beyond < 0 && errno == EINTR);
    struct stat status {};
    if (beyond < 0 || ::fstat(fd_.get(), &status) != 0)
        throw Unreadable(path_, errno);
    if (beyond > 0 || status.st_size > size_)
        throw Changed(path_, QT_TRANSLATE_NOOP("UploadFile", "it became longer"));
    if (status.st_size < size_)
        throw Changed(path_, QT_TRANSLATE_NOOP("UploadFile", "it became shorter"));
    if (status.st_mtim.tv_sec != modifiedSeconds_ || status.st_mtim.tv_nsec != modifiedNanoseconds_)
        throw Changed(path_, QT_TRANSLATE_NOOP("UploadFile", "it was written to"));
}
