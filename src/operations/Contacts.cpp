// The department list and department users requests.
#include "operations/Contacts.h"

OperationRequest DepartmentListRequest()
{
    return {.pathTemplate = "/department/list?access_token=%t", .caption = QStringLiteral("获取部门列表")};
}

OperationRequest DepartmentUsersRequest(const QString& departmentId)
{
    return {.pathTemplate = "/user/simplelist?access_token=%t&department_id=%s",
            .values = {departmentId},
            .caption = QStringLiteral("获取部门用户")};
}
