// The mask that keeps secrets out of what is written down of an exchange.
#include "api/WireCapture.h"

#include "api/RequestUrl.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace {

// Replaces secrets in captured bytes with three asterisks and works out an exchange's totals from
// its hops. Masked and Stream both go through Mask, whose `more` flag says whether a tail that
// might begin a secret is left over or written out. A Stream keeps that tail in held_ and puts it
// before the next piece, so End has to follow the last Feed: the destructor wipes the tail without
// writing it. SumUpHops is independent of the mask.
void Forget(std::string& bytes)
{
    // clear() alone leaves the bytes in the buffer, and a plain memset before it may be optimised
    // away; OPENSSL_cleanse is not.
    if (!bytes.empty())
        OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace

SecretMask::SecretMask(const QStringList& secrets)
{
    for (const QString& secret : secrets) {
        // An empty form would match at a NUL byte and advance Mask by nothing, so its loop would
        // not end.
        if (secret.isEmpty())
            continue;
        for (std::string form : {secret.toStdString(), PercentEncode(secret).toStdString()}) {
            if (std::find(secrets_.begin(), secrets_.end(), form) == secrets_.end())
                secrets_.push_back(std::move(form));
        }
    }
    // With "abc" and "abcdef" both secret, trying "abc" first would turn "abcdef" into "***def".
    std::stable_sort(secrets_.begin(), secrets_.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

SecretMask::~SecretMask()
{
    for (std::string& secret : secrets_)
        Forget(secret);
}

std::string SecretMask::Masked(std::string_view bytes) const
{
    std::string out;
    out.reserve(bytes.size());
    Mask(bytes, false, out);
    return out;
}

size_t SecretMask::Mask(std::string_view bytes, bool more, std::string& out) const
{
    if (secrets_.empty()) {
        out.append(bytes);
        return 0;
    }
    // Bytes from plainFrom up to `at` are passed but not yet written; they go out at a match, at a
    // wait or at the end.
    size_t plainFrom = 0;
    size_t at = 0;
    const auto plain = [&](size_t end) { out.append(bytes.substr(plainFrom, end - plainFrom)); };
    while (at < bytes.size()) {
        // Longest first: one that could still begin here is waited for before a shorter one that does.
        const std::string* found = nullptr;
        bool wait = false;
        for (const std::string& secret : secrets_) {
            if (secret[0] != bytes[at])
                continue;
            const std::string_view rest = bytes.substr(at);
            if (rest.size() >= secret.size()) {
                if (rest.starts_with(secret)) {
                    found = &secret;
                    break;
                }
            } else if (more && std::string_view(secret).starts_with(rest)) {
                // With secrets "abcdef" and "abc", the piece "xabc" writes "x" and returns 3. If
                // "x" follows, the joined "abcx" becomes "***x".
                wait = true;
                break;
            }
        }
        if (wait) {
            plain(at);
            return bytes.size() - at;
        }
        if (found) {
            plain(at);
            out += "***";
            at += found->size();
            plainFrom = at;
        } else {
            ++at;
        }
    }
    plain(at);
    return 0;
}

SecretMask::Stream::~Stream() { Forget(held_); }

void SecretMask::Stream::Feed(std::string_view bytes, std::string& out)
{
    if (held_.empty()) {
        const size_t left = mask_->Mask(bytes, true, out);
        held_.assign(bytes.substr(bytes.size() - left));
        return;
    }
    // A secret split between two pieces is only found once they are joined; `joined` may then hold
    // all of it, hence the wipe below.
    std::string joined = held_ + std::string(bytes);
    Forget(held_);
    const size_t left = mask_->Mask(joined, true, out);
    held_.assign(std::string_view(joined).substr(joined.size() - left));
    Forget(joined);
}

void SecretMask::Stream::End(std::string& out)
{
    // Nothing more comes, so a mere beginning of a secret goes out as it is, while a shorter
    // secret within it is still masked.
    mask_->Mask(held_, false, out);
    Forget(held_);
}

void SumUpHops(ExchangeRecord& record)
{
    record.bytesSent = 0;
    record.bytesReceived = 0;
    for (const WireHop& hop : record.hops) {
        record.bytesSent += hop.requestHeadBytes + hop.requestBodyBytes;
        record.bytesReceived += hop.replyHeadBytes + hop.replyBodyBytes;
        if (!hop.serverAddress.empty()) {
            record.serverAddress = hop.serverAddress;
            record.serverPort = hop.serverPort;
        }
        if (!hop.tlsVersion.empty()) {
            record.tlsVersion = hop.tlsVersion;
            record.tlsCipher = hop.tlsCipher;
        }
    }
    if (record.hops.empty())
        return;
    const WireHop& last = record.hops.back();
    // Negative times stay as they are: with a startOffset of 300, 20 becomes 320 and -1 stays -1.
    const auto shifted = [&](std::int64_t value) { return value < 0 ? value : value + last.startOffset; };
    record.timings = {.nameLookup = shifted(last.timings.nameLookup),
                      .connect = shifted(last.timings.connect),
                      .appConnect = shifted(last.timings.appConnect),
                      .preTransfer = shifted(last.timings.preTransfer),
                      .startTransfer = shifted(last.timings.startTransfer),
                      .total = shifted(last.timings.total),
                      .redirect = last.startOffset};
}
