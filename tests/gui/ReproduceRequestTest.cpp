// The copied curl command of a log entry, run by the shell with real curl against the same local TLS peer, sends the
// request the tool sent: the same method, request target, headers and body bytes (an upload's boundary aside). The
// command holds neither the token nor the AppSecret, and without ACCESS_TOKEN it stops before anything is sent.
// Pasted into bash (bracketed paste on and off), dash, mksh and zsh on a pseudo-terminal, it sends the same and runs
// nothing of the values it holds.
#include "WindowFixture.h"
#include "api/CurlCommand.h"
#include "app/LogEntryActions.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;  // NOLINT(readability-redundant-declaration): <unistd.h> declares it only with _GNU_SOURCE

namespace {

const QString kToken = QStringLiteral("tok3n-Zq9_x.7~A");
const QString kSecret = QStringLiteral("s3cr3t-Pw7-NeverCopied");

struct Row {
    const char* name;
    const char* button;
    std::vector<std::pair<const char*, QString>> edits;
    QString fileName;  // an upload's file, in a folder whose name holds a blank
    // A query longer than curl reads from a config line goes as -G's data: curl writes its escapes in lower case.
    bool lowerCaseEscapes = false;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Every character a box can hold that a shell would act on, and text beyond ASCII.
const QString kNasty = QStringLiteral("it's \"q\" $HOME `id` \\n \\ !! 项目 😀");

// Every byte a terminal or line editor acts on: each C0 control but NUL, DEL, the end of a bracketed paste, each C1
// control, and quote sequences that DEL or ^H would open up by erasing what comes before them.
QString Controls()
{
    QString text = QStringLiteral("x'\x7f\x7f\x7f; touch PWNED; #");
    for (char16_t c = 1; c < 0x20; ++c)
        text += QChar(c);
    text += QStringLiteral("\x1b[201~; touch PWNED; #'\\''\x7f\x08\x08'\"$(touch PWNED)`touch PWNED`");
    for (char16_t c = 0x80; c < 0xa0; ++c)
        text += QChar(c);
    return text + QStringLiteral("\x15\x17 '; touch PWNED; # end");
}

// A file name: no '/' in it.
QString ControlsInFileName() { return Controls().remove(u'/') + QStringLiteral(".png"); }

const Row kRows[] = {
    {"DepartmentUsers", "Button5", {{"eddepartment_id", QStringLiteral("a&b=c/d?e f é")}}, {}},
    {"CreateChat",
     "Button3",
     {{"Edit_name", kNasty},
      {"Edit_owner", QStringLiteral("o'w\"n$HOME`x`\\!!张😀")},
      {"Edit_useridlist", QStringLiteral("u'1,u\"2,$HOME,`id`,\\y,!!,张三,😀")}},
     {}},
    {"UpdateChatWithIcon",
     "Button10",
     {{"Edit_chatid2", QStringLiteral("chat'91")},
      {"Edit_name2", kNasty},
      {"Edit_icon2", QStringLiteral("@lAD'P$m`x`")}},
     {}},
    {"GetChat", "Button12", {{"Edit_chatid3", QStringLiteral("chat 91's")}}, {}},
    {"TextMessage", "Button7", {{"edchatid", QStringLiteral("chat91")}, {"edmsg", kNasty + u'\t' + u'\n'}}, {}},
    // Larger than one argument may be: the body goes through a here-document.
    {"LongTextMessage", "Button7", {{"edchatid", QStringLiteral("chat91")}, {"edmsg", kNasty.repeated(8000)}}, {}},
    {"ClockInRecords", "Button6", {{"edUserID", QStringLiteral("manager'4220 $HOME")}}, {}},
    {"ClockInResults", "Button2", {{"edUserID", QStringLiteral("manager4220")}}, {}},
    {"UploadWithBlank", "Button9", {}, QStringLiteral("photo 1.png")},
    {"UploadWithApostrophe", "Button11", {}, QStringLiteral("it's \"me\"; a,b.jpg")},
    {"UploadHan", "Button9", {}, QStringLiteral("截图 2024 年.png")},
    {"UploadHanText", "Button9", {}, QStringLiteral("张's 笔记 \\ $HOME.txt")},
    {"ControlsInText", "Button7", {{"edchatid", Controls()}, {"edmsg", Controls()}}, {}},
    {"ControlsInLongText",
     "Button7",
     {{"edchatid", QStringLiteral("chat91")}, {"edmsg", Controls().repeated(400)}},
     {}},
    {"ControlsInUpload", "Button9", {}, ControlsInFileName()},
    // Longer than an argument may be, then longer than curl reads from a line of its config file.
    {"LongUrl", "Button5", {{"eddepartment_id", QString(5000, QChar(0x9879))}}, {}},
    {"LongerUrl", "Button5", {{"eddepartment_id", QString(11500, QChar(0x9879))}}, {}, true},
};

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// What two requests must share: the request line, the headers (in any order; a multipart body's length follows its
// boundary, so it is only checked to match the body), the body; the boundary masked.
struct Comparable {
    std::string method, target, body;
    std::vector<std::string> headers;
};

Comparable ComparableOf(const RecordedRequest& request)
{
    Comparable c{request.method, request.target, request.body, {}};
    const std::string type = request.Header("Content-Type").value_or("");
    const size_t at = type.find("boundary=");
    for (const auto& [name, value] : request.headers) {
        if (at != std::string::npos && QByteArray::fromStdString(name).toLower() == "content-length") {
            EXPECT_EQ(value, std::to_string(request.body.size()));
            continue;
        }
        c.headers.push_back(QByteArray::fromStdString(name).toLower().toStdString() + ": " + value);
    }
    if (at != std::string::npos) {
        const std::string boundary = type.substr(at + 9);
        Replace(c.body, boundary, "{boundary}");
        for (std::string& header : c.headers)
            Replace(header, boundary, "{boundary}");
    }
    std::sort(c.headers.begin(), c.headers.end());
    return c;
}

struct ShellRun {
    int exitCode;
    QString errors;
    QByteArray output;
};

// The command run by `shell`, with curl trusting the peer's CA through the environment.
ShellRun RunCommand(const char* shell, const std::string& command, const TlsPeer& peer, bool withToken)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ACCESS_TOKEN"));
    if (withToken)
        environment.insert(QStringLiteral("ACCESS_TOKEN"), kToken);
    environment.insert(QStringLiteral("CURL_CA_BUNDLE"), QString::fromStdString(peer.CaFile()));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent-home"));  // no ~/.curlrc
    process.setProcessEnvironment(environment);
    // From a script file, as one that does it again would: the command is larger than one argument may be.
    QTemporaryFile script;
    EXPECT_TRUE(script.open());
    script.write(command.data(), qint64(command.size()));
    script.close();
    // An interactive bash, as when the command is pasted: history expansion on, comments read as such.
    if (std::string_view(shell) == "bash -i") {
        process.setStandardInputFile(script.fileName());
        process.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-i")});
    } else {
        process.start(QString::fromLatin1(shell), {script.fileName()});
    }
    EXPECT_TRUE(process.waitForFinished(30000)) << shell;
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()),
            process.readAllStandardOutput()};
}

// The percent escapes of a request target in lower case.
std::string LowerCaseEscapes(std::string target)
{
    for (size_t at = target.find('%'); at != std::string::npos && at + 2 < target.size(); at = target.find('%', at + 1))
        for (size_t digit = at + 1; digit <= at + 2; ++digit)
            target[digit] = char(std::tolower(static_cast<unsigned char>(target[digit])));
    return target;
}

// What the peer received again, compared with what the tool sent.
void ExpectSameRequest(const RecordedRequest& tool, const RecordedRequest& curl, bool lowerCaseEscapes)
{
    const Comparable expected = ComparableOf(tool);
    const Comparable got = ComparableOf(curl);
    EXPECT_EQ(got.method, expected.method);
    const std::string target = lowerCaseEscapes ? LowerCaseEscapes(expected.target) : expected.target;
    EXPECT_TRUE(got.target == target) << got.target.size() << " vs " << target.size();
    EXPECT_EQ(got.headers, expected.headers);
    EXPECT_EQ(got.body.size(), expected.body.size());
    EXPECT_TRUE(got.body == expected.body);
}

// A shell on a pseudo-terminal, with text written to it as a terminal writes what is typed or pasted.
class Terminal {
public:
    Terminal(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
             const std::vector<std::string>& environment)
    {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        envp.reserve(environment.size() + 1);
        for (const std::string& variable : environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        winsize size{};
        size.ws_row = 50;
        size.ws_col = 200;
        pid_ = forkpty(&fd_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(folder.c_str()) == 0)
                execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (fd_ >= 0)
            fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }

    bool Started() const { return pid_ > 0 && fd_ >= 0; }

    // Writes `input`, reading what the shell writes meanwhile, then reads until the output since the call matches
    // `until`. False when the shell writes nothing for 60 s or ends first.
    bool Exchange(std::string_view input, const std::function<bool(std::string_view)>& until)
    {
        const size_t from = output_.size();
        for (;;) {
            if (input.empty() && until(std::string_view(output_).substr(from)))
                return true;
            pollfd poll_fd{fd_, short(POLLIN | (input.empty() ? 0 : POLLOUT)), 0};
            if (poll(&poll_fd, 1, 60000) <= 0)
                return false;
            if ((poll_fd.revents & POLLIN) != 0 || (poll_fd.revents & (POLLHUP | POLLERR)) != 0) {
                char buffer[65536];
                const ssize_t got = read(fd_, buffer, sizeof buffer);
                if (got > 0)
                    output_.append(buffer, size_t(got));
                else if (got == 0 || errno != EAGAIN)
                    return input.empty() && until(std::string_view(output_).substr(from));
            }
            if ((poll_fd.revents & POLLOUT) != 0) {
                const ssize_t put = write(fd_, input.data(), std::min<size_t>(input.size(), 4096));
                if (put > 0)
                    input.remove_prefix(size_t(put));
                else if (errno != EAGAIN)
                    return false;
            }
        }
    }

    // Whether the tty reads without the kernel's line editing, as a line editor sets it.
    bool Raw() const
    {
        termios settings{};
        return tcgetattr(fd_, &settings) == 0 && (settings.c_lflag & ICANON) == 0;
    }

    const std::string& Output() const { return output_; }

private:
    int fd_ = -1;
    pid_t pid_ = -1;
    std::string output_;
};

struct Shell {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    std::string setup;  // typed first, before the paste
    bool bracketedPaste;
    bool lineEditor;
};

void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.name; }

const Shell kShells[] = {
    {"BashBracketedPaste", "bash", {"--norc", "--noprofile", "-i"}, "bind 'set enable-bracketed-paste on'", true, true},
    {"Bash", "bash", {"--norc", "--noprofile", "-i"}, "bind 'set enable-bracketed-paste off'", false, true},
    {"Dash", "dash", {"-i"}, ":", false, false},
    {"Mksh", "mksh", {"-i"}, "set -o emacs", false, true},
    {"Zsh", "zsh", {"-f", "-i"}, ":", true, true},
};

std::string FoundProgram(const char* name)
{
    for (const QString& folder : qEnvironmentVariable("PATH").split(u':')) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        if (!folder.isEmpty() && QFileInfo(path).isExecutable())
            return path.toStdString();
    }
    return {};
}

class ReproduceRequestTest : public WindowTest {
protected:
    // The row's request sent by the tool and its entry copied as a curl command, as the user copies it.
    void SendAndCopy(const Row& row, std::vector<PeerHandler> replies = {})
    {
        if (replies.empty())
            replies.push_back(Answer(Ok(R"({"errcode":0,"media_id":"m"})")));
        Type("edit_AppKey", QStringLiteral("key"));
        Type("edit_AppSecret", kSecret);
        for (const auto& [edit, text] : row.edits)
            Type(edit, text);
        if (!row.fileName.isEmpty()) {
            ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("my photos")));
            QFile file(files.filePath(QStringLiteral("my photos/") + row.fileName));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("\x89PNG\r\n\x1a\n\0\xff' $HOME\r\n", 20).repeated(100));
            dialogs.fileAnswers.push_back(file.fileName());
        }
        const size_t requests = replies.size();
        replies.insert(replies.begin(), Answer(Ok(R"({"errcode":0,"access_token":")" + kToken.toStdString() + "\"}")));
        peer.Script(std::move(replies));
        Press(row.button);
        sent = OperationRequests();
        ASSERT_EQ(sent.size(), requests) << (dialogs.Texts().empty() ? std::string()
                                                                     : dialogs.Texts().back().toStdString());

        auto* view = Control<LogView>("mmLogs");
        ASSERT_EQ(view->Entries().size(), 1u);
        view->findChild<LogEntryActions*>()->CopyAsCurl(0);
        const QString copied = QApplication::clipboard()->text();
        command = copied.toStdString();
        ASSERT_EQ(command, CurlCommand(*view->Entries()[0].request));
        EXPECT_FALSE(copied.contains(kToken));
        EXPECT_FALSE(copied.contains(kSecret));
        EXPECT_FALSE(copied.contains(QStringLiteral("s3cr3t")));
    }

    QTemporaryDir files;
    std::vector<RecordedRequest> sent;
    std::string command;
};

class RunCommandTest : public ReproduceRequestTest, public ::testing::WithParamInterface<Row> {};

TEST_P(RunCommandTest, TheCopiedCommandSendsTheSameRequest)
{
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(SendAndCopy(row));
    // Nothing in it that a terminal or line editor acts on: no control byte but the line breaks, no DEL, no C1.
    for (size_t at = 0; at < command.size(); ++at) {
        const auto c = static_cast<unsigned char>(command[at]);
        const bool c1 =
            c == 0xc2 && at + 1 < command.size() && (static_cast<unsigned char>(command[at + 1]) & 0xe0) == 0x80;
        ASSERT_TRUE((c >= 0x20 || c == '\n') && c != 0x7f && !c1) << "byte " << int(c) << " at " << at;
    }

    for (const char* shell : {"sh", "bash", "bash -i", "mksh", "zsh"}) {
        SCOPED_TRACE(shell);
        if (FoundProgram(std::string_view(shell).substr(0, 4) == "bash" ? "bash" : shell).empty()) {
            std::cout << shell << " is not installed: not run there (scripts/setup.sh installs it)\n";
            continue;
        }
        peer.ClearRequests();
        peer.Script({Answer(Ok("{}"))});
        const ShellRun unset = RunCommand(shell, command, peer, false);
        EXPECT_NE(unset.exitCode, 0);
        EXPECT_TRUE(unset.errors.contains(QStringLiteral("ACCESS_TOKEN"))) << unset.errors.toStdString();
        EXPECT_EQ(peer.RequestCount(), 0u);

        const ShellRun run = RunCommand(shell, command, peer, true);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // Into a pipe: the reply and one line break, no progress meter.
        EXPECT_EQ(run.output, "{}\n");
        EXPECT_FALSE(run.errors.contains(QLatin1String("% Total"))) << run.errors.toStdString();
        const auto again = peer.Requests();
        ASSERT_EQ(again.size(), 1u);
        ExpectSameRequest(sent[0], again[0], row.lowerCaseEscapes);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfRequest, RunCommandTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

class RedirectedCommandTest : public ReproduceRequestTest, public ::testing::WithParamInterface<Row> {};

// The tool follows a 303 with a GET that carries neither the body nor its Content-Type; curl sends its -H headers to
// every hop. Where the two differ, the command says so in its note, and in nothing else.
TEST_P(RedirectedCommandTest, AfterA303TheCommandDiffersOnlyAsItsNoteSays)
{
    const auto replies = [this] {
        return std::vector<PeerHandler>{
            Answer(TlsPeer::HttpReply(303, "See Other", "moved\n", {{"Location", peer.BaseUrl() + "/after?x=1"}})),
            Answer(Ok(R"({"errcode":0,"media_id":"m"})"))};
    };
    ASSERT_NO_FATAL_FAILURE(SendAndCopy(GetParam(), replies()));
    ASSERT_EQ(sent[1].method, "GET");
    EXPECT_FALSE(sent[1].Header("Content-Type").has_value());

    peer.ClearRequests();
    peer.Script(replies());
    const ShellRun run = RunCommand("bash", command, peer, true);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The last reply and one line break: nothing of the redirect's body, one line break for the two hops.
    EXPECT_EQ(run.output, R"({"errcode":0,"media_id":"m"})"
                          "\n");
    const auto again = peer.Requests();
    ASSERT_EQ(again.size(), 2u);
    ExpectSameRequest(sent[0], again[0], false);
    EXPECT_EQ(again[1].method, "GET");
    EXPECT_EQ(again[1].target, sent[1].target);
    const std::optional<std::string> type = again[1].Header("Content-Type");
    const bool noted = command.find("After a 303 redirect curl sends this Content-Type again") != std::string::npos;
    EXPECT_EQ(noted, type.has_value()) << type.value_or("");
    if (type) {
        EXPECT_EQ(*type, sent[0].Header("Content-Type").value_or(""));
    }
    std::vector<std::string> headers = ComparableOf(again[1]).headers;
    std::erase_if(headers, [](const std::string& header) { return header.starts_with("content-type: "); });
    EXPECT_EQ(headers, ComparableOf(sent[1]).headers);
}

const Row kRedirectedRows[] = {
    {"JsonPost",
     "Button3",
     {{"Edit_name", QStringLiteral("n")},
      {"Edit_owner", QStringLiteral("o")},
      {"Edit_useridlist", QStringLiteral("u")}},
     {}},
    {"Upload", "Button9", {}, QStringLiteral("photo.png")},
    {"GetWithoutType", "Button12", {{"Edit_chatid3", QStringLiteral("chat91")}}, {}},
};

INSTANTIATE_TEST_SUITE_P(PostUploadAndGet, RedirectedCommandTest, ::testing::ValuesIn(kRedirectedRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// The note's line that sets ACCESS_TOKEN, copied from between its quotes as it stands, gets a token with the keys
// in APPKEY and APPSECRET in every shell, by curl and sed alone.
TEST_F(ReproduceRequestTest, TheNotesLineSetsTheTokenFromTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(SendAndCopy(kRows[0]));
    const std::string start = ": '  export ACCESS_TOKEN=";
    const size_t at = command.find(start);
    ASSERT_NE(at, std::string::npos) << command;
    const size_t end = command.find('\n', at);
    ASSERT_EQ(command[end - 1], '\'');
    const std::string line = command.substr(at + 3, end - 1 - (at + 3));
    ASSERT_EQ(line.find('\''), std::string::npos) << line;

    for (const char* shell : {"sh", "bash", "mksh", "zsh"}) {
        SCOPED_TRACE(shell);
        if (FoundProgram(shell).empty()) {
            std::cout << shell << " is not installed: not run there (scripts/setup.sh installs it)\n";
            continue;
        }
        peer.ClearRequests();
        peer.Script({Answer(
            Ok(R"({"errcode":0,"access_token":")" + kToken.toStdString() + R"(","errmsg":"ok","expires_in":7200})"))});
        const ShellRun run = RunCommand(
            shell, "APPKEY=key; APPSECRET=" + kSecret.toStdString() + "\n" + line + "\nprintf '%s' \"$ACCESS_TOKEN\"\n",
            peer, false);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(QString::fromUtf8(run.output), kToken);
        const auto requests = peer.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/gettoken?appkey=key&appsecret=" + kSecret.toStdString());
    }
}

// A GET the tool sends whole that curl 7.88 cannot: its head is over twice curl's upload buffer. The command says so.
TEST_F(ReproduceRequestTest, ACommandCurlCannotSendSaysSo)
{
    const Row longest{"LongestUrl", "Button5", {{"eddepartment_id", QString(15000, QChar(0x9879))}}, {}, true};
    ASSERT_NO_FATAL_FAILURE(SendAndCopy(longest));
    EXPECT_GT(sent[0].target.size(), size_t{128} * 1024);
    EXPECT_NE(command.find("curl 7.88 cannot send a request head this long (over 128 KiB) without a body"),
              std::string::npos)
        << command.substr(0, 600);
}

class PasteCommandTest : public ReproduceRequestTest, public ::testing::WithParamInterface<std::tuple<Row, Shell>> {};

// Pasted into an interactive shell on a pseudo-terminal, as from the clipboard: the terminal turns each line break
// into the Enter key's CR and, when the shell asked for bracketed paste, wraps the text in ESC[200~ … ESC[201~, after
// which Enter runs it.
TEST_P(PasteCommandTest, ThePastedCommandSendsTheSameRequestAndRunsNothingElse)
{
    const auto& [row, shell] = GetParam();
    const std::string program = FoundProgram(shell.program);
    if (program.empty())
        GTEST_SKIP() << shell.program << " is not installed (scripts/setup.sh installs it)";
    ASSERT_NO_FATAL_FAILURE(SendAndCopy(row));

    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        const std::string_view name = text.substr(0, text.find('='));
        if (name != "ACCESS_TOKEN" && name != "HOME" && name != "ENV" && name != "PS1" && name != "TERM" &&
            name != "LANG" && !name.starts_with("LC_") && name != "HISTFILE" && name != "INPUTRC" &&
            name != "CURL_CA_BUNDLE")
            environment.emplace_back(text);
    }
    environment.insert(environment.end(), {"ACCESS_TOKEN=" + kToken.toStdString(), "CURL_CA_BUNDLE=" + peer.CaFile(),
                                           "HOME=/nonexistent-home", "TERM=xterm", "LC_ALL=C.UTF-8", "PS1=corvina> ",
                                           "INPUTRC=/dev/null"});
    QTemporaryDir folder;  // where the shell runs: it must stay empty
    ASSERT_TRUE(folder.isValid());
    peer.ClearRequests();
    peer.Script({Answer(Ok("{}"))});

    Terminal terminal(program, shell.arguments, folder.path().toStdString(), environment);
    ASSERT_TRUE(terminal.Started());
    const auto ready = [](std::string_view output) {
        const size_t at = output.find("CORVINA_READY");
        return at != std::string_view::npos && output.find("corvina> ", at) != std::string_view::npos;
    };
    ASSERT_TRUE(terminal.Exchange("PS1='corvina> '; " + shell.setup + "; printf 'CORVINA_%s\\n' READY\r", ready))
        << terminal.Output();
    if (shell.lineEditor) {
        ASSERT_TRUE(terminal.Raw()) << "the line editor is not reading";
    }
    if (shell.bracketedPaste) {
        ASSERT_NE(terminal.Output().rfind("\x1b[?2004h"), std::string::npos) << "bracketed paste is off";
    }

    std::string pasted = command;
    std::replace(pasted.begin(), pasted.end(), '\n', '\r');
    if (shell.bracketedPaste)
        pasted = "\x1b[200~" + pasted + "\x1b[201~\r";
    // The exit status, from what `printf 'CORVINA_%s_DONE\n' "$?"` wrote (its echo reads "CORVINA_%s_DONE").
    const auto status = [](std::string_view output) -> std::optional<std::string> {
        for (size_t at = output.find("CORVINA_"); at != std::string_view::npos; at = output.find("CORVINA_", at + 1)) {
            const size_t digits = output.find_first_not_of("0123456789", at + 8);
            if (digits != std::string_view::npos && digits > at + 8 && output.substr(digits).starts_with("_DONE"))
                return std::string(output.substr(at + 8, digits - at - 8));
        }
        return std::nullopt;
    };
    const auto tail = [&terminal] {
        const std::string& output = terminal.Output();
        return output.substr(output.size() - std::min<size_t>(output.size(), 3000));
    };
    ASSERT_TRUE(terminal.Exchange(pasted + "printf 'CORVINA_%s_DONE\\n' \"$?\"\r", [&](std::string_view output) {
        return status(output).has_value();
    })) << tail();
    EXPECT_EQ(status(terminal.Output()), "0") << tail();

    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    const auto again = peer.Requests();
    ASSERT_EQ(again.size(), 1u);
    ExpectSameRequest(sent[0], again[0], row.lowerCaseEscapes);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfRequestInEveryShell, PasteCommandTest,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::ValuesIn(kShells)),
                         [](const ::testing::TestParamInfo<std::tuple<Row, Shell>>& row) {
                             return std::string(std::get<0>(row.param).name) + "In" + std::get<1>(row.param).name;
                         });

}  // namespace
