#pragma once
// AES with 128-bit blocks in ECB or CBC mode, with the three endings callers need: PKCS#7 padding,
// zero padding (the last block filled with zero bytes, never removed on decryption) and none.
// The key length picks AES-128, AES-192 or AES-256.

#include "engine/base/Result.h"
#include "engine/crypto/Bytes.h"

#include <memory>

struct evp_cipher_ctx_st;

namespace skiff::engine {

enum class AesMode { Ecb, Cbc };
enum class AesDirection { Encrypt, Decrypt };
enum class AesPadding {
    Pkcs7, // 1 to 16 bytes each holding the padding length; checked and removed on decryption
    Zeros, // encryption fills a partial last block with zero bytes (nothing when the data fills its blocks)
    None,  // the data must be a whole number of blocks
};

constexpr size_t AES_BLOCK = 16;

// A streaming AES transform: Update takes input in pieces of any size and appends what it can already
// transform; Finish appends the rest (the padded last block). After Finish, or after any error, the cipher
// refuses further input.
class AesCipher {
public:
    // Errors: a key that is not 16, 24 or 32 bytes; for CBC an IV that is not 16 bytes; for ECB any IV.
    [[nodiscard]] static Result<AesCipher> Create(AesMode mode, AesDirection direction, AesPadding padding,
                                                  ByteView key, ByteView iv = {});

    ~AesCipher();
    AesCipher(AesCipher&&) noexcept;
    AesCipher& operator=(AesCipher&&) noexcept;

    [[nodiscard]] Result<void> Update(ByteView input, Bytes& output);
    // Errors: for decryption, a total length that is not a whole number of blocks, or (PKCS#7) a last block
    // whose padding is wrong; for encryption without padding, a total that is not a whole number of blocks.
    // Nothing is appended to output on error.
    [[nodiscard]] Result<void> Finish(Bytes& output);

private:
    struct ContextDeleter {
        void operator()(evp_cipher_ctx_st* context) const;
    };
    AesCipher(std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> context, AesDirection direction, AesPadding padding);

    std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> mContext;
    AesDirection mDirection;
    AesPadding mPadding;
    size_t mTotalInput = 0;
    bool mClosed = false;
};

// One-shot forms of the streaming cipher.
[[nodiscard]] Result<Bytes> AesEncrypt(AesMode mode, AesPadding padding, ByteView key, ByteView iv, ByteView data);
[[nodiscard]] Result<Bytes> AesDecrypt(AesMode mode, AesPadding padding, ByteView key, ByteView iv, ByteView data);

} // namespace skiff::engine
