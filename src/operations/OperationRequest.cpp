// The log header an operation's reply is written under, and the token request.
#include "operations/OperationRequest.h"

QString OperationRequest::LogHeader() const { return caption + QStringLiteral("：\r\n"); }

OperationRequest TokenRequest(const AppKeys& keys)
{
    return {.pathTemplate = "/gettoken?appkey=%s&appsecret=%s",
            .values = {keys.appKey, keys.appSecret},
            .parsesReply = true};
}
