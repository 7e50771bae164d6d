// The curl command that sends a logged request again.
#include "api/CurlCommand.h"

#include <QCoreApplication>

namespace {

struct CurlCommandText {
    Q_DECLARE_TR_FUNCTIONS(CurlCommand)
};

// A translated text inside "${ACCESS_TOKEN:?…}" is read by the shell between double quotes: the characters that
// would expand or end it there, or start history expansion, are left out.
std::string DoubleQuotable(const QString& text)
{
    std::string bytes = text.toStdString();
    std::erase_if(bytes, [](char c) { return c == '"' || c == '$' || c == '`' || c == '\\' || c == '!'; });
    return bytes;
}

// A comment line for each line of the text.
std::string Comment(const QString& text)
{
    std::string comment;
    for (const QString& line : text.split(u'\n'))
        comment += "# " + line.toStdString() + '\n';
    return comment;
}

}  // namespace

std::string ShellQuote(std::string_view value)
{
    std::string quoted = "'";
    for (const char c : value) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string FormQuote(std::string_view value)
{
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CurlCommand(const RequestRecord& record)
{
    std::string command =
        Comment(CurlCommandText::tr("ACCESS_TOKEN holds an access token: the \"access_token\" member of the reply "
                                    "to\n  curl \"%1/gettoken?appkey=$APPKEY&appsecret=$APPSECRET\"")
                    .arg(record.baseUrl));
    // The same transfer as the tool's: HTTP/1.1, TLS 1.2 or newer, redirects followed as it follows them, no
    // compressed coding, no 100-continue, no User-Agent.
    command +=
        "curl --http1.1 --tlsv1.2 --location --post301 --post302 --max-redirs 14 --proto-redir =https \\\n"
        "  -H 'Accept-Encoding: identity' -H 'Expect:' -H 'User-Agent:' \\\n";
    if (!record.contentType.isEmpty())
        command += "  -H " + ShellQuote("Content-Type: " + record.contentType.toStdString()) + " \\\n";
    bool hereDocument = false;
    if (record.IsUpload()) {
        const std::string form = record.fieldName.toStdString() + "=@" + FormQuote(record.filePath.toStdString()) +
                                 ";filename=" + FormQuote(record.fileNameAsSent) + ";type=" + record.partMediaType +
                                 ";encoder=binary";
        command += "  -F " + ShellQuote(form) + " \\\n";
    } else if (record.method == QLatin1String("POST")) {
        // The JSON text holds no line break, so -d's dropping of line breaks takes away only the one that ends the
        // here-document's line.
        hereDocument =
            record.body.size() > kLargestBodyArgument && record.body.find_first_of("\r\n") == std::string::npos;
        command += hereDocument ? "  --data @- \\\n" : "  --data-binary " + ShellQuote(record.body) + " \\\n";
    }
    const std::string url = record.url.toStdString();
    // Percent-encoded, the URL is ASCII: a place in its text is a place in its bytes.
    const size_t tokenAt = record.tokenAt < 0 ? url.size() : size_t(record.tokenAt);
    command += "  " + ShellQuote(url.substr(0, tokenAt));
    if (record.tokenAt >= 0) {
        command +=
            "\"${ACCESS_TOKEN:?" + DoubleQuotable(CurlCommandText::tr("set ACCESS_TOKEN to an access token")) + "}\"";
        if (tokenAt < url.size())
            command += ShellQuote(url.substr(tokenAt));
    }
    if (hereDocument)
        command += " <<'CORVINA_BODY'\n" + record.body + "\nCORVINA_BODY";
    command += '\n';
    return command;
}
