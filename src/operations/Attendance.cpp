// The clock-in records and results requests.
#include "operations/Attendance.h"

namespace {

// The server reads only this form: local time, 24-hour clock, the fraction of a second cut off, always ":" between
// hour, minute and second whatever the regional settings say.
std::string TimeStamp(const QDateTime& time)
{
    return JsonString(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

OperationRequest AttendancePost(std::string_view pathTemplate, std::shared_ptr<JsonDocument> body,
                                const QString& caption)
{
    return {.shape = OperationRequest::Shape::PostJson,
            .pathTemplate = pathTemplate,
            .body = std::move(body),
            .caption = caption};
}

}  // namespace

OperationRequest ClockInRecordsRequest(const ClockInQuery& query)
{
    auto doc = std::make_shared<JsonDocument>(JsonDocument::object());
    (*doc)["checkDateFrom"] = TimeStamp(query.begin);
    (*doc)["checkDateTo"] = TimeStamp(query.end);
    (*doc)["userIds"].push_back(JsonString(query.userId));
    return AttendancePost("/attendance/listRecord?access_token=%t", std::move(doc), QStringLiteral("获取打卡详情"));
}

OperationRequest ClockInResultsRequest(const ClockInQuery& query)
{
    auto doc = std::make_shared<JsonDocument>(JsonDocument::object());
    (*doc)["workDateFrom"] = TimeStamp(query.begin);
    (*doc)["workDateTo"] = TimeStamp(query.end);
    (*doc)["userIdList"].push_back(JsonString(query.userId));
    (*doc)["offset"] = std::int64_t(0);
    (*doc)["limit"] = std::int64_t(50);
    return AttendancePost("/attendance/list?access_token=%t", std::move(doc), QStringLiteral("获取打卡结果"));
}
