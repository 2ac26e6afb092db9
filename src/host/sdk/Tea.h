#pragma once
// Tea: the Tiny Encryption Algorithm (32 cycles, 16-byte key) applied block by block, without chaining,
// to a byte buffer padded PKCS#7-style to 8 bytes. The account server decrypts with the same key, so the
// little-endian word order and the padding are a wire format.

#include "engine/base/Result.h"
#include "engine/crypto/Bytes.h"

#include <cstdint>
#include <optional>

namespace skiff::host {

class Tea {
public:
    static constexpr size_t KEY_SIZE = 16;
    static constexpr size_t BLOCK_SIZE = 8;

    // The key, or none before one is set.
    const std::optional<engine::Bytes>& Key() const { return _key; }
    // Throws std::invalid_argument "TEA key must be 16 bytes.<length>" for any other length; the key
    // already set stays.
    void SetKey(engine::ByteView key);

    // The cipher text of `size` bytes of `buffer` from `offset`: padded with 1 to 8 bytes of the padding
    // length, each block enciphered on its own. Throws std::invalid_argument without a key, for a size
    // of 0 or less, and for a range outside the buffer; the buffer is never changed.
    engine::Bytes Encode(engine::ByteView buffer, int offset, int size) const;
    // The plain text: whole blocks deciphered (trailing bytes of a partial block stay as they are), then
    // the padding given by the last byte removed. Throws as Encode does, and "TEA PKCS7 padding error."
    // when the last byte is not 1 to 8.
    engine::Bytes Decode(engine::ByteView buffer, int offset, int size) const;

    // Decode for outside bytes: the refusal as an error value instead of an exception.
    [[nodiscard]] engine::Result<engine::Bytes> TryDecode(engine::ByteView cipherText) const;

    // The raw block transforms over the 8 bytes at `offset` of `v` (which must hold them) in place.
    static void _TeaEncrypt(uint8_t* v, size_t offset, const uint8_t* k);
    static void _TeaDecrypt(uint8_t* v, size_t offset, const uint8_t* k);

private:
    std::optional<engine::Bytes> _key;
};

} // namespace skiff::host
