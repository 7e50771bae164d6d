// Recorded exchanges as an HTTP Archive (HAR 1.2), the file that browsers' developer tools and traffic tools read.
#pragma once

#include "api/ExchangeRecord.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <string>

using ExchangeRecords = std::span<const std::shared_ptr<const ExchangeRecord>>;

// What the archive needs besides the records: the body of the log entry that holds a record's reply (by its
// logEntry), and the secrets to mask in those bodies, which the records themselves never hold.
struct HarSources {
    std::function<QString(int logEntry)> loggedReply;
    QStringList secrets;
};

// The archive of `records` as JSON text (UTF-8): an entry for each hop of each record, oldest first, with its
// request (method, URL, HTTP version, headers in the order sent, query, and the JSON body or the upload's file part),
// its reply (status, headers as received, the body where one was kept), libcurl's timings, when it started and the
// server's address. An entry that failed, or was cancelled, says why in its comment. The token and the keys are ***
// wherever they stood.
std::string HarText(ExchangeRecords records, const HarSources& sources = {});

// The archive written to `path` as SaveTextFile writes (QSaveFile, whole or not at all; a new file readable by its
// owner only). Returns the reason when it fails, else an empty text.
QString WriteHarFile(const QString& path, ExchangeRecords records, const HarSources& sources = {});
