#pragma once
// A self-signed certificate and its key for 127.0.0.1, made at test time and written as PEM files, for
// TLS servers whose certificate no client trusts.

#include <filesystem>

namespace skiff::host::testing {

struct ThrowawayCertificate {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// Writes "cert.pem" and "key.pem" into the folder; throws std::runtime_error when OpenSSL fails.
ThrowawayCertificate MakeThrowawayCertificate(const std::filesystem::path& folder);

} // namespace skiff::host::testing
