// One run of the window with the program's own dialogs, for the test that the program writes no file: Button9 is
// pressed, Qt's file dialog is answered with the given path, the file goes to a local peer, the window closes.
//   corvina_upload_probe <file>          exit status 0 when the media id arrived in its box
//   corvina_upload_probe --bare-dialog   only a plain QFileDialog made and destroyed, to show what the test catches
#include "app/TForm1.h"
#include "app/QtUserDialogs.h"
#include "support/PeerEndpoint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file> | --bare-dialog\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--bare-dialog") == 0) {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        return 0;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);

    TlsPeer peer;
    peer.Script({Answer(Ok(R"({"access_token":"T"})")), Answer(Ok(R"({"errcode":0,"media_id":"@probe"})"))});
    QtUserDialogs dialogs;
    QString mediaId;
    {
        TForm1 window(PeerEndpoint(peer), dialogs);
        window.show();
        window.findChild<QLineEdit*>(QStringLiteral("edit_AppKey"))->setText(QStringLiteral("key"));
        window.findChild<QLineEdit*>(QStringLiteral("edit_AppSecret"))->setText(QStringLiteral("secret"));

        // The dialog's file list fills in the background; the typed path is accepted once the dialog takes it.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name && name->text() != path)
                name->setText(path);
            // As a user would: the Open button, which takes the typed path once the dialog has checked it.
            if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
                for (QAbstractButton* button : buttons->buttons())
                    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                        button->click();
        });
        answer.start();
        QTimer::singleShot(30000, [] {
            std::fprintf(stderr, "the file dialog was not answered within 30 s\n");
            std::_Exit(3);
        });
        window.findChild<QPushButton*>(QStringLiteral("Button9"))->click();
        answer.stop();
        mediaId = window.findChild<QLineEdit*>(QStringLiteral("edmedia_id"))->text();
    }
    if (mediaId != QLatin1String("@probe") || peer.RequestCount() != 2) {
        std::fprintf(stderr, "the upload did not arrive: media id \"%s\", %zu requests\n", qPrintable(mediaId),
                     peer.RequestCount());
        return 1;
    }
    return 0;
}
