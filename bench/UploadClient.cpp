// One upload in a process of its own, so that its memory is the client's alone: prints the RSS before the upload
// and the peak RSS during it, in bytes.
#include "BenchSupport.h"

#include "api/ExchangeError.h"
#include "api/MultipartUpload.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL CA_FILE FILE\n", argv[0]);
        return 2;
    }
    Endpoint endpoint;
    endpoint.baseUrl = argv[1];
    endpoint.caFile = argv[2];
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[3]);
    // The media-type table is read once per run, before the first upload; it is not part of the streaming.
    MediaTypeTable::System();
    ResetPeakRss();
    const double before = StatusBytes("VmRSS");
    try {
        HttpPostFile(endpoint, url, QStringLiteral("media"), file);
    } catch (const ExchangeError& e) {
        std::fprintf(stderr, "upload failed: %s\n", e.Message().toUtf8().constData());
        return 1;
    }
    std::printf("rss-before %.0f peak-during %.0f\n", before, StatusBytes("VmHWM"));
    return 0;
}
