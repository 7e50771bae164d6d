// Every operation's request from plain inputs, without a window: the URL it goes to, its shape, its exact body and
// the header its reply is logged under.
#include "api/RequestUrl.h"
#include "operations/Attendance.h"
#include "operations/Contacts.h"
#include "operations/GroupChats.h"
#include "operations/MediaUpload.h"
#include "operations/Messages.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <string>

namespace {

using Shape = OperationRequest::Shape;

// Nothing in this token needs percent-encoding, so it stands unchanged in the expected URLs.
// Checks of the encoding pass a token of their own, such as "a+b/c".
const QString kToken = QStringLiteral("T0K");

// The URL as the runner sends it: the record's, with `token` put where the template marks its place.
std::string Url(const OperationRequest& request, const QString& token = kToken)
{
    // UrlWith() puts in the token as it is given, so it has to be encoded first: "a+b/c" goes in
    // as "a%2Bb%2Fc". The host is a placeholder that the expected URLs repeat.
    const RequestRecord record = RecordOf(request, QStringLiteral("https://h"), MediaTypeTable(std::string()));
    return record.UrlWith(PercentEncode(token)).toStdString();
}

// A request without a JSON body holds a null pointer, which becomes an empty string here. GETs and
// file uploads are such requests.
std::string Body(const OperationRequest& request)
{
    return request.body ? WriteCompactJson(*request.body) : std::string();
}

// The body is compared as text, not as parsed JSON, so the order of the members, the spacing and
// the form of each escape all count. The helper's checks report its own lines, which is why
// callers with a table set a SCOPED_TRACE naming the case.
void ExpectJsonPost(const OperationRequest& request, const std::string& url, const std::string& body,
                    const QString& header)
{
    EXPECT_EQ(request.shape, Shape::PostJson);
    EXPECT_EQ(Url(request), url);
    EXPECT_EQ(Body(request), body);
    EXPECT_EQ(request.LogHeader(), header);
    EXPECT_EQ(request.contentType, "");
    EXPECT_EQ(request.mediaIdTarget, MediaIdTarget::None);
}

// The content type is a parameter because the GETs differ in it: the two contact requests set
// none, the chat lookup names JSON. The body has to be null, not an empty object.
void ExpectGet(const OperationRequest& request, const std::string& url, const QString& contentType,
               const QString& header)
{
    EXPECT_EQ(request.shape, Shape::Get);
    EXPECT_EQ(Url(request), url);
    EXPECT_EQ(request.contentType, contentType);
    EXPECT_EQ(request.body, nullptr);
    EXPECT_EQ(request.LogHeader(), header);
}

TEST(ContactsRequests, AreGetsWithTheValuesPercentEncodedAsTyped)
{
    ExpectGet(DepartmentListRequest(), "https://h/department/list?access_token=T0K", {},
              QStringLiteral("获取部门列表：\r\n"));
    // A bare "+" in a query is commonly read as a blank, so a token sent unencoded could arrive
    // changed.
    EXPECT_EQ(Url(DepartmentListRequest(), QStringLiteral("a+b/c")),
              "https://h/department/list?access_token=a%2Bb%2Fc");
    // The id is encoded byte by byte from its UTF-8 form, so 部 becomes the three bytes %E9%83%A8,
    // and the leading blank is kept as %20 rather than trimmed. An empty id still sends
    // "department_id=" with nothing after it.
    const struct {
        QString departmentId;
        std::string query;  // what follows "department_id="
    } cases[] = {
        {QStringLiteral("42"), "42"},
        {QStringLiteral(" 1 &#%+部门"), "%201%20%26%23%25%2B%E9%83%A8%E9%97%A8"},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        ExpectGet(DepartmentUsersRequest(c.departmentId),
                  "https://h/user/simplelist?access_token=T0K&department_id=" + c.query, {},
                  QStringLiteral("获取部门用户：\r\n"));
    }
}

TEST(ChatRequests, CreationSendsNameAndOwnerAsTypedThenTheMembersThenTheSettings)
{
    const struct {
        const char* what;
        NewChat chat;
        std::string body;
    } cases[] = {
        {"every field empty", {}, R"({"name":"","owner":""})"},
        {"name, owner, two ids, one setting",
         {QStringLiteral("G"), QStringLiteral("U"), QStringLiteral("a,b"), {.searchable = 1}},
         R"({"name":"G","owner":"U","useridlist":["a","b"],"searchable":1})"},
        {"blanks and non-ASCII kept",
         {QStringLiteral(" 测试群 "), QStringLiteral(" u é"), QStringLiteral(" u1 , u2 ,"), {.showHistoryType = 0}},
         "{\"name\":\" \\u6D4B\\u8BD5\\u7FA4 \",\"owner\":\" u \xC3\xA9\",\"useridlist\":[\"u1 \",\" u2 \"],"
         "\"showHistoryType\":0}"},
        {"a blank member line",
         {QStringLiteral("G"), QStringLiteral("U"), QStringLiteral(" \t ")},
         R"({"name":"G","owner":"U"})"},
        {"a single comma",
         {QStringLiteral("G"), QStringLiteral("U"), QStringLiteral(",")},
         R"({"name":"G","owner":"U","useridlist":[""]})"},
        {"ids as strings, twice",
         {QString(), QString(), QStringLiteral("007,7,007")},
         R"({"name":"","owner":"","useridlist":["007","7","007"]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectJsonPost(CreateChatRequest(c.chat), "https://h/chat/create?access_token=T0K", c.body,
                       QStringLiteral("创建会话：\r\n"));
    }
}

TEST(ChatRequests, SettingsFollowTheTableOrderAndTheFirstItemIsSentAsZero)
{
    // Each row pairs a JSON name with a pointer to the field it is read from, so one loop can set
    // any field through it. A new setting needs a row here and a place in the ordered check
    // further down.
    const struct {
        const char* member;
        std::optional<int> ChatSettings::*value;
    } settings[] = {
        {"showHistoryType", &ChatSettings::showHistoryType},
        {"searchable", &ChatSettings::searchable},
        {"validationType", &ChatSettings::validationType},
        {"mentionAllAuthority", &ChatSettings::mentionAllAuthority},
        {"chatBannedType", &ChatSettings::chatBannedType},
        {"managementType", &ChatSettings::managementType},
    };
    for (const auto& setting : settings) {
        // Index 0 is a real choice and has to be sent; only an empty optional means that nothing
        // was picked. Code that tested the number instead of the optional would lose it.
        for (int index : {0, 1}) {
            SCOPED_TRACE(std::string(setting.member) + "=" + std::to_string(index));
            ChatSettings picked;
            picked.*setting.value = index;
            // The fixed members always come first, so the piece opens with a comma and closes the
            // object: searchable at 0 gives {"name":"","owner":"","searchable":0} for a creation.
            const std::string member = ",\"" + std::string(setting.member) + "\":" + std::to_string(index) + "}";
            EXPECT_EQ(Body(CreateChatRequest({.settings = picked})), R"({"name":"","owner":"")" + member);
            EXPECT_EQ(Body(UpdateChatRequest({.settings = picked})), R"({"chatid":"")" + member);
        }
    }
    // Picked in another order, sent in the table's.
    ChatSettings all;
    all.managementType = 0;
    all.chatBannedType = 1;
    all.mentionAllAuthority = 0;
    all.searchable = 0;
    all.validationType = 1;
    all.showHistoryType = 1;
    // One tail serves both requests, since the settings follow whatever members each begins with.
    // The values alternate between 1 and 0, so a value written under its neighbour's name would
    // show.
    const std::string tail = R"(,"showHistoryType":1,"searchable":0,"validationType":1,)"
                             R"("mentionAllAuthority":0,"chatBannedType":1,"managementType":0})";
    EXPECT_EQ(Body(CreateChatRequest({.settings = all})), R"({"name":"","owner":"")" + tail);
    EXPECT_EQ(Body(UpdateChatRequest({.settings = all})), R"({"chatid":"")" + tail);
}

TEST(ChatRequests, UpdateSendsTheChatIdAndOnlyTheFieldsThatHoldText)
{
    const struct {
        const char* what;
        ChatChanges changes;
        std::string body;
    } cases[] = {
        {"only the chat id", {.chatId = QStringLiteral("chat91")}, R"({"chatid":"chat91"})"},
        {"every field empty", {}, R"({"chatid":""})"},
        {"blanks are text, an id in both lists",
         {QStringLiteral(" c 2 "), QStringLiteral("   "), QString(), QStringLiteral("u1,u2"), QStringLiteral("u2"),
          QStringLiteral("@lADPDg")},
         R"({"chatid":" c 2 ","name":"   ","add_useridlist":["u1","u2"],"del_useridlist":["u2"],"icon":"@lADPDg"})"},
        {"owner, a comma, an icon of one blank",
         {QStringLiteral("c"), QString(), QStringLiteral("o"), QString(), QStringLiteral(","), QStringLiteral(" ")},
         R"({"chatid":"c","owner":"o","del_useridlist":[""],"icon":" "})"},
        {"a blank add line, a removal line to trim",
         {QStringLiteral("c"), QStringLiteral("群"), QStringLiteral("o"), QStringLiteral("  "),
          QStringLiteral(" u3 ,,u3, "), QString()},
         R"({"chatid":"c","name":"\u7FA4","owner":"o","del_useridlist":["u3 ","","u3"]})"},
        {"settings after the icon",
         {.chatId = QStringLiteral("c"), .icon = QStringLiteral("@m"), .settings = {.validationType = 0}},
         R"({"chatid":"c","icon":"@m","validationType":0})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectJsonPost(UpdateChatRequest(c.changes), "https://h/chat/update?access_token=T0K", c.body,
                       QStringLiteral("修改会话：\r\n"));
    }
}

TEST(ChatRequests, LookupIsAGetWithTheIdEncodedAndAContentType)
{
    // An id must not be able to add a parameter: "chatid=1&access_token=x" has its "=" and "&"
    // encoded and stays one value. The ids are not trimmed, and an empty one is sent as "chatid=".
    const struct {
        QString chatid;
        std::string query;  // what follows "chatid="
    } cases[] = {
        {QStringLiteral(" a&b#c+d "), "%20a%26b%23c%2Bd%20"},
        {QStringLiteral("chatid=1&access_token=x"), "chatid%3D1%26access_token%3Dx"},
        {QStringLiteral("?/%"), "%3F%2F%25"},
        {QStringLiteral("群1"), "%E7%BE%A41"},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        ExpectGet(GetChatRequest(c.chatid), "https://h/chat/get?access_token=T0K&chatid=" + c.query,
                  QStringLiteral("application/json"), QStringLiteral("获取会话：\r\n"));
    }
}

TEST(MessageRequests, EachSendsItsChatIdTypeAndValue)
{
    // The example: 57 bytes.
    const OperationRequest example = TextMessageRequest(QStringLiteral("abc"), QStringLiteral("hi"));
    EXPECT_EQ(Url(example, QStringLiteral("a+b/c")), "https://h/chat/send?access_token=a%2Bb%2Fc");
    ExpectJsonPost(example, "https://h/chat/send?access_token=T0K",
                   R"({"chatid":"abc","msgtype":"text","text":{"content":"hi"}})",
                   QStringLiteral("发送群消息(文本)：\r\n"));
    // The size is in bytes of the compact form, so a single blank or line break added by the
    // writer would change it.
    EXPECT_EQ(Body(example).size(), 57u);

    const struct {
        QString chatId, value;
        std::string text;   // the text message's body
        std::string image;  // the image message's body
    } cases[] = {
        {QString(), QString(), R"({"chatid":"","msgtype":"text","text":{"content":""}})",
         R"({"chatid":"","msgtype":"image","image":{"media_id":""}})"},
        {QStringLiteral(" c "), QStringLiteral(" say \"1/2\" \\ 好 "),
         R"({"chatid":" c ","msgtype":"text","text":{"content":" say \"1/2\" \\ \u597D "}})",
         R"({"chatid":" c ","msgtype":"image","image":{"media_id":" say \"1/2\" \\ \u597D "}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectJsonPost(TextMessageRequest(c.chatId, c.value), "https://h/chat/send?access_token=T0K", c.text,
                       QStringLiteral("发送群消息(文本)：\r\n"));
        ExpectJsonPost(ImageMessageRequest(c.chatId, c.value), "https://h/chat/send?access_token=T0K", c.image,
                       QStringLiteral("发送群消息(图片)：\r\n"));
    }
}

TEST(AttendanceRequests, BothSendTheSpanToTheSecondAndTheUserIdAsTyped)
{
    // The 700 ms are there to be cut off, not rounded: 08:05:09.700 is sent as 08:05:09.
    // Single-digit months, days and hours are padded with a zero.
    const QDateTime begin(QDate(2024, 3, 1), QTime(8, 5, 9, 700));
    const QDateTime end(QDate(2024, 3, 2), QTime(8, 5, 9, 700));
    // The user id is always one string in a list of one. Unlike a chat's member line it is neither
    // split at commas nor trimmed, so " u1, u2 u3 " stays whole, and an empty id is sent as [""].
    const struct {
        QString userId;
        std::string sent;  // the JSON string of the user id
    } cases[] = {
        {QStringLiteral("manager4220"), R"("manager4220")"},
        {QString(), R"("")"},
        {QStringLiteral(" u1, u2 u3 "), R"(" u1, u2 u3 ")"},
        {QStringLiteral("张三"), R"("\u5F20\u4E09")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const ClockInQuery query{begin, end, c.userId};
        ExpectJsonPost(ClockInRecordsRequest(query), "https://h/attendance/listRecord?access_token=T0K",
                       R"({"checkDateFrom":"2024-03-01 08:05:09","checkDateTo":"2024-03-02 08:05:09",)"
                       R"("userIds":[)" +
                           c.sent + "]}",
                       QStringLiteral("获取打卡详情：\r\n"));
        // The same query yields other member names here, workDateFrom for checkDateFrom and
        // userIdList for userIds, followed by an offset and a limit that do not depend on the
        // query.
        ExpectJsonPost(ClockInResultsRequest(query), "https://h/attendance/list?access_token=T0K",
                       R"({"workDateFrom":"2024-03-01 08:05:09","workDateTo":"2024-03-02 08:05:09",)"
                       R"("userIdList":[)" +
                           c.sent + R"(],"offset":0,"limit":50})",
                       QStringLiteral("获取打卡结果：\r\n"));
    }
}

TEST(AttendanceRequests, TheStampIgnoresRegionalSeparatorsAndAnInvertedSpan)
{
    // Finnish formats separate hours and minutes with "."; the server reads only ":".
    const QLocale saved;
    // The default locale belongs to the whole process, so the earlier one is kept in saved and put
    // back before the check; otherwise later tests in this binary would run with Finnish formats.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // The start lies almost a year after the end, and both are sent as given, neither swapped nor
    // refused. Rounding 23:59:59.999 up would turn the start into the first second of 2026.
    const std::string body =
        Body(ClockInRecordsRequest({QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)),
                                    QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)), QStringLiteral("u")}));
    QLocale::setDefault(saved);
    EXPECT_EQ(body, R"({"checkDateFrom":"2025-12-31 23:59:59","checkDateTo":"2025-01-01 00:00:00","userIds":["u"]})");
}

TEST(MediaUploadRequests, SendTheFileAsMediaOfTypeImageAndNameWhereTheIdGoes)
{
    // The target decides the header in the log and where the media id goes afterwards; the URL,
    // the field name and the file are the same for both.
    const struct {
        MediaIdTarget target;
        QString header;
    } cases[] = {
        {MediaIdTarget::ImageMessage, QStringLiteral("上传媒体文件：\r\n")},
        {MediaIdTarget::ChatIcon, QStringLiteral("上传头像：\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        // An upload carries a path and a field name in place of a JSON body, so its body stays
        // null. The path keeps its blank and its Chinese character unencoded, because it does not
        // go into the URL.
        const OperationRequest request = MediaUploadRequest(QStringLiteral("/x/图 1.png"), c.target);
        EXPECT_EQ(request.shape, Shape::PostFile);
        EXPECT_EQ(Url(request, QStringLiteral("t&1")), "https://h/media/upload?access_token=t%261&type=image");
        EXPECT_EQ(request.fieldName, "media");
        EXPECT_EQ(request.filePath, QStringLiteral("/x/图 1.png"));
        EXPECT_EQ(request.body, nullptr);
        EXPECT_EQ(request.LogHeader(), c.header);
        EXPECT_EQ(request.mediaIdTarget, c.target);
    }
}

}  // namespace

// The record the log keeps of each request holds no trace of the token, and puts it back exactly where the URL the
// tool sends held it.
TEST(RequestRecords, HoldNoTokenAndKnowWhereItStood)
{
    // The "+" and "/" make the encoded token, Tok%2Ben%2F1, differ from the typed one, so a mix-up
    // of the two forms would show.
    const QString token = QStringLiteral("Tok+en/1");
    const QString encoded = PercentEncode(token);
    const QString id = QStringLiteral("Tok+en/1 & more");  // a value that holds the token's text too
    // All three shapes are covered. Some requests carry the token's text as an ordinary value, so
    // a record made by searching for the token and cutting it out would damage them. The upload
    // names a file in a folder that is not meant to exist, and its record must still be made.
    const OperationRequest requests[] = {
        DepartmentListRequest(),
        DepartmentUsersRequest(id),
        CreateChatRequest({.name = id, .owner = QStringLiteral("o"), .members = QStringLiteral("u1,u2")}),
        UpdateChatRequest({.chatId = QStringLiteral("c"), .icon = QStringLiteral("@m")}),
        GetChatRequest(id),
        TextMessageRequest(QStringLiteral("c"), QStringLiteral("hi")),
        MediaUploadRequest(QStringLiteral("/no such folder/图 1.png"), MediaIdTarget::ImageMessage),
        ClockInRecordsRequest({QDateTime(QDate(2024, 3, 1), QTime(8, 0)), QDateTime(QDate(2024, 3, 2), QTime(8, 0)),
                               QStringLiteral("u")}),
    };
    for (const OperationRequest& request : requests) {
        SCOPED_TRACE(request.caption.toStdString());
        const RequestRecord record = RecordOf(request, QStringLiteral("https://h"), MediaTypeTable(std::string()));
        // The token goes right after "access_token=", and nowhere else.
        EXPECT_TRUE(record.url.left(record.tokenAt).endsWith(QLatin1String("?access_token=")));
        // tokenAt is an offset into the URL without the token. Putting the encoded token in must
        // make it start exactly there, ahead of any further parameters.
        EXPECT_EQ(record.UrlWith(encoded).mid(record.tokenAt, encoded.size()), encoded);
        EXPECT_FALSE(record.url.contains(QLatin1String("access_token=T")));
        // For the department's users, the encoded id holds the encoded token once, and the
        // record's URL must hold it once as well; a second occurrence would be the real token left
        // behind.
        qsizetype inValues = 0;  // the token's text in the values, which the URL keeps
        for (const QString& value : request.values)
            inValues += PercentEncode(value).count(encoded);
        EXPECT_EQ(record.url.count(encoded), inValues);
        // For the upload both sides are empty, as Body() gives an empty string for a null body:
        // the record does not keep the file in its body.
        EXPECT_EQ(record.body, Body(request));
        // Both kinds of POST, the one with JSON and the one with a file, are recorded under the
        // same method.
        EXPECT_EQ(record.method, request.shape == Shape::Get ? "GET" : "POST");
    }
}
