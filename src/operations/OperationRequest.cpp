// The caption an operation shows in the progress dialog, and the record the log keeps of what it sent.
#include "operations/OperationRequest.h"

#include "api/PartHeader.h"

#include <QFileInfo>

QString OperationRequest::Caption() const
{
    QString caption = logHeader;
    if (caption.endsWith(QLatin1String("\r\n")))
        caption.chop(2);
    if (caption.endsWith(u'：'))
        caption.chop(1);
    return caption;
}

RequestRecord RecordOf(const OperationRequest& request, const QString& baseUrl, const MediaTypeTable& mediaTypes)
{
    RequestRecord record;
    record.method = request.shape == OperationRequest::Shape::Get ? QStringLiteral("GET") : QStringLiteral("POST");
    SetUrlWithoutToken(record, baseUrl, request.pathTemplate, request.values);
    switch (request.shape) {
    case OperationRequest::Shape::Get:
        record.contentType = request.contentType;
        break;
    case OperationRequest::Shape::PostJson:
        record.contentType = QStringLiteral("application/json");
        record.body = WriteCompactJson(*request.body);
        break;
    case OperationRequest::Shape::PostFile: {
        const std::string mediaType = mediaTypes.TypeOf(request.filePath);
        record.filePath = request.filePath;
        record.fieldName = request.fieldName;
        record.fileNameAsSent = FileNameAsSent(request.filePath);
        record.partMediaType = PartMediaType(mediaType);
        record.partHeader = PartHeader(request.fieldName, request.filePath, mediaType);
        record.fileSize = QFileInfo(request.filePath).size();
        break;
    }
    }
    return record;
}
