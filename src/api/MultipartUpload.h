#pragma once

#include "api/Endpoint.h"
#include "api/MediaTypes.h"
#include "api/Transport.h"

#include <QString>
#include <cstdint>
#include <string>

// A multipart/form-data POST of one file part (RFC 7578) under the given field name; the reply text as HttpPostJson
// gives it. Only a regular file is sent. It is opened before anything is sent, held open with a read lock until the
// exchange ends, and streamed from disk while the body goes out; a file that cannot be opened, or that changes size
// or is written to meanwhile, fails with an ExchangeError. The part's media type comes from the system's table.
QString HttpPostFile(const Endpoint& endpoint, const QString& url, const QString& fieldName, const QString& filePath);
QString HttpPostFile(const Endpoint& endpoint, const QString& url, const QString& fieldName, const QString& filePath,
                     const MediaTypeTable& mediaTypes);

// The body of that POST:
//   "--" boundary CRLF
//   "Content-Disposition: form-data; name="<field>"; filename="<name as sent>"" CRLF
//   "Content-Type: " <part media type> CRLF
//   "Content-Transfer-Encoding: binary" CRLF
//   CRLF
//   the file's bytes CRLF
//   "--" boundary "--" CRLF
class FilePartBody final : public RequestBody {
public:
    // Opens the file; throws ExchangeError "Cannot open file "<path>". <reason>" when it cannot or it is no regular
    // file.
    FilePartBody(const QString& fieldName, const QString& filePath, const MediaTypeTable& mediaTypes);
    ~FilePartBody() override;
    FilePartBody(const FilePartBody&) = delete;
    FilePartBody& operator=(const FilePartBody&) = delete;

    // "multipart/form-data; boundary=" followed by this body's boundary, made afresh for each body.
    const std::string& ContentType() const { return contentType_; }

    std::int64_t Size() const override;
    void Rewind() override;
    size_t Read(char* buffer, size_t capacity) override;

private:
    void CheckFileUnchanged();

    QString path_;
    int fd_ = -1;
    std::int64_t fileSize_ = 0;
    std::int64_t modifiedSeconds_ = 0;
    long modifiedNanoseconds_ = 0;
    std::string contentType_;
    std::string head_;  // the part header
    std::string tail_;  // CRLF and the closing line
    std::int64_t position_ = 0;
    bool fileChecked_ = false;
};

// The file name as it goes in the part header: the path's last component, unchanged when every character lies
// between the blank and "~" and none is '"' or '\' (either would end or escape the quoted parameter). Otherwise each
// run of blank-separated words that need encoding becomes RFC 2047 "B" encoded-words in UTF-8 of at most 75
// characters each, and the other words stay plain.
std::string FileNameAsSent(const QString& filePath);

// The Content-Type of the part for a media type: a "text" type gets `; charset="<its charset parameter, or
// us-ascii>"`, the charset parameter itself taken out of the type; every other type is unchanged.
std::string PartMediaType(const std::string& mediaType);
