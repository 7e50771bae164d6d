// The caption an operation shows in the progress dialog.
#include "operations/OperationRequest.h"

QString OperationRequest::Caption() const
{
    QString caption = logHeader;
    if (caption.endsWith(QLatin1String("\r\n")))
        caption.chop(2);
    if (caption.endsWith(u'：'))
        caption.chop(1);
    return caption;
}
