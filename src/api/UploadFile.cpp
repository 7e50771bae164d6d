// Opening the upload's file, reading it, and telling when it changed meanwhile.
#include "api/UploadFile.h"

#include "api/ExchangeError.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::generic_category().message(error)); }

ExchangeError CannotOpen(const QString& path, const QString& reason)
{
    return ExchangeError(FailureKind::File, UploadFile::tr("Cannot open file \"%1\". %2").arg(path, reason));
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
        FailureKind::File,
        UploadFile::tr("The file \"%1\" could not be read while it was being sent. %2").arg(path, SystemReason(error)));
}

ExchangeError Changed(const QString& path, const char* how)
{
    return ExchangeError(FailureKind::File,
                         UploadFile::tr("The file \"%1\" changed while it was being sent (%2); the upload was stopped")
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

void OnLeaseBreak(int) {}

// The kernel tells a lease's holder that a writer wants the file with SIGIO, whose default action ends the process.
// The break is read from F_GETLEASE, so the signal only has to do no harm; a handler someone else installed stays.
void KeepLeaseBreakSignalHarmless()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            return;
        struct sigaction harmless {};
        harmless.sa_handler = OnLeaseBreak;
        sigemptyset(&harmless.sa_mask);
        harmless.sa_flags = SA_RESTART;
        ::sigaction(SIGIO, &harmless, nullptr);
    });
}

// A read lease is refused while anyone holds the file open for writing (a shared writable mapping included), and
// breaks when anyone opens it for writing or truncates it; that writer then waits, up to the system's
// lease-break-time, until the lease is let go. Returns whether one is held: the file's owner (or a holder of
// CAP_LEASE) gets one where the file system offers leases, anyone else goes without.
bool TakeReadLease(int fd, const QString& path)
{
    KeepLeaseBreakSignalHarmless();
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        return true;
    if (errno == EAGAIN)
        throw CannotOpen(path, UploadFile::tr("It is open for writing, in this or another program, so it could change "
                                              "while it is sent"));
    return false;  // EACCES: not the owner; EINVAL: no leases on this file system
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
    leased_ = TakeReadLease(fd_.get(), path);
    ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    size_ = status.st_size;
    modifiedSeconds_ = status.st_mtim.tv_sec;
    modifiedNanoseconds_ = status.st_mtim.tv_nsec;
}

size_t UploadFile::ReadAt(char* buffer, size_t capacity, std::int64_t offset)
{
    CheckLease();
    for (;;) {
        const ssize_t got = ::pread(fd_.get(), buffer, capacity, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Unreadable(path_, errno);
        if (got == 0)
            throw Changed(path_, QT_TRANSLATE_NOOP("UploadFile", "it became shorter"));
        // After the read: while the lease stands, no writer has opened the file, so these bytes are the file's.
        CheckLease();
        return size_t(got);
    }
}

void UploadFile::CheckLease()
{
    if (!leased_)
        return;
    if (leaseLetGo_) {
        // Read again after a redirect: a writer that holds the file open now has had it since the lease went.
        if (::fcntl(fd_.get(), F_SETLEASE, F_RDLCK) != 0)
            throw Changed(path_, QT_TRANSLATE_NOOP("UploadFile", "it was opened for writing"));
        leaseLetGo_ = false;
    }
    if (::fcntl(fd_.get(), F_GETLEASE) != F_RDLCK)
        throw Changed(path_, QT_TRANSLATE_NOOP("UploadFile", "it was opened for writing"));
}

void UploadFile::LetGoOfLease()
{
    if (leased_ && !leaseLetGo_ && ::fcntl(fd_.get(), F_SETLEASE, F_UNLCK) == 0)
        leaseLetGo_ = true;
}

void UploadFile::CheckUnchanged()
{
    CheckLease();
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
