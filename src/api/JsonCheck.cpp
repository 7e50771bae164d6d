// One pass over reply text that finds its first fault as JSON, far faster than the library's lexer.
#include "api/JsonCheck.h"

#include <QByteArray>

#include <array>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <vector>

namespace {

// The four blanks JSON allows between tokens; a form feed or a no-break space there is a fault.
bool IsWhiteSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The digit's value, 11 for 'b' or 'B', or -1 for a byte that is no hex digit.
int HexValue(unsigned char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes that end the plain run of a string: the closing quote, a backslash and the control characters.
constexpr std::array<bool, 256> kStringStops = [] {
    // Bytes from 0x80 up are not marked, so UTF-8 sequences pass through a string without being
    // examined.
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[size_t(c)] = true;
    stops['"'] = stops['\\'] = true;
    return stops;
}();

// A cursor over the text. Each parsing step starts at the first byte of its token and, when it
// succeeds, leaves at_ just past the last; an empty optional means success. The text is not copied
// and must outlive the reader, and at_ is not rewound, so one reader serves one pass.
class Reader {
public:
    explicit Reader(std::string_view text)
        : bytes_(reinterpret_cast<const unsigned char*>(text.data())), size_(text.size())
    {
    }

    // A state machine with its own stack instead of recursion, so deep nesting costs one byte per
    // level and no call frames. For "[1,]", '[' leads to FirstElement, 1 to AfterValue and ',' to
    // Value, where ']' is no scalar: UnexpectedCharacter at 3.
    std::optional<JsonFault> Read()
    {
        // A leading UTF-8 byte order mark is skipped, but fault positions still count its three
        // bytes.
        if (size_ >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF)
            at_ = 3;
        // FirstElement and FirstKey differ from Value and Key only in also accepting the closing
        // bracket, which is how "[]" and "{}" pass.
        enum class Expect { Value, FirstElement, FirstKey, Key, Colon, AfterValue };
        Expect expect = Expect::Value;
        std::vector<unsigned char> open;  // '{' or '[' for each container the value is in
        for (;;) {
            while (at_ < size_ && IsWhiteSpace(bytes_[at_]))
                ++at_;
            // The text may end only after a complete value with no container open. Empty or blank
            // text therefore ends unexpectedly.
            if (at_ == size_) {
                if (expect == Expect::AfterValue && open.empty())
                    return std::nullopt;
                return Fault(JsonFault::Kind::UnexpectedEnd);
            }
            const unsigned char c = bytes_[at_];
            switch (expect) {
            case Expect::FirstElement:
                if (c == ']') {
                    open.pop_back();
                    ++at_;
                    expect = Expect::AfterValue;
                    continue;
                }
                // Anything but ']' is the first element, read like any other value.
                [[fallthrough]];
            case Expect::Value:
                if (c == '{' || c == '[') {
                    open.push_back(c);
                    ++at_;
                    expect = c == '{' ? Expect::FirstKey : Expect::FirstElement;
                    continue;
                }
                if (auto fault = Scalar())
                    return fault;
                expect = Expect::AfterValue;
                continue;
            case Expect::FirstKey:
                if (c == '}') {
                    open.pop_back();
                    ++at_;
                    expect = Expect::AfterValue;
                    continue;
                }
                [[fallthrough]];
            case Expect::Key:
                if (c != '"')
                    return Fault(JsonFault::Kind::UnexpectedCharacter);
                if (auto fault = String())
                    return fault;
                expect = Expect::Colon;
                continue;
            case Expect::Colon:
                if (c != ':')
                    return Fault(JsonFault::Kind::UnexpectedCharacter);
                ++at_;
                expect = Expect::Value;
                continue;
            case Expect::AfterValue:
                // Tested before open.back() is used below, which needs a container on the stack.
                if (open.empty())
                    return Fault(JsonFault::Kind::TextAfterValue);
                if (c == ',') {
                    ++at_;
                    // After a comma the plain states apply, so a closing bracket right behind it,
                    // as in {"a":1,}, is refused.
                    expect = open.back() == '{' ? Expect::Key : Expect::Value;
                    continue;
                }
                // Only the innermost container's own bracket closes it: "[1}" faults at 2. The
                // state stays AfterValue, as the closed container is itself a finished value.
                if (c != (open.back() == '{' ? static_cast<unsigned char>('}') : static_cast<unsigned char>(']')))
                    return Fault(JsonFault::Kind::UnexpectedCharacter);
                open.pop_back();
                ++at_;
                continue;
            }
        }
    }

private:
    JsonFault Fault(JsonFault::Kind kind) const { return {at_, kind}; }
    // A fault at the current byte, or the end of the text when it ran out.
    JsonFault FaultHere() const
    {
        return Fault(at_ == size_ ? JsonFault::Kind::UnexpectedEnd : JsonFault::Kind::UnexpectedCharacter);
    }

    std::optional<JsonFault> Scalar()
    {
        const unsigned char c = bytes_[at_];
        if (c == '"')
            return String();
        if (c == '-' || IsDigit(c))
            return Number();
        // The three first letters differ, so at most one literal is compared. "trux" faults at 3,
        // and "tru" ends unexpectedly at 3. What follows a literal is left to Read: "nullx" gives
        // TextAfterValue at 4.
        for (const std::string_view literal : {"true", "false", "null"}) {
            if (c != static_cast<unsigned char>(literal.front()))
                continue;
            for (const char expected : literal) {
                if (at_ == size_ || bytes_[at_] != static_cast<unsigned char>(expected))
                    return FaultHere();
                ++at_;
            }
            return std::nullopt;
        }
        return Fault(JsonFault::Kind::UnexpectedCharacter);
    }

    // At the opening quote.
    std::optional<JsonFault> String()
    {
        ++at_;
        for (;;) {
            // Plain bytes are skipped with one table lookup each; only a stop byte reaches the
            // tests below.
            while (at_ < size_ && !kStringStops[bytes_[at_]])
                ++at_;
            if (at_ == size_)
                return Fault(JsonFault::Kind::UnexpectedEnd);
            const unsigned char c = bytes_[at_];
            if (c == '"') {
                ++at_;
                return std::nullopt;
            }
            // The quote is already handled, so a stop byte that is no control character must be a
            // backslash.
            if (c < 0x20)
                return Fault(JsonFault::Kind::ControlCharacter);
            if (auto fault = Escape())
                return fault;
        }
    }

    // At the backslash.
    std::optional<JsonFault> Escape()
    {
        ++at_;
        if (at_ == size_)
            return Fault(JsonFault::Kind::UnexpectedEnd);
        const unsigned char c = bytes_[at_];
        if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') {
            ++at_;
            return std::nullopt;
        }
        if (c != 'u')
            return Fault(JsonFault::Kind::InvalidEscape);
        // at_ is on the 'u', so this is the backslash. Surrogate faults are reported there, not
        // where the reader has got to.
        const size_t escape = at_ - 1;
        int unit = 0;
        if (auto fault = FourHexDigits(unit))
            return fault;
        // A low surrogate is valid only as the second half of a pair, which is consumed further
        // down and never arrives here.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return JsonFault{escape, JsonFault::Kind::LoneSurrogate};
        if (unit < 0xD800 || unit > 0xDBFF)
            return std::nullopt;
        // A high surrogate: a low one must follow at once.
        if (size_ - at_ < 2 || bytes_[at_] != '\\' || bytes_[at_ + 1] != 'u')
            return JsonFault{escape, JsonFault::Kind::LoneSurrogate};
        at_ += 1;
        int low = 0;
        if (auto fault = FourHexDigits(low))
            return fault;
        if (low < 0xDC00 || low > 0xDFFF)
            return JsonFault{escape, JsonFault::Kind::LoneSurrogate};
        return std::nullopt;
    }

    // At the "u" of a \u escape; leaves the reader after its digits.
    std::optional<JsonFault> FourHexDigits(int& unit)
    {
        ++at_;
        for (int i = 0; i < 4; ++i, ++at_) {
            if (at_ == size_)
                return Fault(JsonFault::Kind::UnexpectedEnd);
            const int digit = HexValue(bytes_[at_]);
            if (digit < 0)
                return Fault(JsonFault::Kind::InvalidEscape);
            // For "00e9" the unit grows 0, 0, 14, 233; four digits reach at most 0xFFFF.
            unit = unit * 16 + digit;
        }
        return std::nullopt;
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?, within the range of a double.
    std::optional<JsonFault> Number()
    {
        const size_t start = at_;
        // Moves past a run of digits and tells whether there was at least one, as each part of a
        // number requires.
        const auto digits = [this] {
            const size_t first = at_;
            while (at_ < size_ && IsDigit(bytes_[at_]))
                ++at_;
            return at_ > first;
        };
        if (bytes_[at_] == '-')
            ++at_;
        // A leading zero is taken alone. In "01" the number ends after the 0, and Read then
        // refuses the 1 as text after the value.
        const size_t integer = at_;
        if (at_ < size_ && bytes_[at_] == '0')
            ++at_;
        else if (!digits())
            return FaultHere();
        const size_t integerEnd = at_;
        // Without a fraction both marks are equal, an empty range that the range check reads as no
        // digits.
        size_t fraction = at_, fractionEnd = at_;
        if (at_ < size_ && bytes_[at_] == '.') {
            ++at_;
            fraction = at_;
            if (!digits())
                return FaultHere();
            fractionEnd = at_;
        }
        std::int64_t exponent = 0;
        if (at_ < size_ && (bytes_[at_] == 'e' || bytes_[at_] == 'E')) {
            ++at_;
            // The sign is noted before it is stepped over, as the digits are gathered without it.
            const bool negative = at_ < size_ && bytes_[at_] == '-';
            if (at_ < size_ && (bytes_[at_] == '+' || bytes_[at_] == '-'))
                ++at_;
            const size_t first = at_;
            if (!digits())
                return FaultHere();
            // Beyond a billion the exponent outweighs any number of digits a reply can hold.
            for (size_t i = first; i < at_ && exponent < 1'000'000'000; ++i)
                exponent = exponent * 10 + (bytes_[i] - '0');
            if (negative)
                exponent = -exponent;
        }
        // Runs while at_ is still at the number's end, which the check uses as its limit. The
        // fault points at the start, sign included.
        if (OutOfDoubleRange(start, integer, integerEnd, fraction, fractionEnd, exponent))
            return JsonFault{start, JsonFault::Kind::NumberOutOfRange};
        return std::nullopt;
    }

    // Whether the number reads as infinity, which the library refuses: it keeps a number that is no 64-bit integer as
    // a double. Only the decimal exponent of its first significant digit is looked at, and the digits themselves only
    // when that is the exponent of the largest double (308); a number too small for a double reads as 0, which is
    // accepted.
    bool OutOfDoubleRange(size_t start, size_t integer, size_t integerEnd, size_t fraction, size_t fractionEnd,
                          std::int64_t exponent) const
    {
        // The power of ten of the first significant digit: "12e5" gives 2 - 1 + 5 = 6, and
        // "0.001e311" gives -2 - 1 + 311 = 308.
        std::int64_t magnitude;
        if (bytes_[integer] != '0') {
            magnitude = std::int64_t(integerEnd - integer) - 1 + exponent;
        } else {
            size_t first = fraction;
            while (first < fractionEnd && bytes_[first] == '0')
                ++first;
            // All digits are zero, so no exponent can make it large: "0e999" is accepted.
            if (first == fractionEnd)
                return false;  // zero
            magnitude = -std::int64_t(first - fraction) - 1 + exponent;
        }
        constexpr std::int64_t kLargestDoubleExponent = 308;
        // Any other exponent settles it without converting: 309 is too large whatever the digits,
        // and 307 fits.
        if (magnitude != kLargestDoubleExponent)
            return magnitude > kLargestDoubleExponent;
        // At 308 the digits decide: 1.7e308 fits in a double and 1.8e308 does not.
        double value = 0;
        const auto* text = reinterpret_cast<const char*>(bytes_);
        return std::from_chars(text + start, text + at_, value).ec == std::errc::result_out_of_range;
    }

    // Unsigned, so that a byte from 0x80 up indexes the stop table correctly and doesn't compare
    // as negative.
    const unsigned char* bytes_;
    size_t size_;
    // Never beyond size_, so size_ - at_ can't wrap around.
    size_t at_ = 0;
};

}  // namespace

// Positions in the fault are byte offsets into the text as given.
std::optional<JsonFault> FirstJsonFault(std::string_view text) { return Reader(text).Read(); }

bool IsJsonText(QStringView text)
{
    // Kept in a variable because the view passed on points into its bytes.
    const QByteArray utf8 = text.toUtf8();
    return !FirstJsonFault(std::string_view(utf8.constData(), size_t(utf8.size())));
}
