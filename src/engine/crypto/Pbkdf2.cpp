// PBKDF2 through OpenSSL's key-derivation API.
#include "engine/crypto/Pbkdf2.h"

#include "engine/crypto/OpenSslError.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>
#include <stdexcept>

namespace skiff::engine {

namespace {

// Derives key bytes from a password and salt with OpenSSL's PBKDF2 over HMAC-SHA1. The algorithm
// is fetched, a context is made from it, and a parameter list carries the inputs into a single
// derive call. The deleters release both OpenSSL objects on each way out, exceptions included.
struct KdfDeleter {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextDeleter {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

} // namespace

Bytes Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations, size_t length) {
    if (iterations < 1) throw std::invalid_argument("PBKDF2 needs at least 1 iteration");
    Bytes output(length);
    // A request for no bytes is answered here, after the iteration check but before OpenSSL is
    // involved.
    if (length == 0) return output;

    std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_PBKDF2, nullptr));
    if (!kdf) throw std::runtime_error(OpenSslErrorText("PBKDF2 is not available"));
    std::unique_ptr<EVP_KDF_CTX, KdfContextDeleter> context(EVP_KDF_CTX_new(kdf.get()));
    if (!context) throw std::bad_alloc();

    // OpenSSL reads the password and salt only during the call; the casts drop const for its param API.
    static const uint8_t EMPTY = 0;
    // A writable array because the parameter constructor takes a non-const char pointer; the
    // length 0 passed with it makes OpenSSL measure the string.
    char digest[] = "SHA1";
    uint64_t iterationCount = static_cast<uint64_t>(iterations);
    // The value 1 switches off OpenSSL's minimum checks on salt length, iteration count and key
    // length.
    int noLowerBounds = 1;
    // The entries store pointers, not copies, so the locals above must live until the derive call
    // returns.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD,
                                          const_cast<uint8_t*>(password.empty() ? &EMPTY : password.data()),
                                          password.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT,
                                          const_cast<uint8_t*>(salt.empty() ? &EMPTY : salt.data()), salt.size()),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterationCount),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &noLowerBounds),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_KDF_derive(context.get(), output.data(), output.size(), params) != 1)
        throw std::runtime_error(OpenSslErrorText("PBKDF2 derivation failed"));
    return output;
}

} // namespace skiff::engine
