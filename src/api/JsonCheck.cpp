// One pass over reply text that finds its first fault as JSON, far faster than the library's lexer.
#include "api/JsonCheck.h"

#include <QByteArray>

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool IsWhiteSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

int HexValue(char32_t c)
{
    if (IsDigit(c))
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return int(c - 'A') + 10;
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

// Reads UTF-8 bytes (Unit = unsigned char) or UTF-16 code units (Unit = char16_t); JSON's own characters are all
// ASCII, and any other unit is taken as it stands inside a string and refused outside one.
template <class Unit>
class Reader {
public:
    Reader(const Unit* units, size_t size, size_t at = 0) : units_(units), size_(size), at_(at) {}

    // The whole text as one value with nothing but white space around it.
    std::optional<JsonFault> Read()
    {
        if constexpr (sizeof(Unit) == 1) {
            if (size_ >= 3 && units_[0] == 0xEF && units_[1] == 0xBB && units_[2] == 0xBF)
                at_ = 3;
        } else if (size_ >= 1 && units_[0] == 0xFEFF) {
            at_ = 1;
        }
        if (auto fault = Value())
            return fault;
        while (at_ < size_ && IsWhiteSpace(units_[at_]))
            ++at_;
        if (at_ != size_)
            return Fault(JsonFault::Kind::TextAfterValue);
        return std::nullopt;
    }

    // The one value at the reader's place, white space before it passed over; leaves the reader just after it.
    std::optional<JsonFault> Value()
    {
        enum class Expect { Value, FirstElement, FirstKey, Key, Colon, AfterValue };
        Expect expect = Expect::Value;
        std::vector<unsigned char> open;  // '{' or '[' for each container the value is in
        for (;;) {
            if (expect == Expect::AfterValue && open.empty())
                return std::nullopt;
            while (at_ < size_ && IsWhiteSpace(units_[at_]))
                ++at_;
            if (at_ == size_)
                return Fault(JsonFault::Kind::UnexpectedEnd);
            const char32_t c = units_[at_];
            switch (expect) {
            case Expect::FirstElement:
                if (c == ']') {
                    open.pop_back();
                    ++at_;
                    expect = Expect::AfterValue;
                    continue;
                }
                [[fallthrough]];
            case Expect::Value:
                if (c == '{' || c == '[') {
                    open.push_back(static_cast<unsigned char>(c));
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
                if (c == ',') {
                    ++at_;
                    expect = open.back() == '{' ? Expect::Key : Expect::Value;
                    continue;
                }
                if (c != (open.back() == '{' ? U'}' : U']'))
                    return Fault(JsonFault::Kind::UnexpectedCharacter);
                open.pop_back();
                ++at_;
                continue;
            }
        }
    }

    size_t At() const { return at_; }

private:
    JsonFault Fault(JsonFault::Kind kind) const { return {at_, kind}; }
    // A fault at the current byte, or the end of the text when it ran out.
    JsonFault FaultHere() const
    {
        return Fault(at_ == size_ ? JsonFault::Kind::UnexpectedEnd : JsonFault::Kind::UnexpectedCharacter);
    }

    std::optional<JsonFault> Scalar()
    {
        const char32_t c = units_[at_];
        if (c == '"')
            return String();
        if (c == '-' || IsDigit(c))
            return Number();
        for (const std::string_view literal : {"true", "false", "null"}) {
            if (c != char32_t(literal.front()))
                continue;
            for (const char expected : literal) {
                if (at_ == size_ || units_[at_] != char32_t(expected))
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
            while (at_ < size_ && !IsStringStop(units_[at_]))
                ++at_;
            if (at_ == size_)
                return Fault(JsonFault::Kind::UnexpectedEnd);
            const char32_t c = units_[at_];
            if (c == '"') {
                ++at_;
                return std::nullopt;
            }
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
        const char32_t c = units_[at_];
        if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') {
            ++at_;
            return std::nullopt;
        }
        if (c != 'u')
            return Fault(JsonFault::Kind::InvalidEscape);
        const size_t escape = at_ - 1;
        int unit = 0;
        if (auto fault = FourHexDigits(unit))
            return fault;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return JsonFault{escape, JsonFault::Kind::LoneSurrogate};
        if (unit < 0xD800 || unit > 0xDBFF)
            return std::nullopt;
        // A high surrogate: a low one must follow at once.
        if (size_ - at_ < 2 || units_[at_] != '\\' || units_[at_ + 1] != 'u')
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
            const int digit = HexValue(units_[at_]);
            if (digit < 0)
                return Fault(JsonFault::Kind::InvalidEscape);
            unit = unit * 16 + digit;
        }
        return std::nullopt;
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?, within the range of a double.
    std::optional<JsonFault> Number()
    {
        const size_t start = at_;
        const auto digits = [this] {
            const size_t first = at_;
            while (at_ < size_ && IsDigit(units_[at_]))
                ++at_;
            return at_ > first;
        };
        if (units_[at_] == '-')
            ++at_;
        const size_t integer = at_;
        if (at_ < size_ && units_[at_] == '0')
            ++at_;
        else if (!digits())
            return FaultHere();
        const size_t integerEnd = at_;
        size_t fraction = at_, fractionEnd = at_;
        if (at_ < size_ && units_[at_] == '.') {
            ++at_;
            fraction = at_;
            if (!digits())
                return FaultHere();
            fractionEnd = at_;
        }
        std::int64_t exponent = 0;
        if (at_ < size_ && (units_[at_] == 'e' || units_[at_] == 'E')) {
            ++at_;
            const bool negative = at_ < size_ && units_[at_] == '-';
            if (at_ < size_ && (units_[at_] == '+' || units_[at_] == '-'))
                ++at_;
            const size_t first = at_;
            if (!digits())
                return FaultHere();
            // Beyond a billion the exponent outweighs any number of digits a reply can hold.
            for (size_t i = first; i < at_ && exponent < 1'000'000'000; ++i)
                exponent = exponent * 10 + (units_[i] - '0');
            if (negative)
                exponent = -exponent;
        }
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
        std::int64_t magnitude;
        if (units_[integer] != '0') {
            magnitude = std::int64_t(integerEnd - integer) - 1 + exponent;
        } else {
            size_t first = fraction;
            while (first < fractionEnd && units_[first] == '0')
                ++first;
            if (first == fractionEnd)
                return false;  // zero
            magnitude = -std::int64_t(first - fraction) - 1 + exponent;
        }
        constexpr std::int64_t kLargestDoubleExponent = 308;
        if (magnitude != kLargestDoubleExponent)
            return magnitude > kLargestDoubleExponent;
        std::string number(at_ - start, '0');  // the number's units are ASCII
        for (size_t i = start; i < at_; ++i)
            number[i - start] = static_cast<char>(units_[i]);
        double value = 0;
        return std::from_chars(number.data(), number.data() + number.size(), value).ec ==
               std::errc::result_out_of_range;
    }

    static bool IsStringStop(Unit unit) { return unit < kStringStops.size() && kStringStops[unit]; }

    const Unit* units_;
    size_t size_;
    // Never beyond size_, so size_ - at_ can't wrap around.
    size_t at_ = 0;
};

}  // namespace

std::optional<JsonFault> FirstJsonFault(std::string_view text)
{
    return Reader<unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()).Read();
}

qsizetype JsonValueEnd(QStringView text, qsizetype at)
{
    if (at < 0 || at >= text.size())
        return -1;
    Reader<char16_t> reader(text.utf16(), size_t(text.size()), size_t(at));
    return reader.Value() ? -1 : qsizetype(reader.At());
}

bool IsJsonText(QStringView text)
{
    // Kept in a variable because the view passed on points into its bytes.
    const QByteArray utf8 = text.toUtf8();
    return !FirstJsonFault(std::string_view(utf8.constData(), size_t(utf8.size())));
}
