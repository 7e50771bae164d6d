// The file upload: the multipart body on the wire, the file name and media type in its part header, and what
// happens when the file changes while it is sent.
#include "api/ExchangeError.h"
#include "api/MediaTypes.h"
#include "api/MultipartUpload.h"
#include "api/PartHeader.h"
#include "support/PeerEndpoint.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

class UploadTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const std::string& bytes) const
    {
        QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        return path;
    }

    // The exact body for one file part, with "{B}" where the boundary goes.
    static std::string Body(const std::string& boundary, const std::string& fileName, const std::string& type,
                            const std::string& content)
    {
        std::string body =
            "--{B}\r\n"
            "Content-Disposition: form-data; name=\"media\"; filename=\"" +
            fileName +
            "\"\r\n"
            "Content-Type: " +
            type +
            "\r\n"
            "Content-Transfer-Encoding: binary\r\n"
            "\r\n" +
            content +
            "\r\n"
            "--{B}--\r\n";
        for (size_t at = body.find("{B}"); at != std::string::npos; at = body.find("{B}"))
            body.replace(at, 3, boundary);
        return body;
    }

    // The boundary of a multipart request, checked against the form RFC 2046 allows.
    static std::string BoundaryOf(const RecordedRequest& request)
    {
        static const std::regex form("multipart/form-data; boundary=([0-9A-Za-z'()+_,./:=?-]{1,70})");
        std::smatch match;
        const std::string type = request.Header("Content-Type").value_or("");
        EXPECT_TRUE(std::regex_match(type, match, form)) << type;
        return match.size() > 1 ? match[1].str() : std::string();
    }

    QTemporaryDir dir;
    // Machine-independent: the built-in rows under a registry that names none of the extensions used here.
    MediaTypeTable types{Write("mime.types", "application/x-corvina-test\tctest\n").toStdString()};
};

size_t BoundaryLength(const FilePartBody& body)
{
    return body.ContentType().size() - std::strlen("multipart/form-data; boundary=");
}

std::string EveryByteValue()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

TEST_F(UploadTest, TheBodyIsThePartHeaderTheFileAndTheClosingLine)
{
    const struct {
        QString name;
        std::string content;
        std::string sentName;
        std::string type;
    } cases[] = {
        {QStringLiteral("bytes.bin"), EveryByteValue(), "bytes.bin", "application/octet-stream"},
        {QStringLiteral("empty.gif"), "", "empty.gif", "image/gif"},
        {QStringLiteral("notes.txt"), "line\r\n", "notes.txt", R"(text/plain; charset="us-ascii")"},
        {QStringLiteral("报告 2024.png"), "\x89PNG\r\n\x1a\n"s, "=?UTF-8?B?5oql5ZGK?= 2024.png", "image/x-png"},
        {QStringLiteral("PHOTO.JPG"), "jpg", "PHOTO.JPG", "image/jpeg"},
        {QStringLiteral("Scan.TIF"), "tif", "Scan.TIF", "image/x-tiff"},
        {QStringLiteral("scan.tiff"), "tiff", "scan.tiff", "application/octet-stream"},
        {QStringLiteral("README"), "no dot", "README", "application/octet-stream"},
        {QStringLiteral("draft."), "ends in a dot", "draft.", "application/octet-stream"},
    };
    TlsPeer peer;
    peer.Reply(Ok(R"({"errcode":0,"media_id":"m"})"));
    const QString url = QString::fromStdString(peer.BaseUrl()) + "/media/upload?access_token=T&type=image";
    std::set<std::string> boundaries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentName);
        const QString path = Write(c.name, c.content);
        EXPECT_EQ(HttpPostFile(PeerEndpoint(peer), url, UploadPartOf(QStringLiteral("media"), path, types)),
                  R"({"errcode":0,"media_id":"m"})");
        const RecordedRequest r = peer.Requests().back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/media/upload?access_token=T&type=image");
        const std::string boundary = BoundaryOf(r);
        const std::string expected = Body(boundary, c.sentName, c.type, c.content);
        EXPECT_EQ(r.body, expected);
        EXPECT_EQ(r.Header("Content-Length"), std::to_string(expected.size()));
        EXPECT_EQ(r.HeaderCount("Transfer-Encoding"), 0u);
        EXPECT_EQ(r.HeaderCount("Expect"), 0u);
        boundaries.insert(boundary);
    }
    EXPECT_EQ(boundaries.size(), std::size(cases));  // a fresh boundary for every upload
}

TEST_F(UploadTest, ARedirectThatKeepsThePostSendsTheWholeBodyAgain)
{
    std::string content(2 << 20, '\0');  // several reads long, so the second hop starts over from the middle
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char((i * 7919) >> 3);
    const QString path = Write(QStringLiteral("big.bin"), content);
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        TlsPeer peer;
        peer.Script({Answer(TlsPeer::HttpReply(status, "Moved", "", {{"Location", "/again"}})), Answer(Ok("{}"))});
        EXPECT_EQ(HttpPostFile(PeerEndpoint(peer), QString::fromStdString(peer.BaseUrl() + "/up"),
                               UploadPartOf(QStringLiteral("media"), path, types)),
                  "{}");
        const auto requests = peer.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].body, Body(BoundaryOf(requests[0]), "big.bin", "application/octet-stream", content));
        if (status == 303) {
            EXPECT_EQ(requests[1].method, "GET");
            EXPECT_EQ(requests[1].bodyLength, 0u);
            EXPECT_EQ(requests[1].HeaderCount("Content-Type"), 0u);
        } else {
            EXPECT_EQ(requests[1].method, "POST");
            EXPECT_EQ(requests[1].bodySha256Hex, requests[0].bodySha256Hex);
            EXPECT_EQ(requests[1].bodyLength, requests[0].bodyLength);
            EXPECT_EQ(requests[1].Header("Content-Type"), requests[0].Header("Content-Type"));
            EXPECT_EQ(requests[1].Header("Content-Length"), std::to_string(requests[0].bodyLength));
        }
    }
}

TEST_F(UploadTest, AFileOfSeveralGibibytesGetsItsExactLength)
{
    const QString path = Write(QStringLiteral("huge.bin"), "");
    constexpr std::int64_t kSize = 5LL << 30;  // sparse: no disk space, and past 32 bits
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kSize), 0);
    FilePartBody body(UploadPartOf(QStringLiteral("media"), path, types));
    const std::int64_t framing = std::int64_t(Body("", "huge.bin", "application/octet-stream", "").size()) +
                                 2 * std::int64_t(BoundaryLength(body));
    EXPECT_EQ(body.Size(), kSize + framing);

    // Only the request head is read, then the connection is reset: the exchange fails, what was sent counts.
    TlsPeer peer(PeerOptions{.readBody = false});
    peer.Handle([](const RecordedRequest&, PeerConnection& c) { c.Reset(); });
    EXPECT_THROW(HttpPostFile(PeerEndpoint(peer), QString::fromStdString(peer.BaseUrl() + "/up"),
                              UploadPartOf(QStringLiteral("media"), path, types)),
                 ExchangeError);
    ASSERT_EQ(peer.RequestCount(), 1u);
    EXPECT_EQ(peer.Requests()[0].Header("Content-Length"), std::to_string(body.Size()));
}

// Reads the whole body in small pieces; `change` runs once exactly `changeAfter` bytes have been read.
std::string ReadAll(RequestBody& body, std::int64_t changeAfter, const std::function<void()>& change)
{
    std::string out;
    char buffer[4096];
    bool changed = false;
    for (;;) {
        const std::int64_t read = std::int64_t(out.size());
        if (!changed && read == changeAfter) {
            change();
            changed = true;
        }
        const size_t n = body.Read(
            buffer, changed ? sizeof buffer : size_t(std::min<std::int64_t>(sizeof buffer, changeAfter - read)));
        if (n == 0)
            return out;
        out.append(buffer, n);
    }
}

// A read lease of the test's own on a file, which shows when a writer has begun to open it: the kernel then breaks
// every lease on the file, and the writer waits until they are let go.
class LeaseWatch {
public:
    explicit LeaseWatch(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_EQ(::fcntl(fd_, F_SETLEASE, F_RDLCK), 0) << std::strerror(errno);
    }
    ~LeaseWatch() { ::close(fd_); }
    LeaseWatch(const LeaseWatch&) = delete;
    LeaseWatch& operator=(const LeaseWatch&) = delete;

    bool WaitForBreak() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::fcntl(fd_, F_GETLEASE) == F_RDLCK) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    int fd_;
};

// Runs `run` on a thread of its own without CAP_LEASE: a file it does not own then gets no lease. Capabilities are
// per thread, so the rest of the suite keeps its own.
void WithoutLeaseRight(const std::function<void()>& run)
{
    std::thread thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
        data[CAP_TO_INDEX(CAP_LEASE)].effective &= ~CAP_TO_MASK(CAP_LEASE);
        ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
        run();
    });
    thread.join();
}

struct FileChange {
    const char* name;
    std::int64_t changeAfter;  // body bytes read before the change; -1: right after the file's last byte
    std::function<void(const std::string&)> change;
    const char* how;  // the change as size and time stamp tell it, where no lease is held
};

std::vector<FileChange> FileChanges()
{
    return {
        {"truncated before reading", 0, [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 10), 0); },
         "it became shorter"},
        {"emptied midway", 50000, [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); },
         "it became shorter"},
        {"appended to midway", 50000,
         [](const std::string& p) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(::write(fd, "more", 4), 4);
             ::close(fd);
         },
         "it became longer"},
        {"grown after its last byte was read", -1,
         [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 200000), 0); }, "it became longer"},
        {"overwritten in place", 50000,
         [](const std::string& p) {
             const int fd = ::open(p.c_str(), O_WRONLY);
             ASSERT_EQ(::pwrite(fd, "y", 1, 10), 1);
             ::close(fd);
         },
         "it was written to"},
    };
}

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString ChangedMessage(const QString& path, const char* how)
{
    return QStringLiteral("The file \"%1\" changed while it was being sent (%2); the upload was stopped")
        .arg(path, QString::fromLatin1(how));
}

// The file's owner holds a read lease while the body is read: a writer that opens the file, or truncates it, midway
// breaks it and fails the body at the next read, before the writer can change a byte (it waits for the lease).
TEST_F(UploadTest, AWriterOpeningTheFileWhileItIsSentFailsTheBody)
{
    const std::string content(100000, 'x');
    for (const FileChange& c : FileChanges()) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("changing.bin"), content);
        std::thread writer;
        {
            FilePartBody body(UploadPartOf(QStringLiteral("media"), path, types));
            const LeaseWatch watch(Native(path));
            const std::int64_t closingLine = std::int64_t(BoundaryLength(body)) + 8;
            try {
                ReadAll(body, c.changeAfter < 0 ? body.Size() - closingLine : c.changeAfter, [&] {
                    writer = std::thread([&] { c.change(Native(path)); });
                    ASSERT_TRUE(watch.WaitForBreak());
                });
                ADD_FAILURE() << "the whole body was read";
            } catch (const ExchangeError& e) {
                EXPECT_EQ(e.Kind(), FailureKind::File);
                EXPECT_EQ(e.Message(), ChangedMessage(path, "it was opened for writing"));
            }
        }
        // The body and the watch let go of the file: the writer goes on at once.
        writer.join();
    }

    // Unchanged, it reads to the end, and again after a rewind, which takes the lease again (an empty file too: it
    // is taken again with no byte to read).
    for (const std::string& steady : {content, std::string()}) {
        SCOPED_TRACE(steady.size());
        const QString path = Write(QStringLiteral("steady.bin"), steady);
        FilePartBody body(UploadPartOf(QStringLiteral("media"), path, types));
        const std::string first = ReadAll(body, 0, [] {});
        body.Rewind();
        EXPECT_EQ(ReadAll(body, 0, [] {}), first);
        EXPECT_EQ(std::int64_t(first.size()), body.Size());
    }
}

// Without a lease (a file of another user, or a file system that offers none) the size and modification time tell
// the change.
TEST_F(UploadTest, WithoutALeaseAChangeWhileTheFileIsSentFailsTheBody)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file whose lease is refused takes root: it is given to another user";
    const std::string content(100000, 'x');
    for (const FileChange& c : FileChanges()) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("changing.bin"), content);
        ASSERT_EQ(::chown(Native(path).c_str(), 65534, 65534), 0);
        // An old time stamp, so that a write in the same clock tick as the open still shows.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Native(path).c_str(), old, 0), 0);
        WithoutLeaseRight([&] {
            FilePartBody body(UploadPartOf(QStringLiteral("media"), path, types));
            const std::int64_t closingLine = std::int64_t(BoundaryLength(body)) + 8;  // CRLF "--" boundary "--" CRLF
            try {
                ReadAll(body, c.changeAfter < 0 ? body.Size() - closingLine : c.changeAfter,
                        [&] { c.change(Native(path)); });
                ADD_FAILURE() << "the whole body was read";
            } catch (const ExchangeError& e) {
                EXPECT_EQ(e.Kind(), FailureKind::File);
                EXPECT_EQ(e.Message(), ChangedMessage(path, c.how));
            }
        });
    }
}

// Anyone holding the file open for writing when the upload starts, a shared writable mapping included (through
// which it changes with neither size nor time stamp moving), refuses it before anything is sent.
TEST_F(UploadTest, AFileOpenForWritingIsNotSent)
{
    const QString path = Write(QStringLiteral("photo.png"), std::string(8 << 20, 'p'));
    const auto refused = [&](const char* how) {
        SCOPED_TRACE(how);
        TlsPeer peer;
        try {
            HttpPostFile(PeerEndpoint(peer), QString::fromStdString(peer.BaseUrl() + "/up"),
                         UploadPartOf(QStringLiteral("media"), path, types));
            ADD_FAILURE() << "the upload succeeded";
        } catch (const ExchangeError& e) {
            EXPECT_EQ(e.Kind(), FailureKind::File);
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot open file \"%1\". It is open for writing, in this or another "
                                                  "program, so it could change while it is sent")
                                       .arg(path));
        }
        EXPECT_EQ(peer.RequestCount(), 0u);
    };
    {
        const int writer = ::open(Native(path).c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        refused("a writer holds it open");
        ::close(writer);
    }
    {
        const int fd = ::open(Native(path).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        void* mapped = ::mmap(nullptr, 8 << 20, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        ::close(fd);
        std::memset(mapped, 'q', 8 << 20);  // every page dirty
        refused("a shared writable mapping, its descriptor closed");
        ::munmap(mapped, 8 << 20);
    }
    // With nobody writing, it goes.
    TlsPeer peer;
    EXPECT_EQ(HttpPostFile(PeerEndpoint(peer), QString::fromStdString(peer.BaseUrl() + "/up"),
                           UploadPartOf(QStringLiteral("media"), path, types)),
              "{}");
}

TEST_F(UploadTest, AFileThatShrinksBeforeARepeatedPostFailsTheExchange)
{
    const QString path = Write(QStringLiteral("photo.png"), std::string(300000, 'p'));
    TlsPeer peer;
    peer.Script({[&](const RecordedRequest&, PeerConnection& c) {
                     EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), 1000), 0);
                     c.Send(TlsPeer::HttpReply(307, "Again", "", {{"Location", "/again"}}));
                 },
                 Answer(Ok("{}"))});
    try {
        HttpPostFile(PeerEndpoint(peer), QString::fromStdString(peer.BaseUrl() + "/up"),
                     UploadPartOf(QStringLiteral("media"), path, types));
        ADD_FAILURE() << "the upload succeeded";
    } catch (const ExchangeError& e) {
        EXPECT_EQ(e.Kind(), FailureKind::File);
        EXPECT_EQ(e.Message(), "The file \"" + path +
                                   "\" changed while it was being sent (it became shorter); the upload was stopped");
    }
    EXPECT_EQ(peer.RequestCount(), 1u);  // the second request never became complete
}

TEST(FileNameAsSent, EncodesOnlyTheWordsThatNeedIt)
{
    const struct {
        QString path;
        std::string sent;
    } cases[] = {
        {QStringLiteral("/home/u/photo.png"), "photo.png"},
        {QStringLiteral("/数据/photo.png"), "photo.png"},
        {QStringLiteral("a b  c~.txt"), "a b  c~.txt"},
        {QStringLiteral("报告 2024.png"), "=?UTF-8?B?5oql5ZGK?= 2024.png"},
        {QStringLiteral("café.txt"), "=?UTF-8?B?Y2Fmw6kudHh0?="},
        // White space between encoded-words is lost when they are decoded, so it travels inside them.
        {QStringLiteral("中 文.txt"), "=?UTF-8?B?5LitIOaWhy50eHQ=?="},
        {QStringLiteral("中  文"), "=?UTF-8?B?5LitICDmloc=?="},
        {QStringLiteral("中  a"), "=?UTF-8?B?5Lit?=  a"},
        {QStringLiteral("中 a 文"), "=?UTF-8?B?5Lit?= a =?UTF-8?B?5paH?="},
        {QStringLiteral(" 中"), " =?UTF-8?B?5Lit?="},
        // A quote or backslash would end or escape the quoted filename parameter.
        {QStringLiteral("say \"hi\".txt"), "say =?UTF-8?B?ImhpIi50eHQ=?="},
        {QStringLiteral("tab\there.txt"), "=?UTF-8?B?dGFiCWhlcmUudHh0?="},
        // 45 bytes of UTF-8 fill one word of 72 characters; a character is never split between words.
        {QString(16, QChar(0x56FE)),
         "=?UTF-8?B?5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+5Zu+?= =?UTF-8?B?5Zu+?="},
        {QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀"),
         "=?UTF-8?B?8J+YgPCfmIDwn5iA8J+YgPCfmIDwn5iA8J+YgPCfmIDwn5iA8J+YgPCfmIA=?= =?UTF-8?B?8J+YgA==?="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const std::string sent = FileNameAsSent(c.path);
        EXPECT_EQ(sent, c.sent);
        for (size_t from = 0; from < sent.size();) {
            const size_t blank = std::min(sent.find(' ', from), sent.size());
            EXPECT_LE(blank - from, 75u);
            from = blank + 1;
        }
    }
}

TEST(MediaTypes, TheRegistryComesBeforeTheBuiltInRows)
{
    QTemporaryDir dir;
    const QString registry = dir.filePath(QStringLiteral("mime.types"));
    QFile file(registry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "# a comment naming png jpg\n"
        "image/png\t\t\tpng\n"
        "image/tiff  tiff TIF\n"
        "application/x-first dup\n"
        "application/x-second dup\n"
        "text/x-log;charset=utf-8 log\n"
        "no-slash-here bad\n"
        "application/x-no-extensions\n");
    file.close();
    const MediaTypeTable own(registry.toStdString());
    const MediaTypeTable builtIn((dir.filePath(QStringLiteral("missing.types"))).toStdString());
    const struct {
        const char* name;
        const char* withRegistry;
        const char* builtInOnly;
    } cases[] = {
        {"a.png", "image/png", "image/x-png"},
        {"A.PnG", "image/png", "image/x-png"},
        {"a.tif", "image/tiff", "image/x-tiff"},
        {"a.tiff", "image/tiff", "application/octet-stream"},
        {"a.jpg", "image/jpeg", "image/jpeg"},
        {"a.JPEG", "image/jpeg", "image/jpeg"},
        {"a.jpe", "image/jpeg", "image/jpeg"},
        {"a.gif", "image/gif", "image/gif"},
        {"a.bmp", "image/bmp", "image/bmp"},
        {"a.ico", "image/x-icon", "image/x-icon"},
        {"a.webp", "image/webp", "image/webp"},
        {"a.txt", "text/plain", "text/plain"},
        {"a.mp4", "video/mp4", "video/mp4"},
        {"a.dup", "application/x-first", "application/octet-stream"},
        {"a.log", "text/x-log;charset=utf-8", "application/octet-stream"},
        {"a.bad", "application/octet-stream", "application/octet-stream"},
        {"backup.tar.gz", "application/x-gzip", "application/x-gzip"},
        {"/photos.png/README", "application/octet-stream", "application/octet-stream"},
        {"draft.", "application/octet-stream", "application/octet-stream"},
        {".png", "image/png", "image/x-png"},
        {"", "application/octet-stream", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(own.TypeOf(QString::fromUtf8(c.name)), c.withRegistry);
        EXPECT_EQ(builtIn.TypeOf(QString::fromUtf8(c.name)), c.builtInOnly);
    }
}

TEST(MediaTypes, TextTypesNameTheirCharsetInQuotes)
{
    const struct {
        const char* type;
        const char* part;
    } cases[] = {
        {"text/plain", R"(text/plain; charset="us-ascii")"},
        {"TEXT/HTML", R"(TEXT/HTML; charset="us-ascii")"},
        {"text/x-log;charset=utf-8", R"(text/x-log; charset="utf-8")"},
        {R"(text/csv; CharSet="ISO-8859-1"; header=present)", R"(text/csv; header=present; charset="ISO-8859-1")"},
        {"image/x-png", "image/x-png"},
        {"application/json; charset=utf-8", "application/json; charset=utf-8"},
        {"textual/x", "textual/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartMediaType(c.type), c.part) << c.type;
}

}  // namespace
