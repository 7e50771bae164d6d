// The multipart body of an upload: read in any pieces, it is exactly the bytes its Size() announced beforehand (the
// Content-Length), the same again after a rewind; a file that shrinks or grows after it was opened fails the read
// before the body is complete, a lease's break or the size telling it. No descriptor outlives the body.
#include "FuzzSupport.h"
#include "api/ExchangeError.h"
#include "api/MultipartUpload.h"
#include "api/PartHeader.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

std::string directory;
std::unique_ptr<MediaTypeTable> mediaTypes;

int FirstFreeDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    FUZZ_REQUIRE(fd >= 0);
    ::close(fd);
    return fd;
}

void WriteFile(const QByteArray& path, std::string_view bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    FUZZ_REQUIRE(out.good());
}

// Reads the body to its end in pieces whose sizes come from `sizes`; stops at the first ExchangeError.
std::string ReadAll(FilePartBody& body, std::string_view sizes, bool& failed)
{
    std::string out;
    std::string buffer(512 * 1024, '\0');  // the largest piece the transport asks for
    failed = false;
    for (size_t k = 0;; ++k) {
        const unsigned char seed = sizes.empty() ? 0xFF : static_cast<unsigned char>(sizes[k % sizes.size()]);
        const size_t capacity = seed == 0xFF ? buffer.size() : 1 + seed % 97;
        size_t n = 0;
        try {
            n = body.Read(buffer.data(), capacity);
        } catch (const ExchangeError&) {
            failed = true;
            return out;
        }
        FUZZ_REQUIRE(n <= capacity);
        if (n == 0)
            return out;
        out.append(buffer.data(), n);
        FUZZ_REQUIRE(std::int64_t(out.size()) <= body.Size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvina-fuzz-XXXXXX";
    FUZZ_REQUIRE(::mkdtemp(pattern.data()) != nullptr);
    directory = pattern;
    std::atexit([] { std::filesystem::remove_all(directory); });
    WriteFile(QFile::encodeName(QString::fromStdString(directory + "/mime.types")),
              "text/x-one;charset=utf-8 one\ntext/x-two;Charset=\"\";format=flowed two\nimage/png png PNG\n");
    mediaTypes = std::make_unique<MediaTypeTable>(directory + "/mime.types");
    return 0;
}

// The input: a first byte that chooses what happens to the file after it was opened (bit 0: it shrinks, bit 1: it
// grows); the file name up to a line feed; the file's bytes, whose first eight also give the sizes of the pieces read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input = BytesOf(data, size);
    if (input.empty())
        return 0;
    const unsigned char mode = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    const size_t lineEnd = input.find('\n');
    if (lineEnd == std::string_view::npos)
        return 0;
    QString name = QString::fromUtf8(input.data(), qsizetype(lineEnd)).left(60);
    name.remove(u'/').remove(QChar(u'\0'));
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("x");
    const std::string_view content = input.substr(lineEnd + 1);
    const QString path = QString::fromStdString(directory) + u'/' + name;
    const QByteArray native = QFile::encodeName(path);
    WriteFile(native, content);
    // Measured here, not once: libFuzzer's own symbolizer may take descriptors between two inputs.
    const int freeBefore = FirstFreeDescriptor();

    std::thread writer;
    int watch = -1;
    {
        FilePartBody body(UploadPartOf(QStringLiteral("media"), path, *mediaTypes));
        const std::string prefix = "multipart/form-data; boundary=";
        FUZZ_REQUIRE(body.ContentType().starts_with(prefix));
        const std::string boundary = body.ContentType().substr(prefix.size());
        FUZZ_REQUIRE(!boundary.empty() && boundary.size() <= 70);
        const std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"media\"; filename=\"" +
                                 FileNameAsSent(path) +
                                 "\"\r\nContent-Type: " + PartMediaType(mediaTypes->TypeOf(path)) +
                                 "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
        FUZZ_REQUIRE(head.find(boundary, 2 + boundary.size()) == std::string::npos);
        const std::string expected = head + std::string(content) + "\r\n--" + boundary + "--\r\n";
        FUZZ_REQUIRE(body.Size() == std::int64_t(expected.size()));

        const bool shrinks = (mode & 1) && !content.empty();
        const bool grows = (mode & 2) && !shrinks;
        // By value: the writer may finish after this scope, once the body has let go of the file.
        const auto change = [native, content, shrinks, grows] {
            if (shrinks)
                FUZZ_REQUIRE(::truncate(native.constData(), off_t(content.size() / 2)) == 0);
            if (grows)
                WriteFile(native, std::string(content) + "+");
        };
        // Where the body holds a read lease, the writer waits for it to go: the change runs beside the reading, which
        // goes on once a lease of this harness's own shows the writer has begun.
        if (shrinks || grows) {
            watch = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            FUZZ_REQUIRE(watch >= 0);
            if (::fcntl(watch, F_SETLEASE, F_RDLCK) == 0) {
                writer = std::thread(change);
                while (::fcntl(watch, F_GETLEASE) == F_RDLCK)
                    std::this_thread::yield();
            } else {
                change();
            }
        }

        bool failed = false;
        const std::string sent = ReadAll(body, content.substr(0, 8), failed);
        FUZZ_REQUIRE(expected.starts_with(sent));
        if (shrinks || grows) {
            FUZZ_REQUIRE(failed && sent.size() < expected.size());
        } else {
            FUZZ_REQUIRE(!failed && sent == expected);
            body.Rewind();
            FUZZ_REQUIRE(ReadAll(body, {}, failed) == expected && !failed);
        }
    }
    if (watch >= 0)
        ::close(watch);
    if (writer.joinable())
        writer.join();
    ::unlink(native.constData());
    FUZZ_REQUIRE(FirstFreeDescriptor() == freeBefore);
    return 0;
}
