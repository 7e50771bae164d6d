// The group-chat tab: creation, update and lookup requests, byte for byte, from the fields of its three pages.
#include "WindowFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = RecordingDialogs::Kind;

// The setting lists in the order their members go into a body; the update page's copies carry the suffix 2.
const char* const kSettings[] = {"showHistoryType",     "searchable",     "validationType",
                                 "mentionAllAuthority", "chatBannedType", "managementType"};

// One pick in a setting list. The name leaves out the "ComboBox_" prefix and includes the suffix 2
// for a list of the update page, as in "searchable2"; the index counts from 0.
struct Choice {
    std::string combo;
    int index;
};

// Tests set the fields and lists first, then press through RequestOf or BodyOf, which hand back
// what the peer received for that press alone.
class GroupChatsTest : public WindowTest {
protected:
    // Puts every setting list of both pages back to showing no item, which the window itself never does.
    void ClearSettings() const
    {
        for (const char* setting : kSettings) {
            // Index -1 leaves a combo box without a current item, and the tests expect such a
            // setting to be missing from the body. Index 0 is a real pick and is sent.
            Control<QComboBox>(("ComboBox_" + std::string(setting)).c_str())->setCurrentIndex(-1);
            Control<QComboBox>(("ComboBox_" + std::string(setting) + "2").c_str())->setCurrentIndex(-1);
        }
    }

    // Lists not named here keep what they show, so a test that needs an exact body after earlier
    // picks calls ClearSettings first.
    void PickAll(const std::vector<Choice>& picks) const
    {
        for (const auto& p : picks)
            Pick(("ComboBox_" + p.combo).c_str(), p.index);
    }

    // Presses the button and returns the one request it sent.
    RecordedRequest RequestOf(const char* button)
    {
        // Without this, requests from earlier presses would be counted with the new one.
        peer.ClearRequests();
        Press(button);
        const auto requests = OperationRequests();
        EXPECT_EQ(requests.size(), 1u) << button;
        // A press that sent nothing has already failed the check above; the default request spares
        // the caller a back() on an empty vector.
        return requests.empty() ? RecordedRequest() : requests.back();
    }

    std::string BodyOf(const char* button) { return RequestOf(button).body; }

    // The token is already held, so that the operation's request is the only one.
    void HoldToken(const std::string& reply)
    {
        Type("edit_AppKey", QStringLiteral("key"));
        Type("edit_AppSecret", QStringLiteral("secret"));
        GiveToken(QStringLiteral("T0K"));
        peer.Reply(Ok(reply));
    }
};

// The log pane's text after `count` entries of this header and reply: each ends in an empty line.
std::string Entries(const std::string& header, const std::string& reply, size_t count)
{
    std::string text;
    // The separator goes before every entry but the first, and none follows the last. Header H and
    // reply R with a count of 2 give "H\nR\n\nH\nR\n".
    for (size_t i = 0; i < count; ++i)
        text += (i ? "\n" : "") + header + "\n" + reply + "\n";
    return text;
}

void ExpectJsonPost(const RecordedRequest& request, const std::string& target)
{
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, target);
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    // The length is in bytes, as the body is held in a std::string: an é sent as UTF-8 counts as
    // two.
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
    // The body must follow the blank line directly and end the request, so stray bytes on either
    // side of it fail here.
    EXPECT_TRUE(request.raw.ends_with("\r\n\r\n" + request.body));
}

TEST_F(GroupChatsTest, CreationReadsItsPageAndEveryPressMakesAChat)
{
    const std::string body =
        "{\"name\":\" \\u6D4B\\u8BD5\\u7FA4 \",\"owner\":\" u \xC3\xA9\","
        "\"useridlist\":[\"u1 \",\" u2 \"],\"showHistoryType\":0,\"searchable\":1}";
    WithToken(R"({"errcode":0,"chatid":"chat91"})");
    ClearSettings();
    Type("Edit_name", QStringLiteral(" 测试群 "));
    Type("Edit_owner", QStringLiteral(" u é"));
    // The space at the very start is dropped, those next to the inner comma stay with their ids,
    // and the trailing comma adds no empty id: the result is "u1 " and " u2 ".
    Type("Edit_useridlist", QStringLiteral(" u1 , u2 ,"));
    // The picks are made in the reverse of the body's order, which shows that the members follow
    // kSettings and not the order of picking.
    PickAll({{"searchable", 1}, {"showHistoryType", 0}});
    for (int press = 0; press < 2; ++press) {
        const RecordedRequest request = RequestOf("Button3");
        EXPECT_EQ(request.body, body);
        ExpectJsonPost(request, "/chat/create?access_token=T0K");
    }
    EXPECT_TRUE(dialogs.shown.empty());
    // Every press makes a chat and an entry, identical fields or not.
    EXPECT_EQ(Log().toStdString(), Entries("创建会话：", R"({"errcode":0,"chatid":"chat91"})", 2));
}

TEST_F(GroupChatsTest, EachListFeedsItsOwnMemberAndStaysPicked)
{
    const struct {
        const char* button;
        const char* suffix;
        // The closing brace is left off so that a setting can be appended. Name, owner and chatid
        // are sent even when empty, unlike the other fields of these pages.
        std::string head;  // the body's members ahead of the settings, with all fields empty
    } pages[] = {
        {"Button3", "", R"({"name":"","owner":"")"},
        {"Button10", "2", R"({"chatid":"")"},
    };
    WithToken();
    for (const auto& page : pages) {
        SCOPED_TRACE(page.button);
        // Each list feeds its own member, and its first item is sent as 0, not left out.
        for (const char* setting : kSettings) {
            for (int index : {0, 1}) {
                SCOPED_TRACE(std::string(setting) + "=" + std::to_string(index));
                // Clearing before every pick leaves one setting in the body. For "searchable" at
                // index 1 on the update page, the whole body is {"chatid":"","searchable":1}.
                ClearSettings();
                PickAll({{setting + std::string(page.suffix), index}});
                EXPECT_EQ(BodyOf(page.button), page.head + ",\"" + setting + "\":" + std::to_string(index) + "}");
            }
        }
        // A pick stays: the next press sends it again.
        EXPECT_EQ(BodyOf(page.button), page.head + ",\"managementType\":1}");
    }
}

TEST_F(GroupChatsTest, EachPageSendsOnlyItsOwnSettings)
{
    WithToken();
    Type("Edit_chatid2", QStringLiteral("c"));
    for (const char* setting : kSettings)
        PickAll({{setting, 1}});
    // All six lists of the creation page are picked by now, and none may show up in the update's
    // body.
    EXPECT_EQ(BodyOf("Button10"), R"({"chatid":"c"})");

    // The update page gets index 0 where the creation page has 1, so a value read from the wrong
    // page would show in either body.
    PickAll({{"searchable2", 0}, {"managementType2", 0}});
    EXPECT_EQ(BodyOf("Button3"), R"({"name":"","owner":"","showHistoryType":1,"searchable":1,"validationType":1,)"
                                 R"("mentionAllAuthority":1,"chatBannedType":1,"managementType":1})");
    EXPECT_EQ(BodyOf("Button10"), R"({"chatid":"c","searchable":0,"managementType":0})");
}

TEST_F(GroupChatsTest, UpdateReadsItsPageAndLogsTheReplyAsItCame)
{
    // A name of three spaces is not empty, so it is sent as typed. The settings left without a
    // pick are missing from the body.
    const std::string body = R"({"chatid":" c 2 ","name":"   ","owner":"o","add_useridlist":["u1","u2"],)"
                             R"("del_useridlist":["u2"],"icon":"@lADPDg","validationType":0})";
    // Replies are logged as they come, JSON or not.
    WithToken("{\"errcode\":40035,\"errmsg\":\"不合法的参数\"}\r\nmore");
    ClearSettings();
    Type("Edit_chatid2", QStringLiteral(" c 2 "));
    Type("Edit_name2", QStringLiteral("   "));
    Type("Edit_owner2", QStringLiteral("o"));
    Type("Edit_add_useridlist2", QStringLiteral("u1,u2"));
    Type("Edit_del_useridlist2", QStringLiteral("u2"));
    Type("Edit_icon2", QStringLiteral("@lADPDg"));
    PickAll({{"validationType2", 0}});
    const RecordedRequest request = RequestOf("Button10");
    EXPECT_EQ(request.body, body);
    ExpectJsonPost(request, "/chat/update?access_token=T0K");
    EXPECT_TRUE(dialogs.shown.empty());
    // The reply's "\r\n" reads back from the log as a single "\n"; the error code in it does not
    // keep the reply from being logged or raise a dialog.
    EXPECT_EQ(Log().toStdString(), Entries("修改会话：", "{\"errcode\":40035,\"errmsg\":\"不合法的参数\"}\nmore", 1));
}

TEST_F(GroupChatsTest, LookupIsAGetWithTheIdEncodedAContentTypeAndNoBody)
{
    const struct {
        // Left unencoded, the & would begin another parameter, the # would cut the query off and
        // the + could be read as a space. An empty id still sends "chatid=" with nothing after it.
        QString chatid;
        std::string query;  // what follows "chatid="
    } cases[] = {
        {QStringLiteral(" a&b#c+d "), "%20a%26b%23c%2Bd%20"},
        {QString(), ""},
    };
    const std::string reply = R"({"errcode":0,"chat_info":{"name":"G"}})";
    HoldToken(reply);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        Type("Edit_chatid3", c.chatid);
        const RecordedRequest request = RequestOf("Button12");
        const std::string target = "/chat/get?access_token=T0K&chatid=" + c.query;
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, target);
        EXPECT_EQ(request.HeaderCount("Content-Type"), 1u);
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_EQ(request.HeaderCount("Content-Length"), 0u);
        EXPECT_EQ(request.HeaderCount("Transfer-Encoding"), 0u);
        EXPECT_EQ(request.body, "");
        // The first blank line is also the last four bytes of the request, so nothing follows the
        // headers.
        EXPECT_EQ(request.raw.find("\r\n\r\n"), request.raw.size() - 4);
        // The encoding applies to the request alone; the box still shows the id as typed.
        EXPECT_EQ(Text("Edit_chatid3"), c.chatid);
    }
    EXPECT_EQ(Log().toStdString(), Entries("获取会话：", reply, std::size(cases)));
}

TEST_F(GroupChatsTest, AFailedExchangeLogsNothingAndKeepsTheFieldsAndTheToken)
{
    const struct {
        const char* button;
        std::vector<std::pair<const char*, QString>> fields;
        std::vector<Choice> picks;
        std::string target;
        // The creation case types "a,b," and expects two ids, as the trailing comma adds none. The
        // lookup is a GET, so its body is empty.
        const char* body;  // what the failed request carried
    } cases[] = {
        {"Button3",
         {{"Edit_name", QStringLiteral("G")},
          {"Edit_owner", QStringLiteral("U")},
          {"Edit_useridlist", QStringLiteral("a,b,")}},
         {{"chatBannedType", 1}},
         "/chat/create?access_token=T0K",
         R"({"name":"G","owner":"U","useridlist":["a","b"],"chatBannedType":1})"},
        {"Button10",
         {{"Edit_chatid2", QStringLiteral("c")},
          {"Edit_add_useridlist2", QStringLiteral("u1")},
          {"Edit_icon2", QStringLiteral("@m")}},
         {{"validationType2", 0}},
         "/chat/update?access_token=T0K",
         R"({"chatid":"c","add_useridlist":["u1"],"icon":"@m","validationType":0})"},
        {"Button12", {{"Edit_chatid3", QStringLiteral("c&1")}}, {}, "/chat/get?access_token=T0K&chatid=c%261", ""},
    };
    HoldToken(R"({"errcode":0})");
    // A successful press puts an entry in the log. The assertion on logBefore makes sure that the
    // later comparisons are against real text.
    Press("Button4");
    const QString logBefore = Log();
    ASSERT_FALSE(logBefore.isEmpty());
    // From here on the exchanges fail. The dialog is expected to give the status line and not the
    // JSON of the error reply.
    peer.Reply(TlsPeer::HttpReply(500, "Internal Server Error", R"({"errcode":-1})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Dialogs of the previous case would otherwise add to the count of one expected below.
        dialogs.shown.clear();
        for (const auto& [edit, text] : c.fields)
            Type(edit, text);
        PickAll(c.picks);
        const RecordedRequest request = RequestOf(c.button);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, Kind::Failure);
        EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("HTTP/1.1 500 Internal Server Error."));
        EXPECT_EQ(Log(), logBefore);
        for (const auto& [edit, text] : c.fields)
            EXPECT_EQ(Text(edit), text) << edit;
        // A failed exchange must not reset the lists either. The lookup case has no picks, so this
        // loop does nothing for it.
        for (const auto& p : c.picks)
            EXPECT_EQ(Control<QComboBox>(("ComboBox_" + p.combo).c_str())->currentIndex(), p.index);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, c.body);
        // The token must outlive the failure: the next case expects a single request again,
        // carrying the same T0K.
        EXPECT_EQ(form->AccessToken, "T0K");
    }
}

}  // namespace
