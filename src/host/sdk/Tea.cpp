// The TEA block transform and its padded, unchained use over buffers.
#include "host/sdk/Tea.h"

#include <stdexcept>
#include <string>

namespace skiff::host {

namespace {

constexpr uint32_t DELTA = 0x9E3779B9u;
constexpr uint32_t DECRYPT_SUM = 0xC6EF3720u; // 32 * DELTA modulo 2^32
constexpr int CYCLES = 32;

uint32_t ReadWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteWord(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

// The range [offset, offset + size) of a buffer, refused when it leaves the buffer.
engine::ByteView Slice(engine::ByteView buffer, int offset, int size) {
    if (offset < 0 || static_cast<size_t>(offset) > buffer.size() ||
        static_cast<size_t>(size) > buffer.size() - static_cast<size_t>(offset))
        throw std::invalid_argument("TEA buffer range " + std::to_string(offset) + "+" + std::to_string(size) +
                                    " is outside a buffer of " + std::to_string(buffer.size()) + " bytes.");
    return buffer.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
}

constexpr const char* PADDING_ERROR = "TEA PKCS7 padding error."; // sic: the fixed message text

} // namespace

void Tea::SetKey(engine::ByteView key) {
    // sic: the text scripts see
    if (key.size() != KEY_SIZE) throw std::invalid_argument("TEA key must be 16 bytes." + std::to_string(key.size()));
    _key = engine::Bytes(key.begin(), key.end());
}

void Tea::_TeaEncrypt(uint8_t* v, size_t offset, const uint8_t* k) {
    uint8_t* block = v + offset;
    uint32_t y = ReadWord(block), z = ReadWord(block + 4);
    const uint32_t a = ReadWord(k), b = ReadWord(k + 4), c = ReadWord(k + 8), d = ReadWord(k + 12);
    uint32_t sum = 0;
    for (int i = 0; i < CYCLES; ++i) {
        sum += DELTA;
        y += ((z << 4) + a) ^ (z + sum) ^ ((z >> 5) + b);
        z += ((y << 4) + c) ^ (y + sum) ^ ((y >> 5) + d);
    }
    WriteWord(block, y);
    WriteWord(block + 4, z);
}

void Tea::_TeaDecrypt(uint8_t* v, size_t offset, const uint8_t* k) {
    uint8_t* block = v + offset;
    uint32_t y = ReadWord(block), z = ReadWord(block + 4);
    const uint32_t a = ReadWord(k), b = ReadWord(k + 4), c = ReadWord(k + 8), d = ReadWord(k + 12);
    uint32_t sum = DECRYPT_SUM;
    for (int i = 0; i < CYCLES; ++i) {
        z -= ((y << 4) + c) ^ (y + sum) ^ ((y >> 5) + d);
        y -= ((z << 4) + a) ^ (z + sum) ^ ((z >> 5) + b);
        sum -= DELTA;
    }
    WriteWord(block, y);
    WriteWord(block + 4, z);
}

engine::Bytes Tea::Encode(engine::ByteView buffer, int offset, int size) const {
    // sic: the text scripts see
    if (!_key) throw std::invalid_argument("TEA key is null. Set 16 bytes key before encode.");
    if (size <= 0) throw std::invalid_argument("TEA can't encode an empty buffer."); // sic: the text scripts see
    engine::ByteView plain = Slice(buffer, offset, size);
    const size_t padding = BLOCK_SIZE - plain.size() % BLOCK_SIZE;
    engine::Bytes out;
    out.reserve(plain.size() + padding);
    out.assign(plain.begin(), plain.end());
    out.insert(out.end(), padding, static_cast<uint8_t>(padding));
    const uint8_t* key = _key->data();
    for (size_t at = 0; at < out.size(); at += BLOCK_SIZE) _TeaEncrypt(out.data(), at, key);
    return out;
}

engine::Bytes Tea::Decode(engine::ByteView buffer, int offset, int size) const {
    // sic: the text scripts see
    if (!_key) throw std::invalid_argument("TEA key is null. Set 16 bytes key before decode.");
    if (size < 1) throw std::invalid_argument("TEA can't decode an empty buffer."); // sic: the text scripts see
    engine::Result<engine::Bytes> plain = TryDecode(Slice(buffer, offset, size));
    if (!plain) throw std::invalid_argument(PADDING_ERROR);
    return std::move(plain).Value();
}

engine::Result<engine::Bytes> Tea::TryDecode(engine::ByteView cipherText) const {
    // sic: the message log readers see
    if (!_key) return engine::Error{"TEA key is null. Set 16 bytes key before decode."};
    // sic: the message log readers see
    if (cipherText.empty()) return engine::Error{"TEA can't decode an empty buffer."};
    engine::Bytes out(cipherText.begin(), cipherText.end());
    const uint8_t* key = _key->data();
    const size_t whole = out.size() / BLOCK_SIZE * BLOCK_SIZE;
    for (size_t at = 0; at < whole; at += BLOCK_SIZE) _TeaDecrypt(out.data(), at, key);
    // Only the last byte is checked, as the server's encoder only ever writes that much of a promise.
    const uint8_t padding = out.back();
    if (padding < 1 || padding > BLOCK_SIZE || padding > out.size()) return engine::Error{PADDING_ERROR};
    out.resize(out.size() - padding);
    return out;
}

} // namespace skiff::host
