#include "TForm1.h"

#include "api/ClientState.h"
#include "api/JsonText.h"
#include "api/Transport.h"

#include <QDateTimeEdit>

namespace {

// The server reads only this form: local time, 24-hour clock, the fraction of a second cut off, always ":" between
// hour, minute and second whatever the regional settings say.
std::string TimeStamp(const QDateTimeEdit* picker)
{
    return JsonString(picker->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

}  // namespace

void TForm1::ListClockInRecords()
{
    if (!EnsureAccessToken())
        return;
    RequestUrl = ApiUrl("/attendance/listRecord?access_token=%s", {AccessToken});
    JsonDoc = std::make_shared<JsonDocument>(JsonDocument::object());
    JsonDocument& doc = *JsonDoc;
    doc["checkDateFrom"] = TimeStamp(DateTimePicker_Begin);
    doc["checkDateTo"] = TimeStamp(DateTimePicker_End);
    doc["userIds"].push_back(JsonString(edUserID->text()));
    const QString reply = HttpPostJson(endpoint_, RequestUrl, WriteCompactJson(doc));
    AppendLogEntry(QStringLiteral("获取打卡详情：\r\n"), reply);
}

void TForm1::ListClockInResults()
{
    if (!EnsureAccessToken())
        return;
    RequestUrl = ApiUrl("/attendance/list?access_token=%s", {AccessToken});
    JsonDoc = std::make_shared<JsonDocument>(JsonDocument::object());
    JsonDocument& doc = *JsonDoc;
    doc["workDateFrom"] = TimeStamp(DateTimePicker_Begin);
    doc["workDateTo"] = TimeStamp(DateTimePicker_End);
    doc["userIdList"].push_back(JsonString(edUserID->text()));
    doc["offset"] = std::int64_t(0);
    doc["limit"] = std::int64_t(50);
    const QString reply = HttpPostJson(endpoint_, RequestUrl, WriteCompactJson(doc));
    AppendLogEntry(QStringLiteral("获取打卡结果：\r\n"), reply);
}
