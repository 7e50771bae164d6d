// Keys and certificates made at run time, and handing them to a server context.
#include "support/TestCertificates.h"

#include "support/OpenSslSupport.h"

#include <openssl/asn1.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdint>

namespace {

// The window of validity MakeCert gives a certificate, measured against the clock at the moment it
// is made.
enum class Validity { Current, Expired, NotYetValid };

// Each call makes a fresh P-256 key, owned by the returned pointer.
PKeyPtr NewKey() { return PKeyPtr(Check(EVP_EC_gen("P-256"), "EC key generation")); }

// `value` is written in OpenSSL's extension syntax. Values such as "hash" and "keyid" are not
// literals: they are worked out from the subject and issuer certificates that `ctx` points to. The
// certificate stores its own copy, so `ext` can be freed here.
void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value)
{
    ExtensionPtr ext(Check(X509V3_EXT_conf_nid(nullptr, ctx, nid, value), "certificate extension"));
    Check(X509_add_ext(cert, ext.get(), -1), "adding certificate extension");
}

// What MakeCert needs for one certificate. The pointers are borrowed and must live until MakeCert
// returns.
struct CertRequest {
    const char* commonName;
    EVP_PKEY* key;
    X509* issuer = nullptr;  // null: signs itself
    // Read only when `issuer` is set, and then it must be the private key that belongs to that
    // certificate.
    EVP_PKEY* issuerKey = nullptr;
    bool isCa = false;
    const char* subjectAltName = nullptr;
    Validity validity = Validity::Current;
};

// Fills in the certificate and signs it at the end. With no issuer, the subject name, the
// certificate itself and its own key stand in for the issuer's.
X509Ptr MakeCert(const CertRequest& r)
{
    X509Ptr cert(Check(X509_new(), "X509_new"));
    X509* x = cert.get();
    Check(X509_set_version(x, X509_VERSION_3), "certificate version");

    std::uint64_t serial = 0;
    Check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial), "serial number");
    // The shift clears the top bit, so the serial stays a positive number of at most 8 bytes, and
    // the final OR keeps it from being zero: random 0 becomes 1, and all ones becomes
    // 0x7FFFFFFFFFFFFFFF.
    Check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(x), (serial >> 1) | 1), "serial number");

    switch (r.validity) {
    case Validity::Current:
        // The offsets are days, then seconds, from the current time. A leaf starts an hour ago and
        // ends in one day; a CA starts a full day ago and ends in 7300 days, so the leaf's window
        // lies inside the CA's.
        Check(X509_time_adj_ex(X509_getm_notBefore(x), 0, r.isCa ? -86400 : -3600, nullptr) != nullptr, "notBefore");
        // The CA outlives the NotYetValid leaf so that only the leaf's dates are wrong.
        Check(X509_time_adj_ex(X509_getm_notAfter(x), r.isCa ? 7300 : 1, 0, nullptr) != nullptr, "notAfter");
        break;
    case Validity::Expired:
        // A fixed one-day window in January 2020, which has passed for any correctly set clock.
        Check(ASN1_TIME_set_string_X509(X509_getm_notBefore(x), "20200101000000Z"), "notBefore");
        Check(ASN1_TIME_set_string_X509(X509_getm_notAfter(x), "20200102000000Z"), "notAfter");
        break;
    case Validity::NotYetValid:
        // Opens in about ten years and lasts one day. Day 3653 still falls before the CA's end at
        // day 7300.
        Check(X509_time_adj_ex(X509_getm_notBefore(x), 3652, 0, nullptr) != nullptr, "notBefore");
        Check(X509_time_adj_ex(X509_getm_notAfter(x), 3653, 0, nullptr) != nullptr, "notAfter");
        break;
    }

    X509_NAME* subject = X509_get_subject_name(x);
    // The first -1 takes the length from the terminating null, the second appends the entry at the
    // end of the name, and 0 starts a new name component.
    Check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(r.commonName),
                                     -1, -1, 0),
          "subject name");
    // A verifier finds the issuer by comparing this name with the issuer's subject. For a
    // self-signed certificate the subject must therefore already be filled in.
    Check(X509_set_issuer_name(x, r.issuer ? X509_get_subject_name(r.issuer) : subject), "issuer name");
    Check(X509_set_pubkey(x, r.key), "public key");

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // A self-signed certificate is its own issuer here too. The context only points at the
    // certificates, so the extensions below see what has been set on `x` so far.
    X509V3_set_ctx(&ctx, r.issuer ? r.issuer : x, x, nullptr, nullptr, 0);
    // Hashes the public key, so it has to come after X509_set_pubkey. CAs get this identifier as
    // well, and a leaf's "keyid" below is copied from it.
    AddExtension(x, &ctx, NID_subject_key_identifier, "hash");
    if (r.isCa) {
        AddExtension(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else if (r.issuer) {
        AddExtension(x, &ctx, NID_authority_key_identifier, "keyid");
        AddExtension(x, &ctx, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(x, &ctx, NID_key_usage, "critical,digitalSignature");
        AddExtension(x, &ctx, NID_ext_key_usage, "serverAuth");
    }
    // A self-signed leaf carries no key usage: without keyCertSign the verifier would not see it as self-signed
    // and would report a missing issuer instead.
    if (r.subjectAltName)
        AddExtension(x, &ctx, NID_subject_alt_name, r.subjectAltName);

    // Signing comes last because the signature covers every field and extension; a later change
    // would invalidate it.
    Check(X509_sign(x, r.issuer ? r.issuerKey : r.key, EVP_sha256()), "signing certificate");
    return cert;
}

// All the leaves share `leafKey`, so whichever one a server presents, the private key to load is
// the same.
struct CertStore {
    PKeyPtr caKey, otherCaKey, leafKey;
    X509Ptr ca, otherCa;
    X509Ptr leaves[7];  // indexed by PeerCert
    std::string caPem;

    // The order matters: keys first, then the CAs made from them, then the leaves those CAs sign.
    // A new PeerCert value needs a larger `leaves` array and an assignment here, or its slot stays
    // null.
    CertStore()
    {
        caKey = NewKey();
        otherCaKey = NewKey();
        leafKey = NewKey();
        ca = MakeCert({.commonName = "Corvina Test CA", .key = caKey.get(), .isCa = true});
        otherCa = MakeCert({.commonName = "Corvina Untrusted CA", .key = otherCaKey.get(), .isCa = true});

        const char* goodNames = "DNS:localhost,IP:127.0.0.1";
        // Subject and key are fixed here, so the leaves differ only in issuer, names and dates,
        // and a test sees one cause of failure at a time.
        auto signedBy = [&](X509* issuer, EVP_PKEY* issuerKey, const char* names, Validity validity) {
            return MakeCert({.commonName = "localhost",
                             .key = leafKey.get(),
                             .issuer = issuer,
                             .issuerKey = issuerKey,
                             .subjectAltName = names,
                             .validity = validity});
        };
        leaves[static_cast<int>(PeerCert::Good)] = signedBy(ca.get(), caKey.get(), goodNames, Validity::Current);
        leaves[static_cast<int>(PeerCert::WrongHost)] =
            signedBy(ca.get(), caKey.get(), "DNS:other.example", Validity::Current);
        leaves[static_cast<int>(PeerCert::Expired)] = signedBy(ca.get(), caKey.get(), goodNames, Validity::Expired);
        leaves[static_cast<int>(PeerCert::NotYetValid)] =
            signedBy(ca.get(), caKey.get(), goodNames, Validity::NotYetValid);
        // A null issuer makes MakeCert sign with `leafKey` itself.
        leaves[static_cast<int>(PeerCert::SelfSigned)] = signedBy(nullptr, nullptr, goodNames, Validity::Current);
        // Valid in every other respect, but `otherCa` is not part of `caPem`, so a client that
        // trusts only that file cannot build a chain.
        leaves[static_cast<int>(PeerCert::UnknownCa)] =
            signedBy(otherCa.get(), otherCaKey.get(), goodNames, Validity::Current);
        leaves[static_cast<int>(PeerCert::CommonNameOnly)] =
            signedBy(ca.get(), caKey.get(), nullptr, Validity::Current);

        BioPtr bio(Check(BIO_new(BIO_s_mem()), "BIO_new"));
        Check(PEM_write_bio_X509(bio.get(), ca.get()), "writing CA PEM");
        char* data = nullptr;
        // `data` points into the BIO's own buffer and has no terminating null, so the text is
        // copied by length while `bio` is still alive.
        long size = BIO_get_mem_data(bio.get(), &data);
        caPem.assign(data, static_cast<size_t>(size));
    }
};

// Key generation and signing are the slow part of a peer; every peer in the process shares one set.
const CertStore& Certs()
{
    // Built on the first call, with concurrent first callers waiting for it. If the constructor
    // throws, the next call tries again.
    static const CertStore store;
    return store;
}

// For the suites that authenticate with RSA. Made only when a peer needs it: an RSA key takes long to generate.
struct RsaLeaf {
    PKeyPtr key;
    X509Ptr cert;

    // Signed by the same CA as the good ECDSA leaf, so a client that trusts TestCaPem accepts
    // either. Validity is left at its default, Current.
    RsaLeaf()
    {
        const CertStore& certs = Certs();
        key.reset(Check(EVP_RSA_gen(2048), "RSA key generation"));
        cert = MakeCert({.commonName = "localhost",
                         .key = key.get(),
                         .issuer = certs.ca.get(),
                         .issuerKey = certs.caKey.get(),
                         .subjectAltName = "DNS:localhost,IP:127.0.0.1"});
    }
};

const RsaLeaf& RsaCert()
{
    static const RsaLeaf leaf;
    return leaf;
}

}  // namespace

const std::string& TestCaPem() { return Certs().caPem; }

// The context takes its own references to the certificate and key, so the shared store keeps its
// own and can serve many contexts.
void UseCertificate(SSL_CTX* ctx, PeerCert cert)
{
    const CertStore& certs = Certs();
    Check(SSL_CTX_use_certificate(ctx, certs.leaves[static_cast<int>(cert)].get()), "server certificate");
    Check(SSL_CTX_use_PrivateKey(ctx, certs.leafKey.get()), "server key");
    Check(SSL_CTX_check_private_key(ctx), "server key check");
}

// OpenSSL keeps one certificate slot per key type. After UseCertificate this fills the RSA slot
// and leaves the ECDSA one in place, and the cipher suite decides which is presented.
void UseRsaCertificate(SSL_CTX* ctx)
{
    Check(SSL_CTX_use_certificate(ctx, RsaCert().cert.get()), "RSA server certificate");
    Check(SSL_CTX_use_PrivateKey(ctx, RsaCert().key.get()), "RSA server key");
    Check(SSL_CTX_check_private_key(ctx), "RSA server key check");
}
