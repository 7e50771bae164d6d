// The certificates the peer serves, made at run time so that nothing expires and no key is committed: a trusted test
// CA, an untrusted one, and a leaf of each kind a test asks for.
#pragma once

#include <openssl/types.h>

#include <string>

// CommonNameOnly: the host in the subject's CN and no subjectAltName at all.
enum class PeerCert { Good, WrongHost, Expired, NotYetValid, SelfSigned, UnknownCa, CommonNameOnly };

// The trusted test CA as PEM. It signs the Good, WrongHost, Expired, NotYetValid and CommonNameOnly leaves and the
// RSA leaf; an UnknownCa leaf is signed by another CA and a SelfSigned leaf by itself.
const std::string& TestCaPem();

// Makes `cert`, an ECDSA leaf for localhost and 127.0.0.1 (but for WrongHost and CommonNameOnly), the identity the
// server presents.
void UseCertificate(SSL_CTX* ctx, PeerCert cert);

// Adds an RSA leaf for localhost and 127.0.0.1, for the TLS 1.2 suites that authenticate with RSA.
void UseRsaCertificate(SSL_CTX* ctx);
