// The run's exchange history, and what the list reads of a record.
#include "api/ExchangeRecord.h"

#include "api/StatusLine.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace {

// Stops at the top level's "errcode" member: what follows it is not read.
class ErrcodeFinder final : public nlohmann::json_sax<nlohmann::json> {
public:
    // Set once, by the first integer that qualifies, because the parse ends there. In the
    // callbacks below, returning true goes on parsing and false stops.
    std::optional<long long> errcode;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t value) override { return Integer(value); }
    // The parser reports integers without a minus sign here, so "errcode": 0 arrives this way and
    // -1 through number_integer. A value above the range of long long is passed over as if it were
    // no integer.
    bool number_unsigned(number_unsigned_t value) override
    {
        return value <= number_unsigned_t(std::numeric_limits<long long>::max())
                   ? Integer(static_cast<long long>(value))
                   : Value();
    }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override
    {
        ++depth_;
        return depth_ > 1 || !notObject_;
    }
    // Depth 1 is the inside of the top-level object, so in {"data":{"errcode":5}} the inner name,
    // at depth 2, does not count.
    bool key(string_t& name) override
    {
        atErrcode_ = depth_ == 1 && name == "errcode";
        return true;
    }
    bool end_object() override
    {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override
    {
        notObject_ = notObject_ || depth_ == 0;
        ++depth_;
        return !notObject_;
    }
    bool end_array() override
    {
        --depth_;
        return true;
    }
    // Ends the parse without an exception; an errcode found earlier is kept.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Clears the mark, so an "errcode" holding a string or null is skipped and the search goes on.
    // A bare value at depth 0 stops it, as the reply is then no object.
    bool Value()
    {
        atErrcode_ = false;
        return depth_ > 0;
    }
    bool Integer(long long value)
    {
        if (depth_ == 1 && atErrcode_) {
            errcode = value;
            return false;
        }
        return Value();
    }

    int depth_ = 0;
    bool atErrcode_ = false;
    bool notObject_ = false;
};

}  // namespace

void ExchangeHistory::Add(std::shared_ptr<ExchangeRecord> record)
{
    // The serial is set before the record is stored, since the list holds it as const. The signal
    // comes after, so a slot can already read the new index.
    record->serial = records_.size() + 1;
    records_.push_back(std::move(record));
    emit Added(int(records_.size() - 1));
}

std::optional<long long> ReplyErrcode(std::string_view reply)
{
    constexpr size_t kLookedAt = size_t{1} << 20;
    ErrcodeFinder finder;
    const std::string_view head = reply.substr(0, kLookedAt);
    // The last argument allows text after the value. The result is ignored because finding the
    // errcode also stops the parse with false.
    nlohmann::json::sax_parse(head.begin(), head.end(), &finder, nlohmann::json::input_format_t::json, false);
    return finder.errcode;
}

std::string FinalStatusLine(const WireHop& hop)
{
    std::string_view head = hop.replyHead;
    std::string last;
    while (!head.empty()) {
        const size_t end = head.find('\n');
        const std::string_view line = head.substr(0, end == std::string_view::npos ? head.size() : end + 1);
        // Later status lines overwrite earlier ones, so interim 1xx replies give way to the final
        // one.
        if (const auto status = StatusLineOf(line))
            last.assign(*status);
        head.remove_prefix(line.size());
    }
    return last;
}
