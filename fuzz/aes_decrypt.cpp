// Fuzz target: AES decryption of outside bytes. The first byte picks mode, padding and key length; key and
// IV follow, the rest is ciphertext. Decryption refuses or gives bytes; the streaming form fed in uneven
// pieces must give the same outcome as the one-shot form, and re-encrypting what decrypted gives the
// ciphertext back.
#include "engine/crypto/Aes.h"

#include <algorithm>
#include <array>
#include <cstdint>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    const AesMode mode = (choice & 1) ? AesMode::Cbc : AesMode::Ecb;
    const AesPadding padding = std::array{AesPadding::Pkcs7, AesPadding::Zeros, AesPadding::None}[(choice >> 1) % 3];
    const size_t keyLength = std::array<size_t, 4>{16, 24, 32, 15}[(choice >> 3) & 3]; // 15: a refused key
    const size_t ivLength = mode == AesMode::Cbc ? ((choice & 0x20) ? 16 : 8) : 0;     // 8: a refused IV
    if (size < 1 + keyLength + ivLength) return 0;
    ByteView key(data + 1, keyLength);
    ByteView iv(data + 1 + keyLength, ivLength);
    ByteView cipherText(data + 1 + keyLength + ivLength, size - 1 - keyLength - ivLength);

    auto plain = AesDecrypt(mode, padding, key, iv, cipherText);

    auto cipher = AesCipher::Create(mode, AesDirection::Decrypt, padding, key, iv);
    if (cipher.Ok() != (keyLength != 15 && (mode == AesMode::Ecb || ivLength == 16))) __builtin_trap();
    if (!cipher.Ok()) {
        if (plain.Ok()) __builtin_trap();
        return 0;
    }
    Bytes streamed;
    bool failed = false;
    size_t piece = 1 + (choice >> 6) * 7;
    for (size_t at = 0; at < cipherText.size() && !failed; at += piece)
        failed = !cipher->Update(cipherText.subspan(at, std::min(piece, cipherText.size() - at)), streamed).Ok();
    if (!failed) failed = !cipher->Finish(streamed).Ok();
    if (failed == plain.Ok()) __builtin_trap();
    if (!plain.Ok()) return 0;
    if (streamed != *plain) __builtin_trap();

    // Every ending is deterministic and decryption keeps whole blocks (zero padding is not removed), so
    // encrypting the plain text again gives the cipher text back.
    auto again = AesEncrypt(mode, padding, key, iv, *plain);
    if (!again.Ok() || !std::equal(again->begin(), again->end(), cipherText.begin(), cipherText.end()))
        __builtin_trap();
    return 0;
}
