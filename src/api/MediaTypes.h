// Media types of the upload's file by its name's extension.
#pragma once

#include <QString>
#include <string>
#include <unordered_map>

// Media types by file name extension: a built-in list of common associations, under the registrations of the
// platform's registry of file types, a file in mime.types form ("type/subtype ext ext ..." lines, "#" comments).
class MediaTypeTable {
public:
    // A registry that is missing or unreadable leaves the built-in rows alone.
    explicit MediaTypeTable(const std::string& registryPath);

    // The type for the extension of the name's last path component: from its last "." to the end, compared without
    // regard to ASCII case. "application/octet-stream" for a name without a dot and for an extension not listed.
    std::string TypeOf(const QString& fileName) const;

    // The system's registry, /etc/mime.types, read on first use and kept for the rest of the run.
    static const MediaTypeTable& System();

private:
    std::unordered_map<std::string, std::string> types_;  // ".ext" in lower case -> type
};
