// The attendance tab's requests, from the span and the user id.
#pragma once

#include "operations/OperationRequest.h"

#include <QDateTime>

// The span and the user whose clock-ins are asked for.
struct ClockInQuery {
    QDateTime begin{};
    QDateTime end{};
    QString userId{};
};

OperationRequest ClockInRecordsRequest(const ClockInQuery& query);
OperationRequest ClockInResultsRequest(const ClockInQuery& query);
