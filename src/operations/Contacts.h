// The contacts tab's requests.
#pragma once

#include "operations/OperationRequest.h"

// Both functions only describe a request from their arguments; neither sends it.
OperationRequest DepartmentListRequest(const QString& token);
OperationRequest DepartmentUsersRequest(const QString& token, const QString& departmentId);
