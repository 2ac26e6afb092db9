// Cryptographic random bytes from OpenSSL's RAND_bytes.
#include "engine/crypto/SecureRandom.h"

#include "engine/crypto/OpenSslError.h"

#include <openssl/rand.h>

#include <algorithm>

namespace skiff::engine {

Result<void> FillSecureRandom(std::span<uint8_t> target) {
    // RAND_bytes takes an int count, so very large requests are filled in pieces.
    constexpr size_t MAX_PIECE = size_t{1} << 30;
    while (!target.empty()) {
        size_t piece = std::min(target.size(), MAX_PIECE);
        if (RAND_bytes(target.data(), static_cast<int>(piece)) != 1)
            return MakeError(OpenSslErrorText("secure random generator failed"));
        target = target.subspan(piece);
    }
    return {};
}

Result<Bytes> SecureRandomBytes(size_t count) {
    Bytes bytes(count);
    SKIFF_TRY(FillSecureRandom(bytes));
    return bytes;
}

} // namespace skiff::engine
