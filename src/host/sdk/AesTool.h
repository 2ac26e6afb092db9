#pragma once
// AesTool: AES helpers for texts and byte arrays (AES-256 ECB with PKCS#7 padding, the key made from a
// password text) and for files and streams (AES-256 CBC with zero padding, key and IV derived with PBKDF2
// from the password and the tool's salt). Every failure throws std::runtime_error (std::invalid_argument
// for a range outside the array) with the reason; outputs are only written by the file forms.

#include "engine/crypto/Bytes.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace skiff::host {

class AesTool {
public:
    static constexpr int32_t AESKeyLength = 32;
    static constexpr char16_t AESFillChar = 89; // "Y"
    static constexpr int PBKDF2_ITERATIONS = 1000;
    static constexpr size_t SALT_SIZE = 8;
    // The salt used when none is configured. Files written with one salt are read only with the same salt.
    static constexpr std::string_view DEFAULT_SALT_HEX = "5e3a91c4077bd2f8";
    // Where a configured salt comes from: 16 hexadecimal digits in this environment variable.
    static constexpr const char* SALT_ENVIRONMENT = "SKIFF_AES_SALT";

    // The password brought to exactly 32 characters: "Y" appended to a shorter one, a longer one cut.
    // Characters are Unicode code points of the UTF-8 text.
    static std::string FmtPassword(std::string_view s);

    static std::string Encrypt(std::string_view str, std::string_view key);
    static engine::Bytes Encrypt(engine::ByteView array, int offset, int length, std::string_view key);
    static std::string Decrypt(std::string_view str, std::string_view key);
    static engine::Bytes Decrypt(engine::ByteView array, int offset, int length, std::string_view key);

    // Reads `inputPath` in chunks of buff's size through the cipher into `outputPath` (created or
    // overwritten). A missing input fails before the output is touched.
    static void AESEncrypt(const std::string& inputPath, const std::string& outputPath, engine::Bytes& buff,
                           std::string_view secret);
    // The zero padding is not removed: the output ends with the padding's zero bytes.
    static void AESDecrypt(const std::string& inputPath, const std::string& outputPath, engine::Bytes& buff,
                           std::string_view secret);
    // Reads the input to its end; the output stream stays open.
    static void AESDecrypt(std::istream& input, std::ostream& output, engine::Bytes& buff, std::string_view secret);

    // The 8-byte PBKDF2 salt: the configured one (SetSalt, else SKIFF_AES_SALT), else the default.
    static engine::Bytes Salt();
    // Throws std::invalid_argument unless given 8 bytes; an empty array goes back to the environment
    // and the default.
    static void SetSalt(engine::ByteView salt);
};

} // namespace skiff::host
