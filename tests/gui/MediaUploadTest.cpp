// The two "..." buttons: a file from the dialog uploaded, the media id written into the button's box, every failure
// of the upload shown as it is in the plain box.
#include "WindowFixture.h"

#include <QFile>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Kind = RecordingDialogs::Kind;
using namespace std::string_literals;

// Ties one upload button to the box its media id goes into and to the box it must leave alone. The
// two rows below mirror each other, so a mix-up of the boxes shows whichever button is pressed.
struct Binding {
    const char* button;
    const char* target;
    const char* other;
    const char* header;  // as the log pane shows it
};
constexpr Binding kBindings[] = {
    {"Button9", "edmedia_id", "Edit_icon2", "上传媒体文件：\n"},
    {"Button11", "Edit_icon2", "edmedia_id", "上传头像：\n"},
};

class MediaUploadTest : public WindowTest {
protected:
    // The keys are typed before the token is given, because a token belongs to the keys it was
    // obtained with: changing a key afterwards makes it unusable, as
    // KeysChangedInTheFileDialogSendNothing shows.
    void SetUp() override
    {
        WindowTest::SetUp();
        Type("edit_AppKey", QStringLiteral("key"));
        Type("edit_AppSecret", QStringLiteral("secret"));
        GiveToken(QStringLiteral("T0K"));
        // The `s` suffix keeps all ten bytes; a plain C string would end at the NUL and lose the
        // 0xff. The CR LF pair, the NUL and the bytes above 0x7f would expose any text conversion
        // on the way to the peer.
        photo = File(QStringLiteral("photo.png"), "\x89PNG\r\n\x1a\n\0\xff"s);
    }

    // Creates or overwrites a file in the temporary directory and returns its path. The QFile is
    // closed when the function returns, so the bytes are flushed before a caller uses the path.
    QString File(const QString& name, const std::string& bytes) const
    {
        QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        return path;
    }

    // Presses the button with `reply` as the peer's answer to every request.
    void PressAnswered(const char* button, const std::string& reply)
    {
        // Both records are emptied before the press, so request and dialog counts checked
        // afterwards belong to this press alone. The log pane and the boxes are not reset.
        peer.ClearRequests();
        dialogs.shown.clear();
        peer.Reply(reply);
        Press(button);
    }

    // The same, with `path` as the file dialog's answer.
    void Upload(const char* button, const QString& path, const std::string& reply)
    {
        dialogs.fileAnswers.push_back(path);
        PressAnswered(button, reply);
    }

    // A log entry and text in both media-id boxes, for a failing upload to leave as they are; returns the log.
    QString Keep(const Binding& b)
    {
        // The reply `{}` is logged but has no media id, so this upload empties the target box. The
        // boxes are therefore typed after it; typed earlier, "old" would be gone. The request it
        // made stays recorded until the next ClearRequests.
        Upload(b.button, photo, Ok("{}"));
        Type(b.target, QStringLiteral("old"));
        Type(b.other, QStringLiteral("keep"));
        return Log();
    }

    // The upload showed `message` in the plain box and nothing else, and changed nothing that was kept.
    void ExpectKeptWithMessage(const Binding& b, const QString& keptLog, const QString& message) const
    {
        // Guards the `shown[0]` reads below. A failed ASSERT here leaves only this helper, and the
        // calling test goes on with its next statement.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, Kind::Message);
        EXPECT_EQ(dialogs.shown[0].text, message);
        EXPECT_EQ(Text(b.target), "old");
        EXPECT_EQ(Text(b.other), "keep");
        EXPECT_EQ(Log(), keptLog);
    }

    // Removes the directory and everything in it on destruction, so files made by the tests need
    // no cleanup of their own.
    QTemporaryDir dir;
    QString photo;
};

TEST_F(MediaUploadTest, TheMediaIdGoesIntoTheButtonsBoxOnly)
{
    // The key is matched without regard to case and the first match wins: `Media_ID` before
    // `media_id` gives "first". A number becomes its text, null counts as no id, and an id inside
    // a nested object or an array is not looked for. A wholly empty body is accepted here, while
    // one of white space alone is an error in the next test.
    const struct {
        const char* reply;
        const char* id;  // the target box afterwards
    } cases[] = {
        {R"({"errcode":0,"errmsg":"ok","type":"image","media_id":"@lADPDgQ9rZ","created_at":1})", "@lADPDgQ9rZ"},
        {R"({"Media_ID":"first","media_id":"second"})", "first"},
        {R"({"media_id":1234567890123})", "1234567890123"},
        {R"({"media_id":"中文 id"})", "中文 id"},
        // No id: the box is emptied and the reply logged like any other.
        {R"({"errcode":40004,"errmsg":"bad media"})", ""},
        {R"({"media":{"media_id":"nested"}})", ""},
        {R"({"media_id":null})", ""},
        {"", ""},
        // JSON, but no object: ends the same way, so that the user sees what came back.
        {R"([{"media_id":"in an array"}])", ""},
        {R"("media_id")", ""},
    };
    for (const Binding& b : kBindings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(b.button) + " " + c.reply);
            // The same window serves every case, so both boxes are set again; otherwise an id or
            // an emptied box left by the previous case could pass for this one's result.
            Type(b.target, QStringLiteral("old"));
            Type(b.other, QStringLiteral("keep"));
            Upload(b.button, photo, Ok(c.reply));

            EXPECT_TRUE(dialogs.shown.empty());
            EXPECT_EQ(Text(b.target), QString::fromUtf8(c.id));
            EXPECT_EQ(Text(b.other), "keep");
            // Compared at the end only, because the log grows with each upload. For Button11 and
            // the reply `{}` the tail would be the header line 上传头像： followed by `{}` and a line
            // feed.
            EXPECT_TRUE(Log().endsWith(QString::fromUtf8(b.header) + QString::fromUtf8(c.reply) + "\n"));
            const auto requests = peer.Requests();
            ASSERT_EQ(requests.size(), 1u);
            // Both buttons upload with `type=image`; only the box written and the log header
            // differ between them.
            EXPECT_EQ(requests[0].target, "/media/upload?access_token=T0K&type=image");
            // Only the prefix is compared, since the test does not fix the boundary itself.
            EXPECT_TRUE(requests[0].Header("Content-Type").value_or("").starts_with("multipart/form-data; boundary="));
            const std::string& body = requests[0].body;
            // The part carries the bare file name, without the directory the file was chosen from.
            EXPECT_NE(body.find("Content-Disposition: form-data; name=\"media\"; filename=\"photo.png\"\r\n"),
                      std::string::npos);
            // The search runs from the blank line that ends the part's headers to the CRLF and
            // dashes that open the next delimiter, so the file must arrive with nothing added or
            // dropped at either end. Without the `s` suffix the pattern would stop at the NUL and
            // leave the last bytes unchecked.
            EXPECT_NE(body.find("\r\n\r\n\x89PNG\r\n\x1a\n\0\xff\r\n--"s), std::string::npos);
        }
    }
}

TEST_F(MediaUploadTest, AFailedReplyIsShownUnchangedAndChangesNothing)
{
    const struct {
        const char* name;
        std::string reply;
        const char* message;
    } cases[] = {
        {"404", TlsPeer::HttpReply(404, "Not Found", R"({"media_id":"no"})"), "HTTP/1.1 404 Not Found"},
        {"500 own reason", TlsPeer::HttpReply(500, "Kaputt", "{}"), "HTTP/1.1 500 Kaputt"},
        {"HTML page with 200", Ok("<html><body>Service busy</body></html>"),
         "The reply is not valid JSON: syntax error at line 1, column 1: unexpected character '<'"},
        {"white space only", Ok(" \r\n\t"),
         "The reply is not valid JSON: syntax error at line 2, column 2: the reply ends inside a value or holds none"},
        {"JSON and more", Ok(R"({"media_id":"m"} trailing)"),
         "The reply is not valid JSON: syntax error at line 1, column 18: more text after the JSON value"},
    };
    for (const Binding& b : kBindings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(b.button) + " " + c.name);
            const QString logBefore = Keep(b);

            Upload(b.button, photo, c.reply);
            ExpectKeptWithMessage(b, logBefore, QString::fromUtf8(c.message));
            // Exactly one request: a failed upload is not repeated by itself.
            ASSERT_EQ(peer.RequestCount(), 1u);
            EXPECT_EQ(peer.Requests()[0].target, "/media/upload?access_token=T0K&type=image");
        }
    }
}

// The keys change while the file dialog is open, by a route no signal reports: the token of the old keys is not
// sent with the file.
TEST_F(MediaUploadTest, KeysChangedInTheFileDialogSendNothing)
{
    const QString logBefore = Keep(kBindings[0]);
    dialogs.shown.clear();
    peer.ClearRequests();
    // Runs while the file dialog is open, after the token step has passed. With the box's signals
    // blocked the form is not told of the new key, so it has to compare the keys again once the
    // dialog returns.
    dialogs.whileChoosing = [this] {
        const QSignalBlocker quiet(Control("edit_AppKey"));
        Type("edit_AppKey", QStringLiteral("another key"));
    };
    dialogs.fileAnswers.push_back(photo);
    Press(kBindings[0].button);
    // The whole list is compared, so a second box would fail the test too.
    EXPECT_EQ(dialogs.Texts(),
              std::vector{QStringLiteral("The AppKey or AppSecret changed, or the access token ran out, "
                                         "after the token was obtained; nothing was sent. Press the "
                                         "button again.")});
    EXPECT_EQ(peer.RequestCount(), 0u);
    EXPECT_EQ(Log(), logBefore);
    EXPECT_EQ(Text(kBindings[0].target), "old");
    // The outdated token is dropped as well, not merely left unsent.
    EXPECT_TRUE(form->AccessToken.isEmpty());
}

// The upload had gone out whole: its box also says that the server may have acted on it.
TEST_F(MediaUploadTest, AReplyCutOffOrOfConflictingLengthsChangesNothing)
{
    // `cut` alone is what the token request shows at the end of this test; an upload adds
    // `reached`, since repeating it could have an effect twice.
    const QString cut = QStringLiteral("The server closed the connection before its reply was complete.");
    const QString reached = QStringLiteral(
        " The request reached the server, which may have acted on it; sending it again may do it a second time.");
    const struct {
        const char* name;
        std::string bytes;
        // How the peer ends the connection after sending `bytes`. Hangup gives no TLS
        // close_notify, which matters in the second case: with no Content-Length, the close is the
        // only mark of the body's end. In the third case the lengths 5 and 11 disagree, and that
        // alone rejects the reply.
        void (PeerConnection::*end)();
        QString message;
    } cases[] = {
        {"status line only", "HTTP/1.1 200 OK\r\n", &PeerConnection::Hangup, cut + reached},
        {"half a body to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"media_id\":\"@half",
         &PeerConnection::Hangup,
         QStringLiteral("The server's reply states no length, and the connection ended without the TLS close_notify, "
                        "so its end could not be verified; it was not used.") +
             reached},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5, 11\r\n\r\n{\"media_id\":\"x\"}", &PeerConnection::Close,
         QStringLiteral("The server's reply states conflicting or malformed lengths; it was not read.") + reached},
    };
    for (const Binding& b : kBindings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(b.button) + " " + c.name);
            const QString logBefore = Keep(b);

            dialogs.fileAnswers.push_back(photo);
            dialogs.shown.clear();
            // Installed after Keep, which sets a reply of its own for its upload. The captured `c`
            // refers to an element of `cases`, which lives until the test ends.
            peer.Handle([&c](const RecordedRequest&, PeerConnection& connection) {
                connection.Send(c.bytes);
                (connection.*c.end)();
            });
            Press(b.button);
            ExpectKeptWithMessage(b, logBefore, c.message);
        }
    }

    // The token request cut off the same way fails in the failure box, before the file dialog, and leaves no token.
    form->TokenHolder.Drop();
    dialogs.shown.clear();
    Type("edmedia_id", QStringLiteral("old"));
    // The uploads above have already opened dialogs, so the count is compared with this value and
    // not with zero.
    const int dialogsBefore = dialogs.fileDialogsOpened;
    peer.Handle([](const RecordedRequest&, PeerConnection& connection) {
        // The blank line that ends the headers never comes, so the reply breaks off before any
        // body.
        connection.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n");
        connection.Hangup();
    });
    Press("Button9");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Failure);
    EXPECT_EQ(dialogs.shown[0].text, cut);
    EXPECT_TRUE(form->AccessToken.isEmpty());
    EXPECT_EQ(dialogs.fileDialogsOpened, dialogsBefore);
    EXPECT_EQ(Text("edmedia_id"), "old");
}

TEST_F(MediaUploadTest, AServerThatBrowsersWouldRefuseIsRefused)
{
    const struct {
        const char* name;
        PeerOptions options;
        QString message;
    } cases[] = {
        {"CN only",
         {.cert = PeerCert::CommonNameOnly},
         QStringLiteral("The secure connection to the server failed (its certificate does not name localhost in its "
                        "subjectAltName)")},
        {"static RSA, CBC, SHA-1",
         {.tls12Suites = "AES128-SHA"},
         QStringLiteral("The secure connection to the server failed: the server offers only cipher suites that "
                        "Corvina does not offer")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own peer, dialogs and window. The window is declared last and so
        // destroyed first, while the other two still exist.
        TlsPeer other(c.options);
        RecordingDialogs otherDialogs;
        TForm1 window(PeerEndpoint(other), otherDialogs);
        window.show();
        // The token goes straight into the holder, so no token request comes first and the
        // upload's own connection is the one that must fail.
        window.TokenHolder.Hold(QStringLiteral("T0K"), {}, {}, std::nullopt);
        auto* mediaId = window.findChild<QLineEdit*>(QStringLiteral("edmedia_id"));
        mediaId->setText(QStringLiteral("old"));
        otherDialogs.fileAnswers.push_back(photo);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button9")), Qt::LeftButton);

        ASSERT_EQ(otherDialogs.shown.size(), 1u);
        EXPECT_EQ(otherDialogs.shown[0].kind, Kind::Message);
        EXPECT_TRUE(otherDialogs.shown[0].text.startsWith(c.message)) << otherDialogs.shown[0].text.toStdString();
        EXPECT_EQ(mediaId->text(), "old");
        // The connection is refused during the TLS handshake, before the token or the file is
        // sent.
        EXPECT_EQ(other.RequestCount(), 0u);
    }
}

TEST_F(MediaUploadTest, OnlyARegularFileThatCanBeOpenedIsSent)
{
    // Opening a FIFO for reading normally blocks until a writer appears, so a careless open would
    // hang here instead of failing.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QString socketPath = dir.filePath(QStringLiteral("sock"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path - 1);
    // Binding is enough to create the socket file; nothing has to listen on it.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // Another holder of a write lock; open file description locks conflict within one process as well.
    const QString locked = File(QStringLiteral("locked.png"), "being written");
    // A write lock needs a descriptor open for writing. The lock lasts only while this one is
    // open, so it is closed after the loop.
    const int writer = ::open(QFile::encodeName(locked).constData(), O_RDWR);
    // The zeroed fields matter: start 0 with length 0 covers the whole file, and open file
    // description locks require `l_pid` to be 0.
    struct flock writeLock {};
    writeLock.l_type = F_WRLCK;
    writeLock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &writeLock), 0);

    const QString missing = dir.filePath(QStringLiteral("gone.png"));
    // Uses a regular file as if it were a directory, which gives a different system error from a
    // name that does not exist.
    const QString underFile = photo + QStringLiteral("/inner.png");
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {missing, QStringLiteral("No such file or directory")},
        {underFile, QStringLiteral("Not a directory")},
        {locked, QStringLiteral("Another program holds a write lock on it")},
        {dir.path(), QStringLiteral("It is a directory, not a regular file; only regular files are sent")},
        {fifo, QStringLiteral("It is a named pipe (FIFO), not a regular file; only regular files are sent")},
        {QStringLiteral("/dev/zero"),
         QStringLiteral("It is a character device, not a regular file; only regular files are sent")},
        {socketPath, QStringLiteral("It is a socket, not a regular file; only regular files are sent")},
    };
    Type("edmedia_id", QStringLiteral("old"));
    // Puts one entry into the log, so that the comparisons below would also notice a log that was
    // cleared.
    Upload("Button9", photo, Ok("{}"));
    const QString logBefore = Log();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Type("edmedia_id", QStringLiteral("old"));
        // The peer is ready to answer with an id, so a file sent by mistake would show both in the
        // request count and in the box.
        Upload("Button9", c.path, Ok(R"({"media_id":"never"})"));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, Kind::Message);
        EXPECT_EQ(dialogs.shown[0].text, "Cannot open file \"" + c.path + "\". " + c.reason);
        EXPECT_EQ(peer.RequestCount(), 0u);
        EXPECT_EQ(Text("edmedia_id"), "old");
        EXPECT_EQ(Log(), logBefore);
    }
    ::close(writer);
    ::close(listening);
}

TEST_F(MediaUploadTest, CancellingTheDialogChangesNothing)
{
    for (bool tokenHeld : {true, false}) {
        SCOPED_TRACE(tokenHeld ? "token held" : "no token yet");
        Type("edmedia_id", QStringLiteral("m"));
        Type("Edit_icon2", QStringLiteral("i"));
        if (!tokenHeld)
            form->TokenHolder.Drop();
        peer.ClearRequests();
        peer.Reply(Ok(R"({"access_token":"T1"})"));
        for (const Binding& b : kBindings) {
            // An empty path stands for a cancelled dialog.
            dialogs.fileAnswers.push_back(QString());
            Press(b.button);
        }
        // The count runs on over both rounds: two buttons make 2 after the first and 4 after the
        // second.
        EXPECT_EQ(dialogs.fileDialogsOpened, tokenHeld ? 2 : 4);
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(Text("edmedia_id"), "m");
        EXPECT_EQ(Text("Edit_icon2"), "i");
        EXPECT_EQ(Log(), "");
        const auto requests = peer.Requests();
        if (tokenHeld) {
            EXPECT_TRUE(requests.empty());
        } else {
            // The token step comes before the dialog, and its token is kept.
            ASSERT_EQ(requests.size(), 1u);
            // One request for two presses: the first button obtains T1 and the second uses it
            // again, although both dialogs were cancelled.
            EXPECT_TRUE(requests[0].target.starts_with("/gettoken?"));
            EXPECT_EQ(form->AccessToken, "T1");
        }
    }
}

TEST_F(MediaUploadTest, WithoutATokenTheDialogNeverOpens)
{
    const struct {
        const char* appKey;
        std::string tokenReply;
        // The texts of all boxes in the order shown. An empty AppKey gives two, the missing key
        // and then the failed token. The list must not be empty, because the trace below takes its
        // last entry.
        std::vector<QString> shown;
        Kind kind;
    } cases[] = {
        {"", Ok("{}"), {QStringLiteral("AppKey为空！"), QStringLiteral("Access Token获取失败！")}, Kind::Message},
        {"key", Ok(R"({"errcode":40089})"), {QStringLiteral("Access Token获取失败！\nerrcode 40089")}, Kind::Message},
        // A failure inside the token step is not the upload's: it goes to the failure box with its full stop.
        {"key",
         TlsPeer::HttpReply(500, "Internal Server Error", "{}"),
         {QStringLiteral("HTTP/1.1 500 Internal Server Error.")},
         Kind::Failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.back().toStdString());
        dialogs.shown.clear();
        Type("edit_AppKey", QString::fromUtf8(c.appKey));
        // Dropped in each round, so that the press has to go through the token step.
        form->TokenHolder.Drop();
        peer.Reply(c.tokenReply);
        Press("Button11");
        EXPECT_EQ(dialogs.Texts(), c.shown);
        for (const auto& shown : dialogs.shown)
            EXPECT_EQ(shown.kind, c.kind);
    }
    // Checked once after the loop, since the counter covers all the cases.
    EXPECT_EQ(dialogs.fileDialogsOpened, 0);
}

TEST_F(MediaUploadTest, TheImageMessageSendsTheIdTheUploadWrote)
{
    Type("edchatid2", QStringLiteral("chat2"));
    // A decoy: the image message must take its chat id from `edchatid2`.
    Type("edchatid", QStringLiteral("not this one"));
    Upload("Button9", photo, Ok(R"({"errcode":0,"media_id":"@uploaded"})"));
    PressAnswered("Button8", Ok(R"({"errcode":0})"));
    // PressAnswered discarded the upload's request, so the one left is the image message.
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(peer.Requests()[0].body, R"({"chatid":"chat2","msgtype":"image","image":{"media_id":"@uploaded"}})");

    // An upload whose reply has no id empties the box, and the image message goes with an empty id.
    Upload("Button9", photo, Ok(R"({"errcode":40004})"));
    PressAnswered("Button8", Ok(R"({"errcode":0})"));
    EXPECT_EQ(peer.Requests()[0].body, R"({"chatid":"chat2","msgtype":"image","image":{"media_id":""}})");
}

}  // namespace
