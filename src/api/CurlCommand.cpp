// The curl command that sends a logged request again.
#include "api/CurlCommand.h"

#include "api/RequestHeaders.h"

#include <QCoreApplication>

namespace {

struct CurlCommandText {
    Q_DECLARE_TR_FUNCTIONS(CurlCommand)
};

// A pasted line that long is still whole for a tty in canonical mode (dash, 4095 bytes) and mksh's editor.
constexpr size_t kLineWidth = 1000;
// Control bytes made by one printf, so that its line stays short too.
constexpr size_t kPrintfRun = 64;

// How many bytes at `at` a terminal or line editor would act on: a C0 control other than LF, DEL, or a C1 control
// (U+0080..U+009F, two bytes in UTF-8). 0 for a byte that is only text.
size_t ControlLength(std::string_view text, size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if ((c < 0x20 && c != '\n') || c == 0x7f)
        return 1;
    if (c == 0xc2 && at + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + 1]);
        if (next >= 0x80 && next <= 0x9f)
            return 2;
    }
    return 0;
}

bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The bytes as printf escapes: "\177", three octal digits each.
std::string Octal(std::string_view bytes)
{
    std::string escapes;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        escapes += '\\';
        escapes += char('0' + (b >> 6));
        escapes += char('0' + ((b >> 3) & 7));
        escapes += char('0' + (b & 7));
    }
    return escapes;
}

// The run of control bytes at `at` (at most kPrintfRun of them), advancing `at` past it.
std::string_view ControlRun(std::string_view text, size_t& at)
{
    const size_t from = at;
    for (size_t length = 0; at - from < kPrintfRun && (length = ControlLength(text, at)) != 0;) {
        at += length;
        if (at >= text.size())
            break;
    }
    return text.substr(from, at - from);
}

// Commands that write `text` to standard output, byte for byte: printf (a builtin, but in mksh), its format
// quoted, each control byte an octal escape, each line of the command about kLineWidth bytes long.
std::string PrintfLines(std::string_view text)
{
    std::string lines;
    std::string format;
    const auto flush = [&] {
        if (!format.empty())
            lines += "printf '" + format + "'\n";
        format.clear();
    };
    for (size_t at = 0; at < text.size(); ++at) {
        if (format.size() >= kLineWidth && !ContinuesCharacter(text[at]))
            flush();
        const char c = text[at];
        const size_t control = ControlLength(text, at);
        if (control != 0 || c == '\n' || (c == '-' && format.empty())) {
            // A format beginning with '-' would be an option for bash's printf.
            format += Octal(text.substr(at, std::max<size_t>(control, 1)));
            at += std::max<size_t>(control, 1) - 1;
        } else if (c == '\\') {
            format += "\\\\";
        } else if (c == '%') {
            format += "%%";
        } else if (c == '\'') {
            format += "'\\''";
        } else {
            format += c;
        }
    }
    flush();
    return lines;
}

// How many runs of control bytes the text holds: each is a command substitution as ShellQuote writes it.
size_t ControlRuns(std::string_view text)
{
    size_t runs = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (ControlLength(text, at) != 0 && (at == 0 || ControlLength(text, at - 1) == 0))
            ++runs;
    }
    return runs;
}

// A translated text inside "${ACCESS_TOKEN:?…}" is read by the shell between double quotes: the characters
// that would expand or end it there, or start history expansion, are left out.
std::string DoubleQuotable(const QString& text)
{
    std::string bytes = text.toStdString();
    std::erase_if(bytes, [](char c) {
        return c == '"' || c == '$' || c == '`' || c == '\\' || c == '!' || c == '}' || c == '^';
    });
    return bytes;
}

// A note for the reader as lines of the command itself: ':' with the line as its quoted argument does nothing, and
// unlike a '#' line it is no command for zsh, which reads '#' as a comment only with interactivecomments set.
std::string Note(const QString& text)
{
    std::string note;
    for (const QString& line : text.split(u'\n'))
        note += ": " + ShellQuote(line.toStdString()) + '\n';
    return note;
}

}  // namespace

std::string ShellQuote(std::string_view value)
{
    std::string quoted = "'";
    bool open = true;
    size_t lineStart = 0;
    const auto breakLine = [&] {
        quoted += open ? "'\\\n'" : "\\\n";
        lineStart = quoted.size() - (open ? 1 : 0);
    };
    for (size_t at = 0; at < value.size();) {
        if (quoted.size() - lineStart >= kLineWidth && !ContinuesCharacter(value[at]))
            breakLine();
        if (ControlLength(value, at) != 0) {
            if (open)
                quoted += '\'';
            open = false;
            quoted += "\"$(printf '" + Octal(ControlRun(value, at)) + "')\"";
            continue;
        }
        if (!open)
            quoted += '\'';
        open = true;
        const char c = value[at++];
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
            if (c == '\n')
                lineStart = quoted.size();
        }
    }
    if (open)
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
    // The line that sets a token holds no single quote, so that it reads the same inside the note's quotes and can
    // be copied from there as it stands.
    std::string command =
        Note(CurlCommandText::tr("ACCESS_TOKEN holds an access token; with the keys of the application in APPKEY "
                                 "and APPSECRET this line sets it:") +
             QStringLiteral("\n  export ACCESS_TOKEN=$(curl -sS \"%1/gettoken?appkey=$APPKEY&appsecret=$APPSECRET\" | "
                            "sed -n \"s/.*\\\"access_token\\\":\\\"\\([^\\\"]*\\)\\\".*/\\1/p\")")
                 .arg(record.baseUrl));
    const std::string url = record.url.toStdString();
    // Percent-encoded, the URL is ASCII: a place in its text is a place in its bytes.
    const size_t tokenAt = record.tokenAt < 0 ? url.size() : size_t(record.tokenAt);
    const std::string tokenCheck =
        "${ACCESS_TOKEN:?" + DoubleQuotable(CurlCommandText::tr("set ACCESS_TOKEN to an access token")) + "}";
    const bool post = record.method == QLatin1String("POST");
    // What goes to curl on standard input, from printf commands in a group piped into curl: a body larger than an
    // argument should be, or with more control bytes than one word should make; a GET's URL longer than an argument,
    // as the `url` line of a config file while curl reads a line that long, else its query as -G's data, which curl
    // appends with its percent escapes in lower case.
    const bool bodyInput = post && !record.IsUpload() &&
                           (record.body.size() > kLargestBodyArgument || ControlRuns(record.body) > kMostControlRuns);
    const bool urlInput = !post && !record.IsUpload() && url.size() > kLargestUrlArgument;
    const size_t queryAt = url.find('?');
    const bool queryAsData = urlInput && url.size() > kLongestConfigUrl && queryAt != std::string::npos;
    if (queryAsData)
        command +=
            Note(CurlCommandText::tr("curl writes the percent escapes of this URL's query in lower case "
                                     "(%e9 for %E9), unlike Corvina"));
    if (urlInput && url.size() > kLongestCurlGetUrl)
        command +=
            Note(CurlCommandText::tr("curl 7.88 cannot send a request head this long (over 128 KiB) "
                                     "without a body: the exchange stalls"));
    if (!record.contentType.isEmpty())
        command +=
            Note(CurlCommandText::tr("After a 303 redirect curl sends this Content-Type again with the GET "
                                     "that follows; Corvina sends no Content-Type there"));
    if (bodyInput) {
        command += "{\n" + PrintfLines(record.body) + "} | ";
    } else if (urlInput) {
        // The token checked before anything runs: curl must not read a URL cut short where the token stands.
        const size_t from = queryAsData ? queryAt + 1 : 0;
        const std::string before = url.substr(from, tokenAt - from);
        const std::string after = url.substr(std::max(tokenAt, from));
        if (record.tokenAt >= 0)
            command += ": \"" + tokenCheck + "\" && ";
        command += "{\n" + PrintfLines(queryAsData ? before : "url = \"" + before);
        if (record.tokenAt >= 0)
            command += "printf '%s' \"$ACCESS_TOKEN\"\n";
        // Percent-encoded, the URL holds no '"' or '\\' that the config line would need escaped.
        command += PrintfLines(queryAsData ? after : after + "\"\n") + "} | ";
    }
    // The same transfer as the tool's: HTTP/1.1, TLS 1.2 or newer, redirects followed as it follows them, the
    // headers it sets. '=https' quoted: zsh expands a word that begins with '='. Written to a pipe or a file, the
    // output is the last reply's body and one line break (-w writes once, after the redirects), which keeps the
    // shell's next prompt on a line of its own; no progress meter, errors still shown.
    command +=
        "curl --http1.1 --tlsv1.2 --location --post301 --post302 --max-redirs 14 --proto-redir '=https' \\\n"
        "  --no-progress-meter -w '\\n'";
    for (const std::string& line : RequestHeaderLines(record.contentType.toStdString()))
        command += " -H " + ShellQuote(line);
    command += " \\\n";
    if (record.IsUpload()) {
        const UploadPart& part = *record.upload;
        const std::string form = part.fieldName.toStdString() + "=@" + FormQuote(part.filePath.toStdString()) +
                                 ";filename=" + FormQuote(part.fileNameAsSent) + ";type=" + part.mediaType +
                                 ";encoder=binary";
        command += "  -F " + ShellQuote(form) + " \\\n";
    } else if (post) {
        command += "  --data-binary " + (bodyInput ? std::string("@-") : ShellQuote(record.body)) + " \\\n";
    }
    if (queryAsData) {
        command += "  -G --data-binary @- " + ShellQuote(url.substr(0, queryAt));
    } else if (urlInput) {
        command += "  --config -";
    } else {
        command += "  " + ShellQuote(url.substr(0, tokenAt));
        if (record.tokenAt >= 0) {
            command += '"' + tokenCheck + '"';
            if (tokenAt < url.size())
                command += ShellQuote(url.substr(tokenAt));
        }
    }
    command += '\n';
    return command;
}
