#pragma once
// MD5 and SHA-1 digests of bytes and of files (read in chunks, so a file of any size takes fixed memory),
// with lower-case hexadecimal forms as the version lists and signatures write them.

#include "engine/base/Result.h"
#include "engine/crypto/Bytes.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace skiff::engine {

enum class DigestKind { Md5, Sha1 };

using Md5Value = std::array<uint8_t, 16>;
using Sha1Value = std::array<uint8_t, 20>;

// An incremental digest: feed bytes with Update, take the digest with Finish. Finish starts a new digest
// of the same kind, so one Hasher can hash many inputs.
class Hasher {
public:
    explicit Hasher(DigestKind kind);
    ~Hasher();
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;

    void Update(ByteView data);
    Bytes Finish();

    DigestKind Kind() const { return mKind; }
    size_t DigestSize() const { return mKind == DigestKind::Md5 ? 16 : 20; }

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    void Begin();

    DigestKind mKind;
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> mContext;
};

Md5Value Md5(ByteView data);
Sha1Value Sha1(ByteView data);
std::string Md5Hex(ByteView data);
std::string Md5Hex(std::string_view text);
std::string Sha1Hex(ByteView data);
std::string Sha1Hex(std::string_view text);

// The digest of a whole file. A file that cannot be opened or read gives an error naming the path; a
// directory counts as unreadable.
[[nodiscard]] Result<Bytes> DigestOfFile(DigestKind kind, const std::filesystem::path& path);
[[nodiscard]] Result<std::string> Md5HexOfFile(const std::filesystem::path& path);
[[nodiscard]] Result<std::string> Sha1HexOfFile(const std::filesystem::path& path);

} // namespace skiff::engine
