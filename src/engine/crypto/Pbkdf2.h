#pragma once
// PBKDF2 with HMAC-SHA1: a key stream derived from a password and a salt by repeated hashing.

#include "engine/crypto/Bytes.h"

namespace skiff::engine {

// Returns `length` bytes; the first bytes do not depend on `length`, so one call can yield a key and
// the IV after it. Throws std::invalid_argument when iterations is below 1 (a caller's mistake).
// Salts of any length are taken, short ones included (OpenSSL's lower bounds for new designs are off,
// because existing files were written with an 8-byte salt).
Bytes Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations, size_t length);

} // namespace skiff::engine
