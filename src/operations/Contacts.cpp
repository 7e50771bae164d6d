// The department list and department users requests.
#include "operations/Contacts.h"

// Builds two requests without a body for the contacts tab; the values stand in the order of the %s
// marks in the path template, the token first.
OperationRequest DepartmentListRequest(const QString& token)
{
    return {.pathTemplate = "/department/list?access_token=%s",
            .values = {token},
            .caption = QStringLiteral("获取部门列表")};
}

OperationRequest DepartmentUsersRequest(const QString& token, const QString& departmentId)
{
    return {.pathTemplate = "/user/simplelist?access_token=%s&department_id=%s",
            .values = {token, departmentId},
            .caption = QStringLiteral("获取部门用户")};
}
