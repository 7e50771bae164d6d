// Writing a text file whole or not at all.
#pragma once

#include <QString>

// Writes `text` as UTF-8 (no byte-order mark, line breaks as they are) to `path` through QSaveFile: a new file is
// written beside it and takes its place only once complete, so an existing file is replaced whole or stays as it was.
// Only a regular file is replaced, with its permissions kept; a folder, a named pipe, a device, a socket or a symbolic
// link to nothing is refused, and a new file is readable by its owner only. A write past the process's file-size
// limit fails rather than ending the process. Returns the reason when it fails, else an empty text.
QString SaveTextFile(const QString& path, const QString& text);
