// The extension-to-media-type table of the upload: built-in rows under the system's registry.
#include "api/MediaTypes.h"

#include "api/AsciiText.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

struct Row {
    const char* extension;
    const char* type;
};

// The tool's long-standing rows, older names among them (".png" as "image/x-png", ".ico" as "image/x-icon", ".tif" as
// "image/x-tiff", no row for ".tiff"). They only fill the gaps of the system's registry, whose rows win: Debian's
// /etc/mime.types lists all four, so there an upload sends "image/png", "image/vnd.microsoft.icon" and "image/tiff".
constexpr Row kBuiltInRows[] = {
    // audio
    {".aac", "audio/aac"},
    {".aif", "audio/x-aiff"},
    {".aiff", "audio/x-aiff"},
    {".amr", "audio/amr"},
    {".au", "audio/basic"},
    {".flac", "audio/flac"},
    {".m4a", "audio/mp4"},
    {".mid", "audio/midi"},
    {".midi", "audio/midi"},
    {".mp3", "audio/mpeg"},
    {".oga", "audio/ogg"},
    {".ogg", "audio/ogg"},
    {".opus", "audio/opus"},
    {".wav", "audio/x-wav"},
    {".wma", "audio/x-ms-wma"},
    // image
    {".bmp", "image/bmp"},
    {".gif", "image/gif"},
    {".ico", "image/x-icon"},
    {".jpe", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".png", "image/x-png"},
    {".svg", "image/svg+xml"},
    {".tif", "image/x-tiff"},
    {".webp", "image/webp"},
    // video
    {".3gp", "video/3gpp"},
    {".avi", "video/x-msvideo"},
    {".flv", "video/x-flv"},
    {".m4v", "video/mp4"},
    {".mkv", "video/x-matroska"},
    {".mov", "video/quicktime"},
    {".mp4", "video/mp4"},
    {".mpeg", "video/mpeg"},
    {".mpg", "video/mpeg"},
    {".webm", "video/webm"},
    {".wmv", "video/x-ms-wmv"},
    // text
    {".css", "text/css"},
    {".csv", "text/csv"},
    {".htm", "text/html"},
    {".html", "text/html"},
    {".md", "text/markdown"},
    {".txt", "text/plain"},
    {".xml", "text/xml"},
    // application
    {".7z", "application/x-7z-compressed"},
    {".apk", "application/vnd.android.package-archive"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".exe", "application/x-msdownload"},
    {".gz", "application/x-gzip"},
    {".js", "application/javascript"},
    {".json", "application/json"},
    {".pdf", "application/pdf"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".rar", "application/x-rar-compressed"},
    {".rtf", "application/rtf"},
    {".tar", "application/x-tar"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".zip", "application/zip"},
};

constexpr const char* kUnknownType = "application/octet-stream";

// The type goes into the part header as it is, so only printable ASCII with a "/" in it is taken.
bool IsUsableType(const std::string& type)
{
    if (type.find('/') == std::string::npos)
        return false;
    return std::all_of(type.begin(), type.end(), [](char c) { return c > ' ' && c <= '~' && c != '"'; });
}

void ReadRegistry(const std::string& path, std::unordered_map<std::string, std::string>& types)
{
    std::ifstream in(path);
    std::unordered_map<std::string, std::string> registered;
    std::string line;
    while (std::getline(in, line)) {
        if (const size_t comment = line.find('#'); comment != std::string::npos)
            line.resize(comment);
        std::istringstream words(line);
        std::string type, extension;
        if (!(words >> type) || !IsUsableType(type))
            continue;
        while (words >> extension) {
            std::string key = AsciiLower(extension);
            key.insert(key.begin(), '.');
            registered.emplace(std::move(key), type);  // the first line naming an extension wins
        }
    }
    for (auto& [extension, type] : registered)
        types[extension] = std::move(type);
}

}  // namespace

MediaTypeTable::MediaTypeTable(const std::string& registryPath)
{
    for (const Row& row : kBuiltInRows)
        types_.emplace(row.extension, row.type);
    ReadRegistry(registryPath, types_);
}

std::string MediaTypeTable::TypeOf(const QString& fileName) const
{
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return kUnknownType;
    const auto found = types_.find(AsciiLower(name.mid(dot).toStdString()));
    return found == types_.end() ? kUnknownType : found->second;
}

const MediaTypeTable& MediaTypeTable::System()
{
    static const MediaTypeTable table("/etc/mime.types");
    return table;
}
