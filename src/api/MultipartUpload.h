// The upload's request: a multipart/form-data POST of one file part (RFC 7578), its body framed around the file.
#pragma once

#include "api/Endpoint.h"
#include "api/MediaTypes.h"
#include "api/Transport.h"
#include "api/UploadFile.h"

#include <QString>
#include <cstdint>
#include <string>

// A multipart/form-data POST of one file part under the given field name; the reply text as HttpPostJson gives it.
// Only a regular file is sent. It is opened before anything is sent, held open with a read lock until the exchange
// ends, and streamed from disk while the body goes out; a file that cannot be opened, or that changes size or is
// written to meanwhile, fails with an ExchangeError. The part's media type comes from the system's table.
QString HttpPostFile(const Endpoint& endpoint, const QString& url, const QString& fieldName, const QString& filePath);
QString HttpPostFile(const Endpoint& endpoint, const QString& url, const QString& fieldName, const QString& filePath,
                     const MediaTypeTable& mediaTypes);

// The body of that POST:
//   "--" boundary CRLF
//   PartHeader(field, path, media type)
//   the file's bytes CRLF
//   "--" boundary "--" CRLF
class FilePartBody final : public RequestBody {
public:
    // Opens the file (see UploadFile).
    FilePartBody(const QString& fieldName, const QString& filePath, const MediaTypeTable& mediaTypes);

    // "multipart/form-data; boundary=" followed by this body's boundary, made afresh for each body.
    const std::string& ContentType() const { return contentType_; }

    std::int64_t Size() const override;
    void Rewind() override;
    size_t Read(char* buffer, size_t capacity) override;

private:
    UploadFile file_;
    std::string contentType_;
    std::string head_;  // the boundary line and the part header
    std::string tail_;  // CRLF and the closing line
    std::int64_t position_ = 0;
    bool fileChecked_ = false;
};
