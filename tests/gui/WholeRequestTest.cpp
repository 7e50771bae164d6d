// Every button's exchange, whole: the request as the peer received it (request line, every header in its order, the
// body, byte for byte against the table), the reply the peer gave and the log pane's text afterwards. Only what differs
// from run to run is filled in: the peer's port, and the boundary an upload makes afresh.
#include "WindowFixture.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

// A row names only the fields it uses; every field has a default, without which g++ 12 warns of each field a
// designated initialiser leaves out.
struct Exchange {
    // Designated initialisers have to follow declaration order, so moving a field breaks the rows
    // of kExchanges that then name it out of turn. This field also becomes part of a gtest test
    // name, so it must be unique, not empty, and made of letters, digits and underscores.
    const char* name = "";  // the operation, for the test's name
    const char* button = "";
    std::vector<std::pair<const char*, QString>> edits = {};  // edit box, text typed
    std::vector<std::pair<const char*, int>> picks = {};      // drop-down list, item chosen
    QString fileName = {};                                    // the file an upload sends: its name and its bytes
    std::string fileBytes = {};
    std::string sent = {};    // what the operation sends after the token request, with {port} and {boundary}
    std::string reply = {};   // the body of the peer's 200 OK to it
    std::string logged = {};  // the log pane's whole text afterwards, each line break written as LF
};

// gtest finds this overload through the argument's namespace when it prints a parameter. Without
// it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const Exchange& row, std::ostream* out) { *out << row.name; }

// The token request that comes first in a window that holds no token yet, and the peer's answer to it.
const std::string kTokenRequest =
    "GET /gettoken?appkey=key%20one&appsecret=s3cr%26t HTTP/1.1\r\n"
    "Host: localhost:{port}\r\n"
    "Accept: */*\r\n"
    "Accept-Encoding: identity\r\n"
    "\r\n";
// The "+" shows whether the token is escaped: it must come back as T0K%2B1 in the request lines
// below, since a bare "+" in a query can be read as a space.
const std::string kTokenReply = R"({"errcode":0,"access_token":"T0K+1","expires_in":7200})";

const Exchange kExchanges[] = {
    {.name = "ListDepartments",
     .button = "Button4",
     .sent = "GET /department/list?access_token=T0K%2B1 HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Accept-Encoding: identity\r\n"
             "\r\n",
     .reply = R"({"errcode":0,"errmsg":"ok","department":[{"id":1,"name":"总部","parentid":0}]})",
     .logged = "获取部门列表：\n"
               R"({"errcode":0,"errmsg":"ok","department":[{"id":1,"name":"总部","parentid":0}]})"
               "\n"},
    {.name = "ListDepartmentUsers",
     .button = "Button5",
     .edits = {{"eddepartment_id", QStringLiteral("10 1/2")}},
     .sent = "GET /user/simplelist?access_token=T0K%2B1&department_id=10%201%2F2 HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Accept-Encoding: identity\r\n"
             "\r\n",
     .reply = R"({"errcode":60003,"errmsg":"部门不存在"})",
     .logged = "获取部门用户：\n"
               R"({"errcode":60003,"errmsg":"部门不存在"})"
               "\n"},
    {.name = "CreateChat",
     .button = "Button3",
     .edits = {{"Edit_name", QStringLiteral("项目组")},
               {"Edit_owner", QStringLiteral("u1")},
               {"Edit_useridlist", QStringLiteral(" u1,u2 ")}},
     .picks = {{"ComboBox_searchable", 1}, {"ComboBox_showHistoryType", 0}},
     .sent =
         "POST /chat/create?access_token=T0K%2B1 HTTP/1.1\r\n"
         "Host: localhost:{port}\r\n"
         "Accept: */*\r\n"
         "Content-Type: application/json\r\n"
         "Accept-Encoding: identity\r\n"
         "Content-Length: 102\r\n"
         "\r\n"
         R"({"name":"\u9879\u76EE\u7EC4","owner":"u1","useridlist":["u1","u2"],"showHistoryType":0,"searchable":1})",
     .reply = R"({"errcode":0,"errmsg":"ok","chatid":"chat91"})",
     .logged = "创建会话：\n"
               R"({"errcode":0,"errmsg":"ok","chatid":"chat91"})"
               "\n"},
    {.name = "UpdateChat",
     .button = "Button10",
     .edits = {{"Edit_chatid2", QStringLiteral("chat91")},
               {"Edit_name2", QStringLiteral("新名")},
               {"Edit_add_useridlist2", QStringLiteral("u3")},
               {"Edit_del_useridlist2", QStringLiteral("u1,u2")},
               {"Edit_icon2", QStringLiteral("@icon")}},
     .picks = {{"ComboBox_chatBannedType2", 1}},
     .sent = "POST /chat/update?access_token=T0K%2B1 HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Content-Type: application/json\r\n"
             "Accept-Encoding: identity\r\n"
             "Content-Length: 128\r\n"
             "\r\n"
             R"({"chatid":"chat91","name":"\u65B0\u540D","add_useridlist":["u3"],"del_useridlist":["u1","u2"],)"
             R"("icon":"@icon","chatBannedType":1})",
     .reply = R"({"errcode":0,"errmsg":"ok"})",
     .logged = "修改会话：\n"
               R"({"errcode":0,"errmsg":"ok"})"
               "\n"},
    {.name = "GetChat",
     .button = "Button12",
     .edits = {{"Edit_chatid3", QStringLiteral("chat 91")}},
     .sent = "GET /chat/get?access_token=T0K%2B1&chatid=chat%2091 HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Content-Type: application/json\r\n"
             "Accept-Encoding: identity\r\n"
             "\r\n",
     // A reply laid out over lines with CR LF is logged with its line breaks.
     .reply = "{\r\n"
              "  \"errcode\": 0,\r\n"
              "  \"chat_info\": {\"name\": \"项目组\", \"owner\": \"u1\", \"useridlist\": [\"u1\", \"u2\"]}\r\n"
              "}",
     .logged = "获取会话：\n"
               "{\n"
               "  \"errcode\": 0,\n"
               "  \"chat_info\": {\"name\": \"项目组\", \"owner\": \"u1\", \"useridlist\": [\"u1\", \"u2\"]}\n"
               "}\n"},
    {.name = "SendTextMessage",
     .button = "Button7",
     .edits = {{"edchatid", QStringLiteral("chat91")}, {"edmsg", QStringLiteral("say \"hi\" / 你好")}},
     .sent = "POST /chat/send?access_token=T0K%2B1 HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Content-Type: application/json\r\n"
             "Accept-Encoding: identity\r\n"
             "Content-Length: 83\r\n"
             "\r\n"
             R"({"chatid":"chat91","msgtype":"text","text":{"content":"say \"hi\" / \u4F60\u597D"}})",
     .reply = R"({"errcode":0,"errmsg":"ok","messageId":"abcd1234"})",
     .logged = "发送群消息(文本)：\n"
               R"({"errcode":0,"errmsg":"ok","messageId":"abcd1234"})"
               "\n"},
    {.name = "SendImageMessage",
     .button = "Button8",
     .edits = {{"edchatid2", QStringLiteral("chat91")}, {"edmedia_id", QStringLiteral("@lADPm")}},
     .sent = "POST /chat/send?access_token=T0K%2B1 HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Content-Type: application/json\r\n"
             "Accept-Encoding: identity\r\n"
             "Content-Length: 67\r\n"
             "\r\n"
             R"({"chatid":"chat91","msgtype":"image","image":{"media_id":"@lADPm"}})",
     .reply = R"({"errcode":40035,"errmsg":"不合法的参数"})",
     .logged = "发送群消息(图片)：\n"
               R"({"errcode":40035,"errmsg":"不合法的参数"})"
               "\n"},
    {.name = "UploadMedia",
     .button = "Button9",
     .fileName = QStringLiteral("photo.jpg"),
     .fileBytes = std::string("JFIF\0\xFF\r\n", 8),
     .sent = "POST /media/upload?access_token=T0K%2B1&type=image HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Content-Type: multipart/form-data; boundary={boundary}\r\n"
             "Accept-Encoding: identity\r\n"
             "Content-Length: 253\r\n"
             "\r\n"
             "--{boundary}\r\n"
             "Content-Disposition: form-data; name=\"media\"; filename=\"photo.jpg\"\r\n"
             "Content-Type: image/jpeg\r\n"
             "Content-Transfer-Encoding: binary\r\n"
             "\r\n"
             "JFIF\0\xFF\r\n"
             "\r\n"
             "--{boundary}--\r\n"s,
     .reply = R"({"errcode":0,"errmsg":"ok","type":"image","media_id":"@lADPm1","created_at":1709251509000})",
     .logged = "上传媒体文件：\n"
               R"({"errcode":0,"errmsg":"ok","type":"image","media_id":"@lADPm1","created_at":1709251509000})"
               "\n"},
    {.name = "UploadChatIcon",
     .button = "Button11",
     .fileName = QStringLiteral("头像.jpg"),
     .fileBytes = "icon",
     .sent = "POST /media/upload?access_token=T0K%2B1&type=image HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Content-Type: multipart/form-data; boundary={boundary}\r\n"
             "Accept-Encoding: identity\r\n"
             "Content-Length: 268\r\n"
             "\r\n"
             "--{boundary}\r\n"
             "Content-Disposition: form-data; name=\"media\"; filename=\"=?UTF-8?B?5aS05YOPLmpwZw==?=\"\r\n"
             "Content-Type: image/jpeg\r\n"
             "Content-Transfer-Encoding: binary\r\n"
             "\r\n"
             "icon\r\n"
             "--{boundary}--\r\n",
     .reply = R"({"errcode":0,"errmsg":"ok","type":"image","media_id":"@lADPi2","created_at":1709251509000})",
     .logged = "上传头像：\n"
               R"({"errcode":0,"errmsg":"ok","type":"image","media_id":"@lADPi2","created_at":1709251509000})"
               "\n"},
    {.name = "ListClockInRecords",
     .button = "Button6",
     .edits = {{"edUserID", QStringLiteral("manager4220")}},
     .sent = "POST /attendance/listRecord?access_token=T0K%2B1 HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Content-Type: application/json\r\n"
             "Accept-Encoding: identity\r\n"
             "Content-Length: 101\r\n"
             "\r\n"
             R"({"checkDateFrom":"2024-03-01 08:05:09","checkDateTo":"2024-03-02 18:30:00","userIds":["manager4220"]})",
     .reply = R"({"errcode":0,"recordresult":[{"userId":"manager4220","checkType":"OnDuty","timeResult":"Normal"}]})",
     .logged = "获取打卡详情：\n"
               R"({"errcode":0,"recordresult":[{"userId":"manager4220","checkType":"OnDuty","timeResult":"Normal"}]})"
               "\n"},
    {.name = "ListClockInResults",
     .button = "Button2",
     .edits = {{"edUserID", QStringLiteral("manager4220")}},
     .sent = "POST /attendance/list?access_token=T0K%2B1 HTTP/1.1\r\n"
             "Host: localhost:{port}\r\n"
             "Accept: */*\r\n"
             "Content-Type: application/json\r\n"
             "Accept-Encoding: identity\r\n"
             "Content-Length: 124\r\n"
             "\r\n"
             R"({"workDateFrom":"2024-03-01 08:05:09","workDateTo":"2024-03-02 18:30:00","userIdList":["manager4220"],)"
             R"("offset":0,"limit":50})",
     .reply = R"({"errcode":0,"errmsg":"ok","recordresult":[],"hasMore":false})",
     .logged = "获取打卡结果：\n"
               R"({"errcode":0,"errmsg":"ok","recordresult":[],"hasMore":false})"
               "\n"},
};

// Changes `text` in place and replaces each occurrence, which the upload rows rely on: {boundary}
// stands there once in the header and twice in the body.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a `to` that contains `from` is not expanded
    // again. An empty `from` matches at any position and would keep the loop running for ever,
    // hence the test for it.
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// gtest builds a new fixture object for each row, and with it a new peer, window and dialogs. No
// row can therefore find a token left by an earlier one, which is why two requests are expected
// each time.
class WholeRequestTest : public WindowTest, public ::testing::WithParamInterface<Exchange> {};

// Fills the window from the row, presses its button once and compares the two recorded requests,
// the log and the dialogs with the row. The placeholders are filled in after the press, because
// the boundary is known only from the request itself.
TEST_P(WholeRequestTest, IsSentAndLoggedAsTheTableStatesIt)
{
    const Exchange& row = GetParam();
    // The space and the "&" must arrive as %20 and %26 in kTokenRequest. Left unescaped, the "&"
    // would end the appsecret parameter early.
    Type("edit_AppKey", QStringLiteral("key one"));
    Type("edit_AppSecret", QStringLiteral("s3cr&t"));
    // The 700 ms must be cut off, not rounded up: the attendance rows expect 08:05:09. Both
    // pickers start from the current time, so without fixed values those two bodies would differ
    // from run to run.
    Control<QDateTimeEdit>("DateTimePicker_Begin")->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9, 700)));
    Control<QDateTimeEdit>("DateTimePicker_End")->setDateTime(QDateTime(QDate(2024, 3, 2), QTime(18, 30)));
    for (const auto& [edit, text] : row.edits)
        Type(edit, text);
    // Lists that a row does not name stay without a choice, and the expected bodies then have no
    // field for them: CreateChat sends searchable and showHistoryType but no validationType.
    for (const auto& [list, index] : row.picks)
        Pick(list, index);
    // Declared outside the block below because its destructor deletes the directory, and the
    // upload reads the file during the press.
    QTemporaryDir files;
    if (!row.fileName.isEmpty()) {
        // The file object must go out of scope before the press. Its destructor closes the file
        // and so writes out buffered bytes; an upload that read the file earlier could find it
        // empty.
        QFile file(files.filePath(row.fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.fileBytes.data(), qint64(row.fileBytes.size()));
        // One path for the one press. Rows without a file name queue nothing.
        dialogs.fileAnswers.push_back(file.fileName());
    }
    // The answers are given in the order the requests arrive, so the token reply has to come
    // first.
    peer.Script({Answer(Ok(kTokenReply)), Answer(Ok(row.reply))});

    Press(row.button);

    const auto requests = peer.Requests();
    // An assertion that ends the test, because the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    // Joined before the placeholders are filled, so that one call sets the port in the Host header
    // of both requests.
    std::string expected = kTokenRequest + row.sent;
    Replace(expected, "{port}", std::to_string(peer.Port()));
    // The boundary is read from the header the peer received and then expected in the body as
    // well, so a body that used a different one would fail. GET rows such as ListDepartments send
    // no Content-Type; they get an empty string here and skip the replacement.
    const std::string type = requests[1].Header("Content-Type").value_or("");
    // 9 is the length of "boundary=". The value is taken up to the end of the header, so a
    // parameter after it would be counted as part of the boundary.
    if (const size_t at = type.find("boundary="); at != std::string::npos)
        Replace(expected, "{boundary}", type.substr(at + 9));
    // Comparing the raw bytes also catches an added header, a changed header order or a different
    // line ending, which a comparison of parsed fields would miss.
    EXPECT_EQ(requests[0].raw + requests[1].raw, expected);
    // The expected text has no trace of the token request: the log shows just the operation's
    // heading and its reply.
    EXPECT_EQ(Log().toStdString(), row.logged);
    // This holds for replies that report an error too: the 60003 of ListDepartmentUsers and the
    // 40035 of SendImageMessage go to the log without a message box.
    EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, WholeRequestTest, ::testing::ValuesIn(kExchanges),
                         [](const ::testing::TestParamInfo<Exchange>& row) { return std::string(row.param.name); });

}  // namespace
