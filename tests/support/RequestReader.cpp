// Reading and recording one request: the header block, then a body by Content-Length or chunked framing.
#include "support/RequestReader.h"

#include "api/AsciiText.h"
#include "support/OpenSslSupport.h"
#include "support/TlsChannel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Turns the bytes of one HTTP request into a RecordedRequest. ReadRequest collects input up to the
// blank line, ParseHead splits it into request line and headers, and the headers then choose the
// framing: ChunkedDecoder for a chunked body, otherwise a countdown from Content-Length. Both
// paths feed one BodySink, which hashes the whole entity but stores only up to a cap. The sink
// must be made after the header block is in raw, because it notes where the body starts there, and
// Finish must come last.
constexpr size_t kMaxHeaderBytes = 1u << 20;
// Bounds one size or trailer line, line ending included, even when it is spread over several
// reads.
constexpr size_t kMaxChunkLine = 64u << 10;

std::string Hex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0xf];
    }
    return out;
}

// The target is what lies between the first and the last space, so "GET /a b HTTP/1.1" gives "/a
// b". With a single space it is everything after that space; with none, the whole line becomes the
// method and the target stays as it was.
void ParseHead(std::string_view head, RecordedRequest& request)
{
    size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    size_t first = requestLine.find(' ');
    size_t last = requestLine.rfind(' ');
    request.method = std::string(requestLine.substr(0, first));
    if (first != std::string_view::npos)
        request.target =
            std::string(requestLine.substr(first + 1, last > first ? last - first - 1 : std::string_view::npos));

    head.remove_prefix(lineEnd == std::string_view::npos ? head.size() : lineEnd + 2);
    while (!head.empty()) {
        lineEnd = head.find("\r\n");
        std::string_view line = head.substr(0, lineEnd);
        head.remove_prefix(lineEnd == std::string_view::npos ? head.size() : lineEnd + 2);
        if (line.empty())
            break;
        size_t colon = line.find(':');
        // A line without a colon is kept as a name with an empty value, so the record still shows
        // it.
        if (colon == std::string_view::npos)
            request.headers.emplace_back(std::string(line), std::string());
        else
            request.headers.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(TrimSpacesAndTabs(line.substr(colon + 1))));
    }
}

// Takes the body as it arrives: the entity is hashed in full, both it and the wire bytes are kept up to the cap.
class BodySink {
public:
    BodySink(RecordedRequest& request, std::uint64_t cap)
        : request_(request), cap_(cap), rawBodyStart_(request.raw.size()), digest_(EVP_MD_CTX_new())
    {
        Check(digest_ != nullptr && EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr), "SHA-256 init");
    }

    void Expect(std::uint64_t length)
    {
        // The reservation is bounded by the cap, so a huge declared length does not allocate a
        // huge buffer.
        auto keep = static_cast<size_t>(std::min(length, cap_));
        request_.body.reserve(keep);
        request_.raw.reserve(rawBodyStart_ + keep);
    }

    void Wire(const char* p, size_t n)
    {
        // Only bytes after the header block count against the cap. With a cap of 10 and 8 bytes
        // kept, a piece of 5 adds 2. For a chunked body the size lines and line endings count too,
        // so raw can stop earlier in the content than body does.
        std::uint64_t kept = request_.raw.size() - rawBodyStart_;
        if (kept < cap_)
            request_.raw.append(p, static_cast<size_t>(std::min<std::uint64_t>(n, cap_ - kept)));
    }

    void Entity(const char* p, size_t n)
    {
        // Length and digest cover every byte, also those past the cap that body no longer stores.
        request_.bodyLength += n;
        Check(EVP_DigestUpdate(digest_.get(), p, n), "SHA-256 update");
        std::uint64_t kept = request_.body.size();
        if (kept < cap_)
            request_.body.append(p, static_cast<size_t>(std::min<std::uint64_t>(n, cap_ - kept)));
    }

    void Finish()
    {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        Check(EVP_DigestFinal_ex(digest_.get(), md, &size), "SHA-256 final");
        request_.bodySha256Hex = Hex(md, size);
    }

private:
    RecordedRequest& request_;
    std::uint64_t cap_;
    size_t rawBodyStart_;
    DigestPtr digest_;
};

// Keeps its state between calls, so a chunk or a line may be split at any byte across reads. Done
// and Bad are final: Feed takes nothing more in either.
class ChunkedDecoder {
public:
    bool Done() const { return state_ == State::Done; }
    bool Bad() const { return state_ == State::Bad; }

    // Returns how many bytes belong to the body; bytes past its end are not taken.
    size_t Feed(const char* p, size_t n, BodySink& sink)
    {
        size_t i = 0;
        while (i < n && state_ != State::Done && state_ != State::Bad) {
            if (state_ == State::Data) {
                size_t take = static_cast<size_t>(std::min<std::uint64_t>(left_, n - i));
                sink.Entity(p + i, take);
                i += take;
                left_ -= take;
                if (left_ == 0)
                    state_ = State::DataEnd;
                continue;
            }
            // A line is gathered until its LF arrives: "1" from one read and "a\r\n" from the next
            // are parsed together as size 1a, which is 26.
            const void* lf = std::memchr(p + i, '\n', n - i);
            size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - (p + i)) + 1 : n - i;
            line_.append(p + i, take);
            i += take;
            if (line_.size() > kMaxChunkLine)
                state_ = State::Bad;
            if (lf != nullptr && state_ != State::Bad)
                EndOfLine();
        }
        return i;
    }

private:
    // A chunk runs SizeLine, Data, DataEnd and back to SizeLine; a size of 0 leads to Trailer
    // instead, and the empty line there to Done.
    enum class State { SizeLine, Data, DataEnd, Trailer, Done, Bad };

    void EndOfLine()
    {
        // A line must end in CRLF; a bare LF makes the body malformed.
        if (line_.size() < 2 || line_[line_.size() - 2] != '\r') {
            state_ = State::Bad;
            return;
        }
        std::string_view content(line_.data(), line_.size() - 2);
        switch (state_) {
        case State::DataEnd:
            // Nothing but the line ending may follow the chunk's data, otherwise the declared size
            // was wrong.
            state_ = content.empty() ? State::SizeLine : State::Bad;
            break;
        case State::Trailer:
            // Trailer fields are skipped, not added to the headers; only the empty line ends the
            // body.
            if (content.empty())
                state_ = State::Done;
            break;
        case State::SizeLine: {
            std::uint64_t size = 0;
            size_t digits = 0;
            for (char c : content) {
                int v = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
                if (v < 0)
                    break;
                // Another digit would shift the top four bits out. Sixteen significant digits fit,
                // a seventeenth is refused, and leading zeros cost nothing.
                if (size >> 60) {
                    state_ = State::Bad;
                    return;
                }
                size = size << 4 | static_cast<unsigned>(v);
                ++digits;
            }
            std::string_view after = TrimSpacesAndTabs(content.substr(digits));
            // An extension after the size is accepted and ignored: "1a;x=y" gives 26. A line
            // without a leading hex digit, or with other text after the size, is malformed.
            if (digits == 0 || (!after.empty() && after.front() != ';')) {
                state_ = State::Bad;
                return;
            }
            left_ = size;
            state_ = size == 0 ? State::Trailer : State::Data;
            break;
        }
        default:
            break;
        }
        line_.clear();
    }

    State state_ = State::SizeLine;
    std::string line_;
    std::uint64_t left_ = 0;
};

std::optional<std::uint64_t> ParseLength(std::string_view text)
{
    // Nineteen digits are at most 9999999999999999999, which is below 2^64, so the sum below
    // cannot overflow. Signs, spaces and an empty text are refused as well.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

bool IsChunked(const RecordedRequest& request)
{
    auto te = request.Header("Transfer-Encoding");
    if (!te)
        return false;
    // The last coding in the list decides the framing: "gzip, chunked" is chunked, "chunked, gzip"
    // is not.
    std::string_view last = *te;
    if (size_t comma = last.rfind(','); comma != std::string_view::npos)
        last = last.substr(comma + 1);
    return EqualsIgnoringAsciiCase(TrimSpacesAndTabs(last), "chunked");
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const
{
    // With duplicates the first one received wins; HeaderCount tells whether there were more.
    for (const auto& [key, value] : headers)
        if (EqualsIgnoringAsciiCase(key, name))
            return value;
    return std::nullopt;
}

size_t RecordedRequest::HeaderCount(std::string_view name) const
{
    return static_cast<size_t>(std::count_if(headers.begin(), headers.end(),
                                             [&](const auto& h) { return EqualsIgnoringAsciiCase(h.first, name); }));
}

std::optional<RecordedRequest> ReadRequest(TlsChannel& ch, std::uint64_t maxRecordedBody, bool readBody)
{
    RecordedRequest request;
    std::vector<char> buffer(size_t{64} * 1024);
    std::string head;
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        // The deadline is renewed for each read, so it limits the wait for more bytes and not the
        // time for the whole request.
        long n = ch.Read(buffer.data(), buffer.size(), TlsChannel::Clock::now() + kIdleLimit);
        if (n <= 0)
            return std::nullopt;
        // The terminator may straddle two reads, so the search steps back three bytes: if 100
        // bytes end in "\r\n\r", it resumes at 97 and finds the match once "\n" arrives.
        size_t from = head.size() >= 3 ? head.size() - 3 : 0;
        head.append(buffer.data(), static_cast<size_t>(n));
        headEnd = head.find("\r\n\r\n", from);
        if (headEnd == std::string::npos && head.size() > kMaxHeaderBytes)
            return std::nullopt;
    }
    headEnd += 4;
    std::string early = head.substr(headEnd);  // body bytes that came with the header block
    head.resize(headEnd);
    ParseHead(head, request);
    request.raw = std::move(head);

    // Chunked framing takes precedence: Content-Length is then not even parsed.
    const bool chunked = IsChunked(request);
    std::uint64_t length = 0;
    if (!chunked) {
        if (auto text = request.Header("Content-Length")) {
            auto parsed = ParseLength(*text);
            if (!parsed)
                return std::nullopt;
            length = *parsed;
        }
    }
    const bool hasBody = chunked || length > 0;
    if (!readBody) {
        // The caller gets the headers alone, and the channel is told whether a body was announced
        // but not consumed.
        ch.unreadInput = hasBody;
        return request;
    }

    if (hasBody) {
        // A client that sent this header may hold the body back until the interim reply arrives,
        // so it must go out before the first body read.
        auto expect = request.Header("Expect");
        if (expect && EqualsIgnoringAsciiCase(*expect, "100-continue"))
            ch.Write("HTTP/1.1 100 Continue\r\n\r\n");
    }

    BodySink sink(request, maxRecordedBody);
    if (chunked) {
        ChunkedDecoder decoder;
        std::string_view pending = early;
        for (;;) {
            // The decoder goes first because only it knows where the body ends; raw then gets just
            // the bytes it took.
            size_t used = decoder.Feed(pending.data(), pending.size(), sink);
            sink.Wire(pending.data(), used);
            if (decoder.Done())
                break;
            if (decoder.Bad()) {
                std::fprintf(stderr, "TlsPeer: malformed chunked body; connection dropped\n");
                return std::nullopt;
            }
            long n = ch.Read(buffer.data(), buffer.size(), TlsChannel::Clock::now() + kIdleLimit);
            if (n <= 0)
                return std::nullopt;
            pending = std::string_view(buffer.data(), static_cast<size_t>(n));
        }
    } else {
        sink.Expect(length);
        std::uint64_t left = length;
        // Bytes beyond the declared length are cut off here. Without a body this is empty and the
        // loop ends on its first pass.
        std::string_view pending(early.data(), static_cast<size_t>(std::min<std::uint64_t>(early.size(), left)));
        for (;;) {
            sink.Wire(pending.data(), pending.size());
            sink.Entity(pending.data(), pending.size());
            left -= pending.size();
            if (left == 0)
                break;
            // Asks for no more than is left, so the subtraction above cannot wrap.
            long n = ch.Read(buffer.data(), static_cast<size_t>(std::min<std::uint64_t>(buffer.size(), left)),
                             TlsChannel::Clock::now() + kIdleLimit);
            if (n <= 0)
                return std::nullopt;
            pending = std::string_view(buffer.data(), static_cast<size_t>(n));
        }
    }
    // Reached only with a complete body; an empty one gets the digest of no input.
    sink.Finish();
    return request;
}
