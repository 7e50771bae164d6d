// The message tab's requests.
#pragma once

#include "operations/OperationRequest.h"

OperationRequest TextMessageRequest(const QString& chatId, const QString& text);
OperationRequest ImageMessageRequest(const QString& chatId, const QString& mediaId);
