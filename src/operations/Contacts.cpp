#include "TForm1.h"

#include "api/ClientState.h"
#include "api/TextTrim.h"
#include "api/Transport.h"

void TForm1::ListDepartments()
{
    if (!EnsureAccessToken())
        return;
    RequestUrl = ApiUrl("/department/list?access_token=%s", {AccessToken});
    const QString reply = HttpGetText(endpoint_, RequestUrl, QString());
    AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), reply);
}

void TForm1::ListDepartmentUsers()
{
    if (!EnsureAccessToken())
        return;
    if (IsBlank(eddepartment_id->text())) {
        dialogs_.ShowMessage(this, QStringLiteral("department_id为空！"));
        eddepartment_id->setFocus();
        return;
    }
    RequestUrl = ApiUrl("/user/simplelist?access_token=%s&department_id=%s", {AccessToken, eddepartment_id->text()});
    const QString reply = HttpGetText(endpoint_, RequestUrl, QString());
    AppendLogEntry(QStringLiteral("获取部门用户：\r\n"), reply);
}
