// Making a throw-away self-signed certificate with OpenSSL.
#include "ThrowawayCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace skiff::host::testing {

namespace {

// Generates a P-256 key, wraps it in a certificate signed with that same key, and writes both as
// PEM files. The deleters let unique_ptr release the OpenSSL objects and the files on every way
// out, including when Require throws. The certificate's fields are filled in before signing,
// because the signature covers them.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Turns a failed step into an exception that names it; handles already acquired are released as
// the stack unwinds.
void Require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("throw-away certificate: ") + what + " failed");
}

} // namespace

ThrowawayCertificate MakeThrowawayCertificate(const std::filesystem::path& folder) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "key generation");
    std::unique_ptr<X509, CertificateFree> certificate(X509_new());
    Require(certificate != nullptr, "X509_new");
    // The version field counts from zero, so 2 means X.509 version 3.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Valid from an hour ago until a day from now; the hour back keeps a slightly slow clock from
    // seeing it as not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    Require(X509_set_pubkey(certificate.get(), key.get()) == 1, "X509_set_pubkey");
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, as a self-signed certificate requires.
    Require(X509_set_issuer_name(certificate.get(), name) == 1, "X509_set_issuer_name");
    // X509_sign returns the signature's size, so success is any positive number and not 1.
    Require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "X509_sign");

    ThrowawayCertificate files{folder / "cert.pem", folder / "key.pem"};
    std::unique_ptr<std::FILE, FileClose> certificateFile(std::fopen(files.certificate.c_str(), "wb"));
    std::unique_ptr<std::FILE, FileClose> keyFile(std::fopen(files.key.c_str(), "wb"));
    Require(certificateFile != nullptr && keyFile != nullptr, "opening the PEM files");
    Require(PEM_write_X509(certificateFile.get(), certificate.get()) == 1, "PEM_write_X509");
    // No cipher and no passphrase are given, so the key is written unencrypted and a server can
    // load it without a prompt.
    Require(PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "PEM_write_PrivateKey");
    return files;
}

} // namespace skiff::host::testing
