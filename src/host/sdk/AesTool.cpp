// AES for texts, byte arrays, files and streams, on the engine's OpenSSL wrapper.
#include "host/sdk/AesTool.h"

#include "engine/crypto/Aes.h"
#include "engine/crypto/Base64.h"
#include "engine/crypto/Hex.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/ui/Utf8.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace skiff::host {

namespace {

using engine::AesDirection;
using engine::AesMode;
using engine::AesPadding;
using engine::Bytes;
using engine::ByteView;

// Texts and arrays go through AES-256 ECB in one call, with the filled password as the key. Files
// and streams take the same filled password, derive a key and IV from it with the salt, and are
// pumped through a CBC cipher chunk by chunk. Failed engine results become exceptions in Unwrap
// and Check. The salt is read when a cipher is made, so SetSalt must come before the call it is to
// affect, and decrypting needs the salt used for encrypting. This mutex guards configuredSalt,
// which SetSalt writes and Salt reads.
std::mutex saltMutex;
// While this holds a value, the environment variable is not consulted.
std::optional<Bytes> configuredSalt;

template <typename T>
T Unwrap(engine::Result<T> result) {
    if (!result) throw std::runtime_error("AES: " + result.ErrorText());
    return std::move(result).Value();
}

void Check(const engine::Result<void>& result) {
    if (!result) throw std::runtime_error("AES: " + result.ErrorText());
}

ByteView Range(ByteView array, int offset, int length) {
    // The order matters: once offset is known to be within the array, size minus offset cannot
    // wrap, and no int sum can overflow. For 10 bytes, offset 8 with length 3 fails because 3 > 2,
    // while offset 10 with length 0 gives an empty view.
    if (offset < 0 || length < 0 || static_cast<size_t>(offset) > array.size() ||
        static_cast<size_t>(length) > array.size() - static_cast<size_t>(offset))
        throw std::invalid_argument("AES: range " + std::to_string(offset) + "+" + std::to_string(length) +
                                    " is outside an array of " + std::to_string(array.size()) + " bytes");
    return array.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
}

// The key stream of PBKDF2: 32 bytes of key, then 16 of IV.
engine::AesCipher FileCipher(AesDirection direction, std::string_view secret) {
    const std::string password = AesTool::FmtPassword(secret);
    // One derivation gives 48 bytes, split below into bytes 0-31 and 32-47. Both directions
    // compute the same pair from password and salt, so the IV is not stored in the output.
    const Bytes stream = engine::Pbkdf2HmacSha1(engine::AsBytes(password), AesTool::Salt(), AesTool::PBKDF2_ITERATIONS,
                                                32 + engine::AES_BLOCK);
    ByteView all(stream);
    return Unwrap(engine::AesCipher::Create(AesMode::Cbc, direction, AesPadding::Zeros, all.first(32),
                                            all.subspan(32, engine::AES_BLOCK)));
}

void Pump(std::istream& input, std::ostream& output, Bytes& buff, engine::AesCipher& cipher) {
    // With an empty buffer, read would ask for nothing, gcount would be 0 and the loop would end
    // with the input unread.
    if (buff.empty()) throw std::invalid_argument("AES: the chunk buffer is empty");
    Bytes out;
    while (true) {
        input.read(reinterpret_cast<char*>(buff.data()), static_cast<std::streamsize>(buff.size()));
        // The last, short read sets the stream's fail bit but still delivers bytes, so the count
        // decides, not the stream state. 100 bytes through a 64-byte buffer arrive as 64, 36, then
        // 0.
        const std::streamsize got = input.gcount();
        if (got <= 0) break;
        out.clear();
        Check(cipher.Update(ByteView(buff.data(), static_cast<size_t>(got)), out));
        output.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    }
    // End of input also sets the fail bit, so only bad() marks a real read error. Testing it
    // before Finish keeps a broken read from being closed off with a final block.
    if (input.bad()) throw std::runtime_error("AES: reading the input failed");
    out.clear();
    Check(cipher.Finish(out));
    output.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed write leaves the stream failed and later writes do nothing, so one test after the
    // last write covers the whole loop.
    if (!output) throw std::runtime_error("AES: writing the output failed");
}

void TransformFile(AesDirection direction, const std::string& inputPath, const std::string& outputPath, Bytes& buff,
                   std::string_view secret) {
    std::ifstream input(inputPath, std::ios::binary);
    if (!input) throw std::runtime_error("AES: cannot open the input file " + inputPath);
    // Making the cipher before the output is opened means a malformed salt setting throws while an
    // existing output file is still intact.
    engine::AesCipher cipher = FileCipher(direction, secret);
    std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
    if (!output) throw std::runtime_error("AES: cannot create the output file " + outputPath);
    Pump(input, output, buff, cipher);
}

} // namespace

std::string AesTool::FmtPassword(std::string_view s) {
    size_t position = 0;
    int count = 0;
    // position moves by whole code points, so the cut never splits a UTF-8 sequence. "abc" stops
    // at count 3 and gets 29 fill characters; 40 ASCII letters stop at position 32 and get none.
    while (position < s.size() && count < AESKeyLength) {
        engine::NextCodepoint(s, position);
        ++count;
    }
    std::string formatted(s.substr(0, position));
    formatted.append(static_cast<size_t>(AESKeyLength - count), static_cast<char>(AESFillChar));
    return formatted;
}

Bytes AesTool::Encrypt(ByteView array, int offset, int length, std::string_view key) {
    const std::string password = FmtPassword(key);
    return Unwrap(engine::AesEncrypt(AesMode::Ecb, AesPadding::Pkcs7, engine::AsBytes(password), {},
                                     Range(array, offset, length)));
}

Bytes AesTool::Decrypt(ByteView array, int offset, int length, std::string_view key) {
    const std::string password = FmtPassword(key);
    return Unwrap(engine::AesDecrypt(AesMode::Ecb, AesPadding::Pkcs7, engine::AsBytes(password), {},
                                     Range(array, offset, length)));
}

std::string AesTool::Encrypt(std::string_view str, std::string_view key) {
    ByteView plain = engine::AsBytes(str);
    return engine::Base64Encode(Encrypt(plain, 0, static_cast<int>(plain.size()), key));
}

std::string AesTool::Decrypt(std::string_view str, std::string_view key) {
    // Malformed Base64 ends here as std::runtime_error, before any decryption.
    const Bytes cipherText = Unwrap(engine::Base64Decode(str));
    return engine::AsText(Decrypt(cipherText, 0, static_cast<int>(cipherText.size()), key));
}

void AesTool::AESEncrypt(const std::string& inputPath, const std::string& outputPath, Bytes& buff,
                         std::string_view secret) {
    TransformFile(AesDirection::Encrypt, inputPath, outputPath, buff, secret);
}

void AesTool::AESDecrypt(const std::string& inputPath, const std::string& outputPath, Bytes& buff,
                         std::string_view secret) {
    TransformFile(AesDirection::Decrypt, inputPath, outputPath, buff, secret);
}

void AesTool::AESDecrypt(std::istream& input, std::ostream& output, Bytes& buff, std::string_view secret) {
    engine::AesCipher cipher = FileCipher(AesDirection::Decrypt, secret);
    Pump(input, output, buff, cipher);
}

Bytes AesTool::Salt() {
    {
        std::lock_guard lock(saltMutex);
        // Returns a copy made under the lock, so a later SetSalt cannot change a salt already
        // handed out. The inner block releases the lock before the environment is read.
        if (configuredSalt) return *configuredSalt;
    }
    if (const char* environment = std::getenv(SALT_ENVIRONMENT); environment != nullptr && *environment != '\0') {
        engine::Result<Bytes> salt = engine::FromHex(environment);
        if (salt && salt->size() == SALT_SIZE) return std::move(salt).Value();
        // A variable that is set but malformed stops the call instead of falling back to the
        // default, which would produce files tied to a different salt than the one configured. An
        // empty variable counts as unset.
        throw std::runtime_error(std::string("AES: ") + SALT_ENVIRONMENT + " must be 16 hexadecimal digits");
    }
    return engine::FromHex(DEFAULT_SALT_HEX).Value();
}

void AesTool::SetSalt(ByteView salt) {
    // The size is checked before anything is stored, so a rejected salt leaves the previous one in
    // force.
    if (!salt.empty() && salt.size() != SALT_SIZE)
        throw std::invalid_argument("AES: the salt must be 8 bytes, not " + std::to_string(salt.size()));
    std::lock_guard lock(saltMutex);
    if (salt.empty())
        configuredSalt.reset();
    else
        configuredSalt = Bytes(salt.begin(), salt.end());
}

} // namespace skiff::host
