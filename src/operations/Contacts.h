// The contacts tab's requests.
#pragma once

#include "operations/OperationRequest.h"

OperationRequest DepartmentListRequest();
OperationRequest DepartmentUsersRequest(const QString& departmentId);
