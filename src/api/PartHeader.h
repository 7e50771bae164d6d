// The header of an upload's file part: the file name as a quoted parameter can carry it (RFC 2047 encoded-words where
// needed) and the part's media type with its charset.
#pragma once

#include "api/MediaTypes.h"

#include <QString>
#include <string>

// "Content-Disposition: form-data; name="<field>"; filename="<FileNameAsSent>"" CRLF
// "Content-Type: " <PartMediaType of mediaType> CRLF
// "Content-Transfer-Encoding: binary" CRLF
// CRLF
std::string PartHeader(const QString& fieldName, const QString& filePath, const std::string& mediaType);

// The file name as it goes in the part header: the path's last component, unchanged when every character lies
// between the blank and "~" and none is '"' or '\' (either would end or escape the quoted parameter). Otherwise each
// run of blank-separated words that need encoding becomes RFC 2047 "B" encoded-words in UTF-8 of at most 75
// characters each, and the other words stay plain.
std::string FileNameAsSent(const QString& filePath);

// The Content-Type of the part for a media type: a "text" type gets `; charset="<its charset parameter, or
// us-ascii>"`, the charset parameter itself taken out of the type; every other type is unchanged.
std::string PartMediaType(const std::string& mediaType);

// An upload's one file part, worked out once when its request is made and carried to the body that sends it: the
// file, the form field, and the name and media type its part header gives them.
struct UploadPart {
    QString filePath;
    QString fieldName;
    std::string fileNameAsSent;  // FileNameAsSent of the path
    std::string mediaType;       // PartMediaType of the table's type for the path
    std::string header;          // PartHeader: exactly as sent, from Content-Disposition to the empty line
};

// The part of the file at `filePath` under `fieldName`, its media type looked up in `mediaTypes`.
UploadPart UploadPartOf(const QString& fieldName, const QString& filePath, const MediaTypeTable& mediaTypes);
