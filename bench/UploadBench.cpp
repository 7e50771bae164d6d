// The upload of a 1 GiB file: HttpPostFile (in a client process of its own) against `curl -F media=@FILE`, both to
// the same local TLS peer, which reads every body byte and keeps none. And the client's memory during that upload
// against the same during a 16 MiB upload.
#include "BenchSupport.h"

#include "support/TlsPeer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kLarge = 1LL << 30;
constexpr std::int64_t kSmall = 16LL << 20;

// Data with no holes and no repetition a reader could take a shortcut over.
bool WriteDataFile(const std::string& path, std::int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<std::uint64_t> block((1 << 20) / 8);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::int64_t written = 0; written < size;) {
        for (std::uint64_t& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const size_t chunk = size_t(std::min<std::int64_t>(size - written, std::int64_t(block.size() * 8)));
        if (::write(fd, block.data(), chunk) != ssize_t(chunk)) {
            ::close(fd);
            return false;
        }
        written += std::int64_t(chunk);
    }
    // Written back now, so that no write-back competes with the uploads; the pages stay cached for both sides.
    ::fdatasync(fd);
    ::close(fd);
    return true;
}

// Peak RSS during the upload minus RSS before it, as the client reported them.
double MemoryGrowth(const ChildRun& outcome)
{
    double before = 0, peak = 0;
    if (std::sscanf(outcome.output.c_str(), "rss-before %lf peak-during %lf", &before, &peak) != 2)
        return -1;
    return peak - before;
}

std::string Rate(double bytes, double seconds) { return FormatNumber(bytes / seconds / 1e9, 2) + " GB/s"; }

const char* const kThroughputFigure =
    "upload of a 1 GiB file (real data, not sparse): `HttpPostFile` vs `curl -F media=@FILE`";
const char* const kMemoryFigure =
    "memory of that upload: peak RSS during the 1 GiB upload minus RSS before it, vs the same for a 16 MiB file";

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DATA_DIR CLIENT_PROGRAM CURL_PROGRAM\n", argv[0]);
        return 2;
    }
    const std::string dataDir = argv[1];
    const std::string client = argv[2];
    const std::string curl = argv[3];

    PeerOptions options;
    options.maxRecordedBody = 0;
    TlsPeer peer(options);
    peer.Reply(TlsPeer::HttpReply(200, "OK",
                                  R"({"errcode":0,"errmsg":"ok","type":"file","media_id":"@lAzPDe7s0s0",)"
                                  R"("created_at":1605863153573})"));
    const std::string url = peer.BaseUrl() + "/media/upload?access_token=4f1a9c3e8b2d47a6b5c0e9d8f7a6b5c4&type=file";
    const std::string large = dataDir + "/upload-1GiB.bin";
    const std::string small = dataDir + "/upload-16MiB.bin";
    if (!WriteDataFile(large, kLarge) || !WriteDataFile(small, kSmall)) {
        std::fprintf(stderr, "upload bench: cannot write the data files in %s\n", dataDir.c_str());
        return 1;
    }

    const std::vector<std::string> ours = {client, url, peer.CaFile(), large};
    // -q: no ~/.curlrc; --noproxy: loopback only, whatever the environment says.
    const std::vector<std::string> reference = {
        curl,       "-q",          "-sS", "--noproxy",       "*", "-o", "/dev/null",
        "--cacert", peer.CaFile(), "-F",  "media=@" + large, url};
    const std::vector<std::string> oursSmall = {client, url, peer.CaFile(), small};

    bool failed =
        !RunChild(ours).succeeded || !RunChild(reference).succeeded;  // warm-up, and a check that both sides work
    std::vector<double> ratios, a, b, cpuA, cpuB, growthLarge, growthSmall, growthDifference;
    Bounded(7, 4, 100s, [&](int) {
        const ChildRun x = RunChild(ours);
        const ChildRun y = RunChild(reference);
        const ChildRun z = RunChild(oursSmall);
        peer.ClearRequests();
        if (!x.succeeded || !y.succeeded || !z.succeeded) {
            failed = true;
            return;
        }
        a.push_back(x.seconds);
        b.push_back(y.seconds);
        cpuA.push_back(x.cpuSeconds);
        cpuB.push_back(y.cpuSeconds);
        ratios.push_back(y.seconds / x.seconds);
        growthLarge.push_back(MemoryGrowth(x));
        growthSmall.push_back(MemoryGrowth(z));
        growthDifference.push_back(growthLarge.back() - growthSmall.back());
    });
    ::unlink(large.c_str());
    ::unlink(small.c_str());
    if (ratios.empty()) {
        std::fprintf(stderr, "upload bench: no upload succeeded\n");
        return 1;
    }
    const std::string count =
        " (" + std::to_string(ratios.size()) + " pairs" + (failed ? ", some failed" : std::string()) + ")";
    const Spread ratio = SpreadOf(ratios);
    PrintRow(kThroughputFigure,
             Rate(double(kLarge), SpreadOf(a).median) + ", client CPU " + FormatSeconds(SpreadOf(cpuA).median),
             Rate(double(kLarge), SpreadOf(b).median) + ", client CPU " + FormatSeconds(SpreadOf(cpuB).median),
             FormatSpread(ratio) + count, ">= 0.95 (throughput)", ratio.median >= 0.95 && !failed);
    Spread difference = SpreadOf(growthDifference);
    const double mib = 1024.0 * 1024.0;
    difference.median /= mib;
    difference.min /= mib;
    difference.max /= mib;
    PrintRow(kMemoryFigure, FormatMiB(SpreadOf(growthLarge).median), FormatMiB(SpreadOf(growthSmall).median),
             "difference " + FormatSpread(difference, 1) + " MiB" + count, "within 8 MiB",
             difference.median <= 8 && difference.median >= -8 && !failed);
    return 0;
}
