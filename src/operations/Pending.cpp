// Operations whose requests are still being written: their buttons say so instead of pretending to work.
#include "TForm1.h"

namespace {
const QString kPending = QStringLiteral("This operation is not available yet.");
}

void TForm1::SendTextMessage() { dialogs_.ShowMessage(this, kPending); }
void TForm1::SendImageMessage() { dialogs_.ShowMessage(this, kPending); }
void TForm1::UploadMedia(QLineEdit*, const QString&) { dialogs_.ShowMessage(this, kPending); }
