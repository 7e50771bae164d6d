// The upload's request: a multipart/form-data POST of one file part (RFC 7578), its body framed around the file.
#pragma once

#include "api/Endpoint.h"
#include "api/ExchangeRecord.h"
#include "api/PartHeader.h"
#include "api/Transport.h"
#include "api/UploadFile.h"

#include <QString>
#include <cstdint>
#include <string>

// A multipart/form-data POST of one file part; the reply text as HttpPostJson gives it. Only a regular file is sent.
// It is opened before anything is sent, held open with a read lock until the exchange ends, and streamed from disk
// while the body goes out; a file that cannot be opened, or that changes size or is written to meanwhile, fails with an
// ExchangeError. A capture of the exchange gets the body's framing and the file's size as sent.
QString HttpPostFile(const Endpoint& endpoint, const QString& url, const UploadPart& part);
// The same, the part under `fieldName` with its media type from the system's table.
QString HttpPostFile(const Endpoint& endpoint, const QString& url, const QString& fieldName, const QString& filePath);

// The body of that POST:
//   "--" boundary CRLF
//   the part's header
//   the file's bytes CRLF
//   "--" boundary "--" CRLF
class FilePartBody final : public RequestBody {
public:
    // Opens the part's file (see UploadFile).
    explicit FilePartBody(const UploadPart& part);

    // "multipart/form-data; boundary=" followed by this body's boundary, made afresh for each body.
    const std::string& ContentType() const { return contentType_; }
    // The bytes this body sends around the file's, and the file's size as it was opened.
    SentFilePart AsSent() const { return {head_, file_.Size(), tail_}; }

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
