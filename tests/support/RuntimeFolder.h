// The session's runtime folder for a test binary that runs outside a desktop session (a CI machine, the build's
// listing of the tests): Qt would otherwise warn at every start and fall back to a folder shared under /tmp.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <cstdlib>

class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder()
    {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            return;
        char path[] = "/tmp/corvina-runtime-XXXXXX";  // made with mode 0700, as the folder must have
        if (!mkdtemp(path))
            return;
        path_ = QString::fromLocal8Bit(path);
        qputenv("XDG_RUNTIME_DIR", QByteArray(path));
    }
    ~PrivateRuntimeFolder()
    {
        if (!path_.isEmpty())
            QDir(path_).removeRecursively();
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    QString path_;
};
