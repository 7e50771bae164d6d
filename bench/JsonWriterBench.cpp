// The request body writer against the library's own compact text, on one document of 1,000 members.
#include "PairedBenchmarks.h"

#include "api/JsonText.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// The shapes a request body holds: identifiers, window text with Han characters, numbers, flags and a list.
JsonDocument ThousandMembers()
{
    JsonDocument doc = JsonDocument::object();
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "member_" + std::to_string(i);
        // The five shapes take turns, so the document holds 200 members of each.
        switch (i % 5) {
        case 0:
            doc[name] = JsonString(QStringLiteral("manager%1_userid").arg(i * 7919));
            break;
        case 1:
            // Both `%1` marks are filled by the one `arg` call. The quotation marks and the Han
            // characters make the writers handle escapes and multi-byte text.
            doc[name] = JsonString(QStringLiteral("研发部第%1组 / R&D group \"%1\"").arg(i));
            break;
        case 2:
            doc[name] = std::int64_t(i) * 104729;
            break;
        case 3:
            doc[name] = i % 2 == 0;
            break;
        default:
            // The literal tab in the last element is a control character, which JSON text has to
            // escape.
            doc[name] = JsonDocument::array({JsonString(QStringLiteral("user%1").arg(i)), i, "a\tb"});
            break;
        }
    }
    return doc;
}

// Built on the first call and then shared, so both benchmarks write the very same document. They
// fetch it ahead of their timed loops, which keeps the building out of the figures.
const JsonDocument& Document()
{
    static const JsonDocument doc = ThousandMembers();
    return doc;
}

void CorvinaWriter(benchmark::State& state)
{
    const JsonDocument& doc = Document();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteCompactJson(doc));
}
BENCHMARK(CorvinaWriter);

void LibraryDump(benchmark::State& state)
{
    const JsonDocument& doc = Document();
    // Without an indent argument `dump` writes everything on one line, the compact form that
    // `WriteCompactJson` is compared with.
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.dump());
}
BENCHMARK(LibraryDump);

}  // namespace

int main(int argc, char** argv)
{
    // The two names have to match the functions registered with `BENCHMARK` above; rename them
    // together.
    return RunPairedBenchmarks(argc, argv,
                               {{"request body text, 1,000 members: compact writer vs `nlohmann::json::dump()`",
                                 "CorvinaWriter", "LibraryDump", 1.0, "<= 1.0"}});
}
