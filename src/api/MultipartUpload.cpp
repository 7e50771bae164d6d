#include "api/MultipartUpload.h"

#include "api/ExchangeError.h"
#include "api/Utf8.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

ExchangeError CannotOpen(const QString& path, const QString& reason)
{
    return ExchangeError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    return QStringLiteral("no regular file");
}

ExchangeError NotRegular(const QString& path, mode_t mode)
{
    return CannotOpen(path,
                      QStringLiteral("It is %1, not a regular file; only regular files are sent").arg(KindOf(mode)));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::string NewBoundary()
{
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    std::string boundary = "--------CorvinaFormBoundary";
    for (int i = 0; i < 24; ++i)
        boundary += kAlphabet[random() % (sizeof kAlphabet - 1)];
    return boundary;
}

bool IsPlainChar(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() <= 0x7E && c != u'"' && c != u'\\';
}

bool NeedsEncoding(const QString& word)
{
    return !std::all_of(word.begin(), word.end(), IsPlainChar);
}

// "=?UTF-8?B?" and "?=" leave 63 of an encoded-word's 75 characters for Base64, which holds 45 bytes in 60. A word
// ends before a character that would not fit: every word decodes to whole characters on its own.
std::string EncodedWords(const QString& text)
{
    constexpr size_t kBytesPerWord = 45;
    std::string words;
    std::string pending;
    const auto flush = [&] {
        if (!words.empty())
            words += ' ';
        words += "=?UTF-8?B?" + QByteArray::fromStdString(pending).toBase64().toStdString() + "?=";
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const std::string character = EncodeUtf8(text.mid(i, units));
        if (pending.size() + character.size() > kBytesPerWord)
            flush();
        pending += character;
        i += units;
    }
    if (!pending.empty())
        flush();
    return words;
}

}  // namespace

std::string FileNameAsSent(const QString& filePath)
{
    const QString name = filePath.mid(filePath.lastIndexOf(u'/') + 1);
    if (std::all_of(name.begin(), name.end(), IsPlainChar))
        return name.toStdString();
    // White space between two encoded-words is dropped when they are decoded, so the blanks between words that both
    // need encoding go inside the encoded text; blanks next to a plain word stay as they are.
    const QStringList words = name.split(u' ');
    std::string sent;
    for (qsizetype i = 0; i < words.size();) {
        if (i > 0)
            sent += ' ';
        if (!NeedsEncoding(words[i])) {
            sent += words[i].toStdString();
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            if (NeedsEncoding(words[j]))
                end = j + 1;
            else if (!words[j].isEmpty())
                break;
        }
        sent += EncodedWords(words.mid(i, end - i).join(u' '));
        i = end;
    }
    return sent;
}

std::string PartMediaType(const std::string& mediaType)
{
    const auto trim = [](std::string text) {
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!text.empty() && blank(text.back()))
            text.pop_back();
        text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
        return text;
    };
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return text;
    };
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t semicolon = mediaType.find(';', from);
        parts.push_back(trim(mediaType.substr(from, semicolon - from)));
        if (semicolon == std::string::npos)
            break;
        from = semicolon + 1;
    }
    if (lower(parts[0].substr(0, parts[0].find('/'))) != "text")
        return mediaType;

    std::string type = parts[0];
    std::string charset = "us-ascii";
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t equals = parts[i].find('=');
        if (lower(trim(parts[i].substr(0, equals))) == "charset" && equals != std::string::npos) {
            std::string value = trim(parts[i].substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (!value.empty())
                charset = value;
        } else if (!parts[i].empty()) {
            type += "; " + parts[i];
        }
    }
    return type + "; charset=\"" + charset + "\"";
}

FilePartBody::FilePartBody(const QString& fieldName, const QString& filePath, const MediaTypeTable& mediaTypes)
    : path_(filePath)
{
    const std::string mediaType = PartMediaType(mediaTypes.TypeOf(filePath));
    const std::string partHeader = "Content-Disposition: form-data; name=\"" + fieldName.toStdString() +
                                   "\"; filename=\"" + FileNameAsSent(filePath) + "\"\r\nContent-Type: " + mediaType +
                                   "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    std::string boundary = NewBoundary();
    while (partHeader.find(boundary) != std::string::npos)
        boundary = NewBoundary();
    contentType_ = "multipart/form-data; boundary=" + boundary;
    head_ = "--" + boundary + "\r\n" + partHeader;
    tail_ = "\r\n--" + boundary + "--\r\n";

    // Looked at before it is opened: opening a device or a FIFO can block or have effects of its own.
    const QByteArray native = QFile::encodeName(filePath);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        throw CannotOpen(filePath, SystemReason(errno));
    if (!S_ISREG(status.st_mode))
        throw NotRegular(filePath, status.st_mode);
    Descriptor file(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        throw CannotOpen(filePath, SystemReason(errno));
    if (::fstat(file.get(), &status) != 0)
        throw CannotOpen(filePath, SystemReason(errno));
    if (!S_ISREG(status.st_mode))  // replaced since the first look
        throw NotRegular(filePath, status.st_mode);

    // Advisory only: it keeps off writers that take POSIX or open-file-description locks, nobody else. An open file
    // description lock lasts exactly as long as this descriptor, whatever else the process opens and closes.
    struct flock readLock {};
    readLock.l_type = F_RDLCK;
    readLock.l_whence = SEEK_SET;
    if (::fcntl(file.get(), F_OFD_SETLK, &readLock) != 0 && (errno == EAGAIN || errno == EACCES))
        throw CannotOpen(filePath, QStringLiteral("Another program holds a write lock on it"));
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    fileSize_ = status.st_size;
    modifiedSeconds_ = status.st_mtim.tv_sec;
    modifiedNanoseconds_ = status.st_mtim.tv_nsec;
    fd_ = file.release();
}

FilePartBody::~FilePartBody()
{
    ::close(fd_);
}

std::int64_t FilePartBody::Size() const
{
    return std::int64_t(head_.size()) + fileSize_ + std::int64_t(tail_.size());
}

void FilePartBody::Rewind()
{
    position_ = 0;
    fileChecked_ = false;
}

size_t FilePartBody::Read(char* buffer, size_t capacity)
{
    const std::int64_t headEnd = std::int64_t(head_.size());
    const std::int64_t fileEnd = headEnd + fileSize_;
    const std::int64_t end = Size();
    size_t filled = 0;
    while (filled < capacity && position_ < end) {
        const auto room = [&](std::int64_t segmentEnd) {
            return size_t(std::min<std::int64_t>(std::int64_t(capacity - filled), segmentEnd - position_));
        };
        size_t n = 0;
        if (position_ < headEnd) {
            n = room(headEnd);
            std::memcpy(buffer + filled, head_.data() + position_, n);
        } else if (position_ < fileEnd) {
            const ssize_t got = ::pread(fd_, buffer + filled, room(fileEnd), position_ - headEnd);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw ExchangeError(QStringLiteral("The file \"%1\" could not be read while it was being sent. %2")
                                        .arg(path_, SystemReason(errno)));
            if (got == 0)
                throw ExchangeError(QStringLiteral("The file \"%1\" changed while it was being sent (it became "
                                                   "shorter); the upload was stopped")
                                        .arg(path_));
            n = size_t(got);
        } else {
            // Before the closing line goes out, so that a server never sees a complete body that is not the file.
            if (!fileChecked_) {
                CheckFileUnchanged();
                fileChecked_ = true;
            }
            n = room(end);
            std::memcpy(buffer + filled, tail_.data() + (position_ - fileEnd), n);
        }
        filled += n;
        position_ += std::int64_t(n);
    }
    return filled;
}

void FilePartBody::CheckFileUnchanged()
{
    const auto changed = [this](const char* how) {
        return ExchangeError(
            QStringLiteral("The file \"%1\" changed while it was being sent (%2); the upload was stopped")
                .arg(path_, QString::fromLatin1(how)));
    };
    char probe;
    ssize_t beyond;
    do
        beyond = ::pread(fd_, &probe, 1, fileSize_);
    while (beyond < 0 && errno == EINTR);
    struct stat status {};
    if (beyond < 0 || ::fstat(fd_, &status) != 0)
        throw ExchangeError(QStringLiteral("The file \"%1\" could not be read while it was being sent. %2")
                                .arg(path_, SystemReason(errno)));
    if (beyond > 0 || status.st_size > fileSize_)
        throw changed("it became longer");
    if (status.st_size < fileSize_)
        throw changed("it became shorter");
    if (status.st_mtim.tv_sec != modifiedSeconds_ || status.st_mtim.tv_nsec != modifiedNanoseconds_)
        throw changed("it was written to");
}

QString HttpPostFile(const Endpoint& endpoint, const QString& url, const QString& fieldName, const QString& filePath,
                     const MediaTypeTable& mediaTypes)
{
    FilePartBody body(fieldName, filePath, mediaTypes);
    return SendRequest(endpoint, url, QString::fromLatin1(body.ContentType()), &body);
}

QString HttpPostFile(const Endpoint& endpoint, const QString& url, const QString& fieldName, const QString& filePath)
{
    return HttpPostFile(endpoint, url, fieldName, filePath, MediaTypeTable::System());
}
