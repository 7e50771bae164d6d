// The multipart body of an upload: boundary, part header, the file streamed from disk, closing line.
#include "api/MultipartUpload.h"

#include "api/WireCapture.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Builds a multipart body around a file and hands it out piece by piece, without loading the file
// into memory. The FilePartBody constructor prepares the head and tail strings around a random
// boundary, and Read then serves head, file and tail as one continuous stream, tracked by a single
// position. Rewind sets that position back for another pass. HttpPostFile creates the body and
// passes it to SendRequest.
std::string NewBoundary()
{
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    std::string boundary = "--------CorvinaFormBoundary";
    for (int i = 0; i < 24; ++i)
        boundary += kAlphabet[random() % (sizeof kAlphabet - 1)];
    return boundary;
}

}  // namespace

FilePartBody::FilePartBody(const UploadPart& part) : file_(part.filePath)
{
    std::string boundary = NewBoundary();
    while (part.header.find(boundary) != std::string::npos)
        boundary = NewBoundary();
    contentType_ = "multipart/form-data; boundary=" + boundary;
    head_ = "--" + boundary + "\r\n" + part.header;
    tail_ = "\r\n--" + boundary + "--\r\n";
}

std::int64_t FilePartBody::Size() const
{
    return std::int64_t(head_.size()) + file_.Size() + std::int64_t(tail_.size());
}

void FilePartBody::Rewind()
{
    position_ = 0;
    fileChecked_ = false;
}

// Fills the buffer across segment borders and returns 0 once the position reaches the end. With a
// head of 200 bytes, a file of 1000 and a tail of 60, a call for 100 bytes at position 1150 takes
// 50 from the file, then 50 from the tail.
size_t FilePartBody::Read(char* buffer, size_t capacity)
{
    const std::int64_t headEnd = std::int64_t(head_.size());
    const std::int64_t fileEnd = headEnd + file_.Size();
    const std::int64_t end = Size();
    size_t filled = 0;
    while (filled < capacity && position_ < end) {
        // Limits a copy to both the space left in the buffer and the bytes left in the segment.
        const auto room = [&](std::int64_t segmentEnd) {
            return size_t(std::min<std::int64_t>(std::int64_t(capacity - filled), segmentEnd - position_));
        };
        size_t n = 0;
        if (position_ < headEnd) {
            n = room(headEnd);
            std::memcpy(buffer + filled, head_.data() + position_, n);
        } else if (position_ < fileEnd) {
            // The position moves by what ReadAt returns, not by what was asked for, so a short
            // read is continued on the next turn.
            n = file_.ReadAt(buffer + filled, room(fileEnd), position_ - headEnd);
        } else {
            // Before the closing line goes out, so that a server never sees a complete body that is not the file.
            if (!fileChecked_) {
                file_.CheckUnchanged();
                file_.LetGoOfLease();
                // The tail may be spread over several calls; the flag keeps the check to one per
                // pass.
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

QString HttpPostFile(const Endpoint& endpoint, const QString& url, const UploadPart& part)
{
    FilePartBody body(part);
    if (endpoint.capture)
        endpoint.capture->record->filePart = body.AsSent();
    return SendRequest(endpoint, url, QString::fromLatin1(body.ContentType()), &body);
}

QString HttpPostFile(const Endpoint& endpoint, const QString& url, const QString& fieldName, const QString& filePath)
{
    return HttpPostFile(endpoint, url, UploadPartOf(fieldName, filePath, MediaTypeTable::System()));
}
