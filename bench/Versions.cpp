// The machine and the versions a table of figures was made with.
#include <curl/curl.h>
#include <openssl/crypto.h>

#include <QtGlobal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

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

}  // namespace

int main()
{
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    std::printf("Machine: %ld cores (nproc), CPU \"%s\", %s.\n", sysconf(_SC_NPROCESSORS_ONLN),
                FirstValue("/proc/cpuinfo", "model name", ':').c_str(),
                FirstValue("/etc/os-release", "PRETTY_NAME", '=').c_str());
    std::printf("Versions: libcurl %s (%s), OpenSSL %s, Qt %s, %s %s.\n", curl->version, curl->ssl_version,
                OpenSSL_version(OPENSSL_VERSION), qVersion(), CORVINA_BENCH_COMPILER, __VERSION__);
    return 0;
}
