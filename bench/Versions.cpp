// The machine and the versions a table of figures was made with.
#include <curl/curl.h>
#include <openssl/crypto.h>

#include <QtGlobal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sched.h>
#include <unistd.h>

namespace {

// Returns what follows the separator on the first line that starts with key and contains the
// separator, with surrounding blanks and quotes trimmed: PRETTY_NAME="Some OS 1" gives Some OS 1.
// An unopenable file simply yields no lines, so it ends in "unknown" as well.
std::string FirstValue(const char* path, const std::string& key, char separator)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        const size_t at = line.find(separator);
        if (at == std::string::npos)
            continue;
        std::string value = line.substr(at + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.front() == '"'))
            value.erase(0, 1);
        while (!value.empty() && (value.back() == '"' || value.back() == ' '))
            value.pop_back();
        return value;
    }
    return "unknown";
}

// As nproc counts: the processors this process may run on.
long UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    // Reached when the affinity call fails, for instance if the kernel's mask is larger than
    // cpu_set_t; this counts online processors, whatever the affinity.
    return sysconf(_SC_NPROCESSORS_ONLN);
}

}  // namespace

int main()
{
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    std::printf("Machine: %ld cores (nproc), CPU \"%s\", %s.\n", UsableCores(),
                FirstValue("/proc/cpuinfo", "model name", ':').c_str(),
                FirstValue("/etc/os-release", "PRETTY_NAME", '=').c_str());
    // The library versions are asked of the libraries loaded at run time, while the compiler text
    // is fixed when this is built.
    std::printf("Versions: libcurl %s (%s), %s, Qt %s, compiler %s.\n", curl->version, curl->ssl_version,
                OpenSSL_version(OPENSSL_VERSION), qVersion(), CORVINA_BENCH_COMPILER);
    return 0;
}
