// The log header an operation's reply is written under, the token request, and the record the log keeps of what an
// operation sent.
#include "operations/OperationRequest.h"

#include "api/PartHeader.h"
#include "api/RequestUrl.h"

QString LogHeaderOf(const QString& caption) { return caption + QStringLiteral("：\r\n"); }

QString OperationRequest::LogHeader() const { return LogHeaderOf(caption); }

OperationRequest TokenRequest(const AppKeys& keys)
{
    return {.pathTemplate = "/gettoken?appkey=%s&appsecret=%s",
            .values = {keys.appKey, keys.appSecret},
            .parsesReply = true};
}

RequestRecord RecordOf(const OperationRequest& request, const QString& baseUrl, const MediaTypeTable& mediaTypes)
{
    RequestRecord record;
    record.caption = request.caption;
    record.method = request.shape == OperationRequest::Shape::Get ? QStringLiteral("GET") : QStringLiteral("POST");
    record.baseUrl = baseUrl;
    auto [url, tokenAt] = BuildRequestUrl(baseUrl, request.pathTemplate, request.values);
    record.url = std::move(url);
    record.tokenAt = tokenAt;
    record.parsesReply = request.parsesReply;
    record.mediaIdTarget = request.mediaIdTarget;
    switch (request.shape) {
    case OperationRequest::Shape::Get:
        record.contentType = request.contentType;
        break;
    case OperationRequest::Shape::PostJson:
        record.contentType = QStringLiteral("application/json");
        record.body = WriteCompactJson(*request.body);
        break;
    case OperationRequest::Shape::PostFile:
        record.upload = UploadPartOf(request.fieldName, request.filePath, mediaTypes);
        break;
    }
    return record;
}
