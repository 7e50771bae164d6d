// Owners of the OpenSSL objects the peer makes, and the checks that turn an OpenSSL failure into an exception.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>
#include <string>

// Gives each OpenSSL handle type a unique_ptr whose deleter is its free function, fixed at compile
// time, so an exception still releases what was already made. Fail and the two Check overloads
// turn a failed call into a std::runtime_error carrying OpenSSL's own error text.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const
    {
        Free(p);
    }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using SslCtxPtr = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Deleter<SSL_free>>;
using DigestPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;

// Names the newest error of the thread's queue: the oldest may be a stale one of an earlier call.
[[noreturn]] inline void Fail(const char* what)
{
    char detail[256] = "";
    ERR_error_string_n(ERR_peek_last_error(), detail, sizeof detail);
    ERR_clear_error();
    throw std::runtime_error(std::string("TlsPeer: ") + what + ": " + detail);
}

inline void Check(int result, const char* what)
{
    // OpenSSL calls report failure as 0 or as a negative number, so both throw.
    if (result <= 0)
        Fail(what);
}

template <class T>
T* Check(T* p, const char* what)
{
    if (p == nullptr)
        Fail(what);
    return p;
}
