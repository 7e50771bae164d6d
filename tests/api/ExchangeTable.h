// A table of exchanges through the local TLS peer, each written down: what the peer received and sent beside what
// the record holds. The secrets travel in the URLs and come back in the replies, so that a record which kept any
// would show it.
#pragma once

#include "api/ExchangeRecord.h"
#include "support/TlsPeer.h"

#include <optional>
#include <string>
#include <vector>

// The secrets of the table's exchanges, as typed and as the URLs hold them.
constexpr const char* kToken = "tk+S3cr3t/T0ken=";
constexpr const char* kAppKey = "key+K3y/Typed";
constexpr const char* kAppSecret = "s3cr3t+APP/Secret";

struct TableExchange {
    const char* name;
    std::shared_ptr<const ExchangeRecord> record;
    std::vector<RecordedRequest> received;  // by the peer, one a hop
    std::vector<std::string> sentHeads;     // the header blocks the peer sent, one a hop; none when it sent none
    std::vector<std::string> sentBodies;    // and the bodies after them
    ExchangeOutcome outcome;
    std::optional<FailureKind> kind;
    std::string uploadPath;  // of the upload, which the table leaves in place until it is destroyed
};

// Runs the table: a GET, a JSON POST, an upload, a redirect chain, the token request, a 404 with a body, a cut reply,
// a refused connection and a POST cancelled once it went out.
class ExchangeTable {
public:
    ExchangeTable();
    ~ExchangeTable();
    const std::vector<TableExchange>& Rows() const { return rows_; }

private:
    struct Files;
    std::unique_ptr<Files> files_;
    std::vector<TableExchange> rows_;
};

// Every byte of a secret, as typed or percent-encoded, that `bytes` holds: empty when none.
std::string SecretIn(std::string_view bytes);
// The same with each secret replaced by ***.
std::string Masked(std::string bytes);
// The request line and header block of a request as the peer received it, to the empty line.
std::string HeadOf(const RecordedRequest& request);
