#pragma once
// Bytes from the operating system's cryptographic random generator (through OpenSSL's DRBG).

#include "engine/base/Result.h"
#include "engine/crypto/Bytes.h"

#include <span>

namespace skiff::engine {

// Fills the whole span. Fails only when the generator cannot be seeded (no entropy source); the span's
// contents are then unspecified and must not be used.
[[nodiscard]] Result<void> FillSecureRandom(std::span<uint8_t> target);
[[nodiscard]] Result<Bytes> SecureRandomBytes(size_t count);

} // namespace skiff::engine
