// The copied curl command of a log entry, run by the shell with real curl against the same local TLS peer, sends the
// request the tool sent: the same method, request target, headers and body bytes (an upload's boundary aside). The
// command holds neither the token nor the AppSecret, and without ACCESS_TOKEN it stops before anything is sent.
#include "WindowFixture.h"
#include "api/CurlCommand.h"
#include "app/LogEntryActions.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kToken = QStringLiteral("tok3n-Zq9_x.7~A");
const QString kSecret = QStringLiteral("s3cr3t-Pw7-NeverCopied");

struct Row {
    const char* name;
    const char* button;
    std::vector<std::pair<const char*, QString>> edits;
    QString fileName;  // an upload's file, in a folder whose name holds a blank
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Every character a box can hold that a shell would act on, and text beyond ASCII.
const QString kNasty = QStringLiteral("it's \"q\" $HOME `id` \\n \\ !! 项目 😀");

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
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

class ReproduceRequestTest : public WindowTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ReproduceRequestTest, TheCopiedCommandSendsTheSameRequest)
{
    const Row& row = GetParam();
    Type("edit_AppKey", QStringLiteral("key"));
    Type("edit_AppSecret", kSecret);
    for (const auto& [edit, text] : row.edits)
        Type(edit, text);
    QTemporaryDir files;
    if (!row.fileName.isEmpty()) {
        ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("my photos")));
        QFile file(files.filePath(QStringLiteral("my photos/") + row.fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG\r\n\x1a\n\0\xff' $HOME\r\n", 20).repeated(100));
        dialogs.fileAnswers.push_back(file.fileName());
    }
    peer.Script({Answer(Ok(R"({"errcode":0,"access_token":")" + kToken.toStdString() + "\"}")),
                 Answer(Ok(R"({"errcode":0,"media_id":"m"})"))});
    Press(row.button);
    const auto sent = OperationRequests();
    ASSERT_EQ(sent.size(), 1u) << dialogs.Texts().size();

    // Copied from the entry's context menu action, as the user copies it.
    auto* view = Control<LogView>("mmLogs");
    ASSERT_EQ(view->Entries().size(), 1u);
    view->findChild<LogEntryActions*>()->CopyAsCurl(0);
    const QString copied = QApplication::clipboard()->text();
    const std::string command = copied.toStdString();
    ASSERT_EQ(command, CurlCommand(*view->Entries()[0].request));
    EXPECT_FALSE(copied.contains(kToken));
    EXPECT_FALSE(copied.contains(kSecret));
    EXPECT_FALSE(copied.contains(QStringLiteral("s3cr3t")));

    for (const char* shell : {"sh", "bash", "bash -i"}) {
        SCOPED_TRACE(shell);
        peer.ClearRequests();
        peer.Script({Answer(Ok("{}"))});
        const ShellRun unset = RunCommand(shell, command, peer, false);
        EXPECT_NE(unset.exitCode, 0);
        EXPECT_TRUE(unset.errors.contains(QStringLiteral("ACCESS_TOKEN"))) << unset.errors.toStdString();
        EXPECT_EQ(peer.RequestCount(), 0u);

        const ShellRun run = RunCommand(shell, command, peer, true);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const auto again = peer.Requests();
        ASSERT_EQ(again.size(), 1u);
        const Comparable tool = ComparableOf(sent[0]);
        const Comparable curl = ComparableOf(again[0]);
        EXPECT_EQ(curl.method, tool.method);
        EXPECT_EQ(curl.target, tool.target);
        EXPECT_EQ(curl.headers, tool.headers);
        EXPECT_EQ(curl.body.size(), tool.body.size());
        EXPECT_TRUE(curl.body == tool.body);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfRequest, ReproduceRequestTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
