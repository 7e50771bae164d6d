// The header of an upload's file part: the file name as a quoted parameter can carry it (RFC 2047 encoded-words where
// needed) and the part's media type with its charset.
#pragma once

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
