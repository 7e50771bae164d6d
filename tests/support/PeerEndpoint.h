// The endpoint and replies tests use with the local TLS peer.
#pragma once

#include "api/Endpoint.h"
#include "support/TlsPeer.h"

// The endpoint of the local TLS peer: its address, only its CA trusted, and short bounds so that a fault ends fast.
inline Endpoint PeerEndpoint(const TlsPeer& peer)
{
    Endpoint endpoint;
    endpoint.baseUrl = peer.BaseUrl();
    endpoint.caFile = peer.CaFile();
    endpoint.connectTimeoutSeconds = 5;
    endpoint.stallTimeoutSeconds = 2;
    endpoint.replyTimeoutSeconds = 10;
    return endpoint;
}

// A handler that answers with these raw bytes.
inline PeerHandler Answer(std::string raw)
{
    return [raw = std::move(raw)](const RecordedRequest&, PeerConnection& connection) { connection.Send(raw); };
}

inline std::string Ok(std::string_view body) { return TlsPeer::HttpReply(200, "OK", body); }
