// Hostile or odd input from the user, and the rule that no secret is ever shown: not in a box, not on the console,
// not in the log unless the server itself quotes it, not in a file.
#include "WindowFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Each value is distinctive enough that finding it in a box, the log or the console can only mean
// that the value itself leaked.
const QString kAppKey = QStringLiteral("APPKEY-9f3c1e");
const QString kAppSecret = QStringLiteral("APPSECRET-7d1e42");
const std::string kToken = "TOKEN-4b2a77";

// Everything the process writes to stdout and stderr while it lives.
class ConsoleCapture {
public:
    // Works on the descriptors, not on the C or C++ streams, so it also catches writes that bypass
    // stdio. The flush comes first, or text buffered before the capture would land in the files.
    ConsoleCapture()
    {
        std::fflush(nullptr);
        for (int fd : {1, 2}) {
            // Index 0 keeps the real stdout (descriptor 1), index 1 the real stderr (descriptor
            // 2).
            saved_[fd - 1] = dup(fd);
            const int sink = open(files_[fd - 1].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            dup2(sink, fd);
            close(sink);
        }
    }
    ~ConsoleCapture() { Restore(); }
    // Ends the capture: restoring first flushes what stdio still buffers into the files. They are
    // deleted once read, so a second call returns an empty string.
    QString Text()
    {
        Restore();
        QString text;
        for (const auto& path : files_) {
            QFile file(QString::fromStdString(path));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
            QFile::remove(QString::fromStdString(path));
        }
        return text;
    }

private:
    // Runs from both Text() and the destructor; the -1 left in saved_ makes the second run change
    // no descriptor.
    void Restore()
    {
        std::fflush(nullptr);
        for (int i = 0; i < 2; ++i) {
            if (saved_[i] >= 0) {
                dup2(saved_[i], i + 1);
                close(saved_[i]);
                saved_[i] = -1;
            }
        }
    }
    // The process id keeps test processes that run side by side from writing to the same files.
    std::string files_[2] = {QDir::temp().filePath(QStringLiteral("corvina-stdout-%1")).arg(getpid()).toStdString(),
                             QDir::temp().filePath(QStringLiteral("corvina-stderr-%1")).arg(getpid()).toStdString()};
    int saved_[2] = {-1, -1};
};

QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    return files;
}

TEST_F(WindowTest, NoSecretIsShownAnywhere)
{
    QTemporaryDir upload;
    const QString image = upload.filePath(QStringLiteral("icon.png"));
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n");
    }
    const QString home = QDir::homePath();
    // Taken before the first press, so a file the tool leaves in the home folder shows up as a
    // difference at the end.
    const QStringList filesBefore = FilesUnder(home);

    ConsoleCapture console;
    const char* buttons[] = {"Button4", "Button5", "Button3", "Button10", "Button12", "Button7",
                             "Button8", "Button6", "Button2", "Button9",  "Button11"};
    // In the first loop each outcome answers the operation's own request, after a good token
    // reply; in the second it answers the token request.
    const std::vector<PeerHandler> outcomes = {
        Answer(Ok(R"({"errcode":0,"media_id":"m1"})")),
        Answer(TlsPeer::HttpReply(404, "Not Found", "{}")),
        Answer(TlsPeer::HttpReply(302, "Found", "", {{"Location", "http://localhost/steal"}})),
        [](const RecordedRequest&, PeerConnection& c) { c.Reset(); },
        Answer(Ok("<html>not json</html>")),
    };
    Type("edit_AppKey", kAppKey);
    Type("edit_AppSecret", kAppSecret);
    Type("eddepartment_id", QStringLiteral("1"));
    for (const auto& outcome : outcomes) {
        for (const char* button : buttons) {
            SCOPED_TRACE(button);
            // Without this the token of an earlier round could still be held, and the scripted
            // token reply would go to the operation instead of the outcome.
            form->TokenHolder.Drop();
            peer.Script({Answer(Ok(R"({"access_token":")" + kToken + "\"}")), outcome});
            if (std::string_view(button) == "Button9" || std::string_view(button) == "Button11")
                dialogs.fileAnswers.push_back(image);
            Press(button);
        }
    }
    // The token exchange itself failing.
    for (const auto& outcome : outcomes) {
        form->TokenHolder.Drop();
        // None of the outcomes carries an access_token, so even the two with status 200 yield no
        // token.
        peer.Handle(outcome);
        Press("Button4");
    }
    // Read before the checks, so that their own failure messages go to the real console and are
    // not searched for secrets.
    const QString printed = console.Text();

    // Guards against an empty pass: with few boxes shown, the search below would prove little.
    EXPECT_GT(dialogs.shown.size(), 20u);
    // The parameter name is searched for too, since it would betray a request address shown with
    // its query.
    for (const QString& secret : {kAppSecret, QString::fromStdString(kToken), QStringLiteral("appsecret=")}) {
        SCOPED_TRACE(secret.toStdString());
        for (const QString& text : dialogs.Texts())
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        EXPECT_FALSE(printed.contains(secret)) << printed.toStdString();
        EXPECT_FALSE(Log().contains(secret));
    }
    EXPECT_FALSE(Log().isEmpty());
    EXPECT_EQ(FilesUnder(home), filesBefore);
}

TEST_F(WindowTest, OddInputIsSentExactlyAndNothingBreaks)
{
    WithToken(R"({"errcode":0})");
    // A high surrogate and a low one with a letter between them, so they form no pair and have no
    // valid UTF-8 form.
    QString loneSurrogates;
    loneSurrogates += QChar(0xD800);
    loneSurrogates += QStringLiteral("x");
    loneSurrogates += QChar(0xDFFF);
    const QString controls = QStringLiteral("a\x01\x1F\x7F\tb");
    const QString huge(1 << 20, u'字');

    Type("edchatid", controls);
    Type("edmsg", loneSurrogates);
    Press("Button7");
    ASSERT_EQ(OperationRequests().size(), 1u);
    const std::string small = OperationRequests()[0].body;
    EXPECT_EQ(small, std::string(R"({"chatid":"a\u0001\u001F)") + "\x7F" +
                         R"(\tb","msgtype":"text","text":{"content":"\uD800x\uDFFF"}})");

    peer.ClearRequests();
    Type("edmsg", huge);
    Press("Button7");
    ASSERT_EQ(peer.RequestCount(), 1u);
    const RecordedRequest sent = peer.Requests()[0];
    EXPECT_EQ(sent.bodyLength, small.size() - std::string(R"(\uD800x\uDFFF)").size() + 6 * size_t(huge.size()));
    // The last nine bytes are one whole escape (6) and the closing quote and braces (3), so the
    // text was not cut off at its end.
    EXPECT_EQ(sent.body.substr(sent.body.size() - 9), R"(\u5B57"}})");

    // A department id of blanks and controls only is refused before anything is sent.
    peer.ClearRequests();
    Type("eddepartment_id", QStringLiteral(" \t\r\n "));
    Press("Button5");
    EXPECT_EQ(dialogs.Texts().back(), QStringLiteral("department_id为空！"));
    EXPECT_EQ(peer.RequestCount(), 0u);

    // Nine mebibytes of percent-encoded id do not fit in a request address: the lookup says so and sends nothing.
    Type("eddepartment_id", huge);
    // 1,048,576 characters of 3 UTF-8 bytes, each byte written as %XX, make 9,437,184 characters.
    Press("Button5");
    EXPECT_TRUE(dialogs.Texts().back().startsWith(QLatin1String("The request address is too long to send")))
        << dialogs.Texts().back().toStdString();
    EXPECT_EQ(peer.RequestCount(), 0u);

    // Every field at once, then replies as large: every button sends, the pane takes it all and stays usable.
    const QString large = huge.left(1 << 13) + controls + loneSurrogates;
    // The 8192 Han characters in this text take about 74 kB when percent-encoded, which still fits
    // in an address, unlike the id above.
    for (QLineEdit* edit : form->findChildren<QLineEdit*>())
        if (edit->objectName() != QLatin1String("edit_AppKey") && edit->objectName() != QLatin1String("edit_AppSecret"))
            edit->setText(large);
    peer.Reply(Ok(std::string(1 << 16, 'z')));
    dialogs.shown.clear();
    // The two upload buttons are left out, as they ask for a file.
    for (const char* button :
         {"Button4", "Button5", "Button3", "Button10", "Button12", "Button7", "Button8", "Button6", "Button2"})
        Press(button);
    // One request for each press, so no press fetched a new token.
    EXPECT_EQ(peer.RequestCount(), 9u);
    // No box is expected; each one that did show is reported with its text.
    for (const QString& text : dialogs.Texts())
        ADD_FAILURE() << text.toStdString();
    // The line breaks on both sides make a shortened or split reply miss the count.
    EXPECT_EQ(Log().count(QStringLiteral("\n") + QString(1 << 16, u'z') + QStringLiteral("\n")), 9);
    EXPECT_EQ(Text("edmsg"), large);
}

}  // namespace
