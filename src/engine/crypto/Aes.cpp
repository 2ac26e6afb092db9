// AES on OpenSSL's EVP ciphers. OpenSSL does PKCS#7 itself; zero padding is done here, by feeding the
// zero bytes through the cipher before closing it with OpenSSL's padding turned off.
#include "engine/crypto/Aes.h"

#include "engine/crypto/OpenSslError.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

namespace skiff::engine {

namespace {

// The key length alone picks the AES variant; nullptr marks an unsupported length, which Create
// turns into an error.
const EVP_CIPHER* Algorithm(AesMode mode, size_t keyLength) {
    switch (keyLength) {
    case 16: return mode == AesMode::Ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    case 24: return mode == AesMode::Ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
    case 32: return mode == AesMode::Ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
    default: return nullptr;
    }
}

// EVP lengths are ints; bigger inputs go through in pieces of this many bytes (a whole number of blocks).
constexpr size_t MAX_PIECE = size_t{1} << 30;

} // namespace

void AesCipher::ContextDeleter::operator()(evp_cipher_ctx_st* context) const { EVP_CIPHER_CTX_free(context); }

AesCipher::AesCipher(std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> context, AesDirection direction,
                     AesPadding padding)
    : mContext(std::move(context)), mDirection(direction), mPadding(padding) {}

AesCipher::~AesCipher() = default;
// Moving leaves the source without a context, so a moved-from cipher must not be used again except
// to assign to or destroy it.
AesCipher::AesCipher(AesCipher&&) noexcept = default;
AesCipher& AesCipher::operator=(AesCipher&&) noexcept = default;

Result<AesCipher> AesCipher::Create(AesMode mode, AesDirection direction, AesPadding padding, ByteView key,
                                    ByteView iv) {
    const EVP_CIPHER* algorithm = Algorithm(mode, key.size());
    if (algorithm == nullptr) return MakeError("AES key must be 16, 24 or 32 bytes, not " + std::to_string(key.size()));
    // The init call below takes the key and IV as bare pointers without lengths, so their sizes
    // have to be checked before it.
    if (mode == AesMode::Cbc && iv.size() != AES_BLOCK)
        return MakeError("AES-CBC IV must be 16 bytes, not " + std::to_string(iv.size()));
    if (mode == AesMode::Ecb && !iv.empty()) return MakeError("AES-ECB takes no IV");

    std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> context(EVP_CIPHER_CTX_new());
    // Running out of memory is thrown, while bad arguments and OpenSSL failures come back as a
    // Result.
    if (!context) throw std::bad_alloc();
    int encrypt = direction == AesDirection::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(context.get(), algorithm, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), encrypt) !=
        1)
        return MakeError(OpenSslErrorText("AES initialisation failed"));
    // Padding is on by default in OpenSSL, so None and Zeros have to switch it off. The closing
    // call then adds and removes nothing.
    EVP_CIPHER_CTX_set_padding(context.get(), padding == AesPadding::Pkcs7 ? 1 : 0);
    return AesCipher(std::move(context), direction, padding);
}

// Appends to output and may be called repeatedly with pieces of any size. The context holds back
// an incomplete block, so output can lag behind input until Finish. Empty input succeeds and
// changes nothing.
Result<void> AesCipher::Update(ByteView input, Bytes& output) {
    if (mClosed) return MakeError("AES cipher is already finished");
    while (!input.empty()) {
        size_t piece = std::min(input.size(), MAX_PIECE);
        size_t start = output.size();
        // Bytes held from an earlier call can come out now as well: with 15 waiting, 17 more bytes
        // yield 32, hence the extra block of room.
        output.resize(start + piece + AES_BLOCK);
        int written = 0;
        if (EVP_CipherUpdate(mContext.get(), output.data() + start, &written, input.data(), static_cast<int>(piece)) !=
            1) {
            // Drops only the failed piece; output from earlier pieces and calls stays. The cipher
            // is closed because its state can no longer be continued.
            output.resize(start);
            mClosed = true;
            return MakeError(OpenSslErrorText("AES update failed"));
        }
        // Cuts the buffer to what was produced: encrypting 20 bytes first yields 16 and keeps 4
        // waiting.
        output.resize(start + static_cast<size_t>(written));
        mTotalInput += piece;
        input = input.subspan(piece);
    }
    return {};
}

Result<void> AesCipher::Finish(Bytes& output) {
    if (mClosed) return MakeError("AES cipher is already finished");
    // Taken before any zero bytes are fed in, since Update raises mTotalInput.
    size_t partial = mTotalInput % AES_BLOCK;
    size_t start = output.size();
    if (partial != 0) {
        // Cipher text consists of whole blocks under every padding mode, so a remainder means
        // truncated or foreign data.
        if (mDirection == AesDirection::Decrypt) {
            mClosed = true;
            return MakeError("AES cipher text of " + std::to_string(mTotalInput) +
                             " bytes is not a whole number of 16-byte blocks");
        }
        if (mPadding == AesPadding::None) {
            mClosed = true;
            return MakeError("AES data of " + std::to_string(mTotalInput) +
                             " bytes is not a whole number of 16-byte blocks and no padding was asked for");
        }
        if (mPadding == AesPadding::Zeros) {
            const uint8_t zeros[AES_BLOCK] = {};
            // Fills up the last block: 20 bytes leave a remainder of 4 and get 12 zeros, making
            // 32. Input that is already whole, or empty, gets none. This has to run before mClosed
            // is set, or Update would refuse it.
            SKIFF_TRY(Update(ByteView(zeros, AES_BLOCK - partial), output));
        }
    }
    // An empty input has no remainder and passes the checks above. With the other paddings it
    // simply decrypts to nothing.
    if (mDirection == AesDirection::Decrypt && mPadding == AesPadding::Pkcs7 && mTotalInput == 0) {
        mClosed = true;
        return MakeError("AES cipher text is empty; PKCS#7 padding needs at least one block");
    }
    // Set before the closing call so that a failure there cannot be followed by another attempt on
    // the same context.
    mClosed = true;
    size_t beforeFinal = output.size();
    // The closing call writes at most one block. Encrypting 32 bytes with PKCS#7 adds a full block
    // here, giving 48.
    output.resize(beforeFinal + AES_BLOCK);
    int written = 0;
    if (EVP_CipherFinal_ex(mContext.get(), output.data() + beforeFinal, &written) != 1) {
        // Goes back to start, not beforeFinal, so a block completed by zero padding is removed
        // too. Bytes from earlier Update calls remain, and the caller must not take them as a
        // complete result.
        output.resize(start);
        return MakeError(OpenSslErrorText(mDirection == AesDirection::Decrypt
                                              ? "AES decryption failed: bad padding in the last block"
                                              : "AES encryption failed"));
    }
    output.resize(beforeFinal + static_cast<size_t>(written));
    return {};
}

namespace {

// Runs the whole sequence of Create, Update and Finish on a local buffer, so an error at any step
// returns no partial output.
Result<Bytes> Transform(AesMode mode, AesDirection direction, AesPadding padding, ByteView key, ByteView iv,
                        ByteView data) {
    auto cipher = SKIFF_TRY(AesCipher::Create(mode, direction, padding, key, iv));
    Bytes output;
    // Equals the room Update asks for when the data fits in one piece, which avoids a reallocation
    // there.
    output.reserve(data.size() + AES_BLOCK);
    SKIFF_TRY(cipher.Update(data, output));
    SKIFF_TRY(cipher.Finish(output));
    return output;
}

} // namespace

// For empty data, PKCS#7 yields one 16-byte block, while the other paddings yield an empty result.
Result<Bytes> AesEncrypt(AesMode mode, AesPadding padding, ByteView key, ByteView iv, ByteView data) {
    return Transform(mode, AesDirection::Encrypt, padding, key, iv, data);
}

// Only PKCS#7 padding is removed. Zero padding stays at the end of the result, so the caller needs
// to know the real length.
Result<Bytes> AesDecrypt(AesMode mode, AesPadding padding, ByteView key, ByteView iv, ByteView data) {
    return Transform(mode, AesDirection::Decrypt, padding, key, iv, data);
}

} // namespace skiff::engine
