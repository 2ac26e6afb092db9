// MD5 and SHA-1 on OpenSSL's EVP digests.
#include "engine/crypto/Digest.h"

#include "engine/crypto/Hex.h"
#include "engine/crypto/OpenSslError.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

namespace skiff::engine {

namespace {

// Computes MD5 and SHA-1 over memory, over pieces fed in turn, or over a file, using OpenSSL's
// digests. A Hasher keeps one OpenSSL context that is ready for input from construction on, and
// finishing a digest readies it again. The one-shot functions bypass Hasher, while the file
// functions read chunks through it. OpenSSL failures throw; file problems come back as error
// results.
const EVP_MD* Algorithm(DigestKind kind) { return kind == DigestKind::Md5 ? EVP_md5() : EVP_sha1(); }

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Large enough that a cached bundle is hashed at disk speed, small enough to sit on the stack of a worker.
constexpr size_t FILE_CHUNK = 64 * 1024;

} // namespace

void Hasher::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

// If Begin throws here, the already constructed mContext still frees the context.
Hasher::Hasher(DigestKind kind) : mKind(kind), mContext(EVP_MD_CTX_new()) {
    if (!mContext) throw std::bad_alloc();
    Begin();
}

Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::Begin() {
    // Fails only when the library has no MD5 or SHA-1 at all (a broken installation), not on any input.
    if (EVP_DigestInit_ex(mContext.get(), Algorithm(mKind), nullptr) != 1)
        throw std::runtime_error(OpenSslErrorText("digest initialisation failed"));
}

void Hasher::Update(ByteView data) {
    // An empty view may carry a null pointer and adds nothing to the digest, so it never reaches
    // OpenSSL.
    if (data.empty()) return;
    if (EVP_DigestUpdate(mContext.get(), data.data(), data.size()) != 1)
        throw std::runtime_error(OpenSslErrorText("digest update failed"));
}

Bytes Hasher::Finish() {
    // Sized for OpenSSL's largest digest, then cut to the length reported: 16 bytes for MD5, 20
    // for SHA-1.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(mContext.get(), digest.data(), &length) != 1)
        throw std::runtime_error(OpenSslErrorText("digest finalisation failed"));
    digest.resize(length);
    // A finalised context takes no more data until it is initialised again, so without this the
    // next Update would fail.
    Begin();
    return digest;
}

Md5Value Md5(ByteView data) {
    Md5Value value{};
    if (EVP_Digest(data.data(), data.size(), value.data(), nullptr, EVP_md5(), nullptr) != 1)
        throw std::runtime_error(OpenSslErrorText("MD5 failed"));
    return value;
}

Sha1Value Sha1(ByteView data) {
    Sha1Value value{};
    if (EVP_Digest(data.data(), data.size(), value.data(), nullptr, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error(OpenSslErrorText("SHA-1 failed"));
    return value;
}

std::string Md5Hex(ByteView data) { return ToHex(Md5(data)); }
std::string Md5Hex(std::string_view text) { return ToHex(Md5(AsBytes(text))); }
std::string Sha1Hex(ByteView data) { return ToHex(Sha1(data)); }
std::string Sha1Hex(std::string_view text) { return ToHex(Sha1(AsBytes(text))); }

Result<Bytes> DigestOfFile(DigestKind kind, const std::filesystem::path& path) {
    std::error_code code;
    // Tested first because some systems let fopen open a directory and fail only on reading. A
    // missing path is no directory, so it falls through to fopen, whose errno gives the reason.
    if (std::filesystem::is_directory(path, code))
        return MakeError("cannot hash '" + path.string() + "': it is a directory");
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return MakeError("cannot open '" + path.string() + "': " + std::strerror(errno));
    Hasher hasher(kind);
    Bytes chunk(FILE_CHUNK);
    while (true) {
        size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        hasher.Update(ByteView(chunk.data(), got));
        // A short read means end of file or a read error, and only ferror tells them apart. A file
        // of exactly 65536 bytes takes a second read of 0 bytes to end the loop.
        if (got < chunk.size()) {
            if (std::ferror(file.get())) return MakeError("cannot read '" + path.string() + "'");
            break;
        }
    }
    return hasher.Finish();
}

Result<std::string> Md5HexOfFile(const std::filesystem::path& path) {
    auto digest = SKIFF_TRY(DigestOfFile(DigestKind::Md5, path));
    return ToHex(digest);
}

Result<std::string> Sha1HexOfFile(const std::filesystem::path& path) {
    auto digest = SKIFF_TRY(DigestOfFile(DigestKind::Sha1, path));
    return ToHex(digest);
}

} // namespace skiff::engine
