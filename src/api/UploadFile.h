// The file of an upload, guarded while it is read: only a regular file, held open under a read lock and, where the
// system grants one, a read lease; any change to it while it is sent is a failure rather than a body that is not the
// file.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>

// Owns one open file descriptor and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class UploadFile {
    Q_DECLARE_TR_FUNCTIONS(UploadFile)

public:
    // Opens the file; throws ExchangeError "Cannot open file "<path>". <reason>" when it cannot, when it is no
    // regular file, when another program holds a write lock on it, or when, leases being granted, anyone holds it
    // open for writing.
    explicit UploadFile(const QString& path);

    // The size when it was opened; every read is measured against it.
    std::int64_t Size() const { return size_; }

    // Reads up to `capacity` bytes at `offset` < Size(), at least one; throws ExchangeError when the file cannot be
    // read or ends before Size().
    size_t ReadAt(char* buffer, size_t capacity, std::int64_t offset);

    // Throws ExchangeError when the file has grown, shrunk or been written to since it was opened, or when anyone
    // has opened it for writing meanwhile (its lease broke).
    void CheckUnchanged();

    // Once every byte has been read and checked: a writer that opens the file from now on need not wait for the
    // server's reply. Should a redirect ask for the file again, the next read takes a lease again, and fails when
    // someone holds the file open for writing then.
    void LetGoOfLease();

private:
    // Throws when the lease has broken; takes it again after LetGoOfLease.
    void CheckLease();

    QString path_;
    FileDescriptor fd_;
    std::int64_t size_ = 0;
    std::int64_t modifiedSeconds_ = 0;
    long modifiedNanoseconds_ = 0;
    bool leased_ = false;  // without a lease only the size and modification time tell a change
    bool leaseLetGo_ = false;
};
