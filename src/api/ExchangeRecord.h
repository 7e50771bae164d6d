// What each exchange of this run was on the wire, successes and failures alike, the token request included: kept in
// memory for the run only, never the access token and never the AppSecret.
#pragma once

#include "api/ExchangeError.h"
#include "api/RequestRecord.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// libcurl's figures for the exchange, in microseconds from its start; -1 where the exchange did not get that far.
struct ExchangeTimings {
    std::int64_t nameLookup = -1;
    std::int64_t connect = -1;
    std::int64_t appConnect = -1;
    std::int64_t preTransfer = -1;
    std::int64_t startTransfer = -1;
    std::int64_t total = -1;
    std::int64_t redirect = -1;
};

// One request and its reply on one connection; a redirect followed makes the next hop.
struct WireHop {
    std::string url;          // the hop's URL, secrets as ***
    std::string requestHead;  // request line and header block exactly as sent, to the empty line; secrets as ***
    std::string replyHead;    // every header block received (interim 1xx ones first), exactly as received
    int status = 0;           // of the hop's final reply; 0 when none arrived

    std::int64_t startOffset = 0;       // microseconds from the exchange's start to the hop's
    ExchangeTimings timings;            // the hop's own, from its start; `redirect` is 0
    std::int64_t requestHeadBytes = 0;  // as libcurl counted them on the wire, the secrets in full
    std::int64_t requestBodyBytes = 0;
    std::int64_t replyHeadBytes = 0;
    std::int64_t replyBodyBytes = 0;
    std::string tlsVersion;  // empty when no handshake completed
    std::string tlsCipher;
    std::string serverAddress;  // empty when no connection was made
    long serverPort = 0;
};

// An upload's body as it went out: the file's bytes, as many as it held when it was opened, inside their framing.
struct SentFilePart {
    std::string head;  // the boundary line and the part header
    std::int64_t fileSize = 0;
    std::string tail;  // CR LF and the closing boundary line
};

enum class ExchangeOutcome {
    Succeeded,  // a 2xx reply read whole (its JSON may still say errcode != 0)
    Failed,     // `failure` and `message` say how
    Cancelled,  // the user stopped it; `requestSent` says whether the server may have acted on it
};

struct ExchangeRecord {
    std::uint64_t serial = 0;  // 1 for the run's first exchange
    QDateTime sentAt;          // local time
    QString caption;           // the button's name; the token request's own for it
    bool tokenRequest = false;
    // What was asked, token-free: enough to show the request, copy it as a curl command and send it again.
    std::shared_ptr<const RequestRecord> request;

    std::vector<WireHop> hops;
    std::string requestBody;               // a JSON POST's bytes
    std::optional<SentFilePart> filePart;  // an upload's body; its file is named by `request`
    std::string replyBody;                 // the body of the reply that ended it, when no log entry holds it
    std::int64_t bytesSent = 0;
    std::int64_t bytesReceived = 0;
    ExchangeTimings timings;
    std::string tlsVersion;  // "TLSv1.3"
    std::string tlsCipher;   // "TLS_AES_256_GCM_SHA384"
    std::string serverAddress;
    long serverPort = 0;

    ExchangeOutcome outcome = ExchangeOutcome::Succeeded;
    std::optional<FailureKind> failure;
    QString message;  // the box's text, for a failure
    bool requestSent = false;
    std::optional<long long> errcode;  // of a JSON reply that has one
    int logEntry = -1;                 // the log entry that holds the reply; -1 for none
};

// The "errcode" member of a reply that is a JSON object with an integer one at its top level, looked for in the first
// MiB of the reply; none otherwise.
std::optional<long long> ReplyErrcode(std::string_view reply);

// The status line of the last reply in a hop's header blocks, without its line end; empty when none arrived.
std::string FinalStatusLine(const WireHop& hop);

// The run's exchanges, oldest first. Records are added whole, once their exchange has ended, and never change after.
class ExchangeHistory : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::vector<std::shared_ptr<const ExchangeRecord>>& Records() const { return records_; }
    // Gives the record the next serial number and keeps it.
    void Add(std::shared_ptr<ExchangeRecord> record);

signals:
    void Added(int index);

private:
    std::vector<std::shared_ptr<const ExchangeRecord>> records_;
};
