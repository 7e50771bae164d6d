// Enter and Return press the focused button, as Space does.
#include "WindowFixture.h"

#include <QTemporaryDir>

namespace {

TEST_F(WindowTest, EnterAndReturnPressTheFocusedButton)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.png"));
    {
        // The inner block closes the file, so its bytes are on disk before an upload button is
        // pressed.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    WithToken();
    Press("Button4");  // the token is held from here on
    peer.Reply(Ok("{}"));
    Type("eddepartment_id", QStringLiteral("1"));
    const struct {
        const char* button;
        std::string target;  // of the request it sends, up to the query
    } cases[] = {
        {"Button4", "/department/list"}, {"Button5", "/user/simplelist"},
        {"Button3", "/chat/create"},     {"Button10", "/chat/update"},
        {"Button11", "/media/upload"},   {"Button12", "/chat/get"},
        {"Button7", "/chat/send"},       {"Button8", "/chat/send"},
        {"Button9", "/media/upload"},    {"Button6", "/attendance/listRecord"},
        {"Button2", "/attendance/list"},
    };
    int presses = 0;
    for (const auto& c : cases) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(c.button) + (key == Qt::Key_Return ? " Return" : " Enter"));
            // The two upload buttons ask for a file, so one answer is queued for every press of
            // theirs, by either key.
            if (c.target == "/media/upload")
                dialogs.fileAnswers.push_back(photo);
            // A widget on a hidden page cannot take the keyboard focus, so the page comes to the
            // front first.
            ShowPageOf(c.button);
            QPushButton* button = Control<QPushButton>(c.button);
            button->setFocus();
            peer.ClearRequests();
            QTest::keyClick(button, key);
            ++presses;
            ASSERT_EQ(peer.RequestCount(), 1u);
            // The added question mark ends the path: without it, "/attendance/list" would also
            // accept a request to "/attendance/listRecord".
            EXPECT_TRUE(peer.Requests()[0].target.starts_with(c.target + "?")) << peer.Requests()[0].target;
        }
    }
    EXPECT_TRUE(dialogs.shown.empty());
    // The count covers the loop's presses, 11 buttons by 2 keys, so 22 entries whose reply is {}.
    // A press that logged twice or not at all would break it.
    EXPECT_EQ(Log().count(QStringLiteral("：\n{}\n")), presses);
}

}  // namespace
