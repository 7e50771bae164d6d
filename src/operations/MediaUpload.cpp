#include "TForm1.h"

#include "api/ClientState.h"
#include "api/ExchangeError.h"
#include "api/MultipartUpload.h"
#include "api/ReplyJson.h"

#include <QLineEdit>

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

// The first top-level member named "media_id" in any ASCII case: a string as it is, a number as its decimal text.
// Empty when there is none, when it holds anything else, and when the reply is JSON but no object: such a reply is
// logged like one without a media id, so that the user sees what came back.
QString MediaIdOf(const JsonDocument& reply)
{
    if (!reply.is_object())
        return {};
    for (auto member = reply.begin(); member != reply.end(); ++member) {
        if (!EqualsIgnoringAsciiCase(member.key(), "media_id"))
            continue;
        const JsonDocument& value = member.value();
        if (value.is_string())
            return QString::fromStdString(value.get_ref<const std::string&>());
        if (value.is_number_unsigned())
            return QString::number(value.get<std::uint64_t>());
        if (value.is_number_integer())
            return QString::number(value.get<std::int64_t>());
        if (value.is_number_float())
            return QString::fromStdString(value.dump());
        return {};
    }
    return {};
}

}  // namespace

void TForm1::UploadMedia(QLineEdit* target, const QString& header)
{
    if (!EnsureAccessToken())
        return;
    const QString filePath = dialogs_.ChooseFile(this);
    if (filePath.isEmpty())
        return;
    RequestUrl = ApiUrl("/media/upload?access_token=%s&type=%s", {AccessToken, QStringLiteral("image")});
    // The upload shows its own failures, in the plain box and unchanged. A reply of white space only holds no JSON
    // value: the reader fails it like any other text that is not JSON.
    try {
        const QString reply = HttpPostFile(endpoint_, RequestUrl, QStringLiteral("media"), filePath);
        JsonDoc = ParseReplyJson(reply);
        target->setText(MediaIdOf(*JsonDoc));
        AppendLogEntry(header, reply);
    } catch (const ExchangeError& e) {
        dialogs_.ShowMessage(this, e.Message());
    }
}
