// 0-pack compression and expansion of sproto messages.
#include "luamods/sproto/SprotoPack.h"

namespace skiff::luamods::sproto {
namespace {

constexpr size_t WORD = 8;
constexpr size_t MAX_RUN_WORDS = 256;
constexpr unsigned char RAW_RUN = 0xff;

} // namespace

std::string Pack(std::string_view bytes) {
    std::string padded(bytes);
    // The outer modulo keeps aligned input unpadded: 16 bytes give (8 - 0) % 8 = 0, while 10 bytes
    // give 6.
    padded.append((WORD - padded.size() % WORD) % WORD, '\0');
    std::string out;
    // A run costs two bytes beyond its data, so full runs add 2 per 2048 bytes, which is size /
    // 1024, and a last run adds two more.
    out.reserve(padded.size() + padded.size() / 1024 + 2);
    size_t runStart = 0;
    size_t runWords = 0;
    auto closeRun = [&] {
        out.push_back(static_cast<char>(RAW_RUN));
        // Stored less one so that a full run of 256 words fits the byte as 255.
        out.push_back(static_cast<char>(runWords - 1));
        out.append(padded, runStart, runWords * WORD);
        runWords = 0;
    };
    for (size_t at = 0; at < padded.size(); at += WORD) {
        int nonZero = 0;
        for (size_t i = 0; i < WORD; ++i) nonZero += padded[at + i] != '\0';
        if (runWords > 0) {
            // An open run takes every word that is at least three quarters full.
            if (nonZero >= 6) {
                if (++runWords == MAX_RUN_WORDS) closeRun();
                continue;
            }
            // The word that ends a run is not part of it, so the run is written first and the word
            // then falls through to the mask form.
            closeRun();
        }
        // A full word's mask would be 0xff, the run marker, so it has to open a run instead.
        if (nonZero == static_cast<int>(WORD)) {
            runStart = at;
            runWords = 1;
            continue;
        }
        unsigned char mask = 0;
        size_t maskAt = out.size();
        out.push_back('\0');
        for (size_t i = 0; i < WORD; ++i) {
            if (padded[at + i] != '\0') {
                mask |= static_cast<unsigned char>(1u << i);
                out.push_back(padded[at + i]);
            }
        }
        out[maskAt] = static_cast<char>(mask);
    }
    if (runWords > 0) closeRun();
    return out;
}

std::optional<std::string> Unpack(std::string_view packed) {
    std::string out;
    out.reserve(packed.size() * 2);
    size_t at = 0;
    while (at < packed.size()) {
        auto tag = static_cast<unsigned char>(packed[at++]);
        if (tag == RAW_RUN) {
            if (at >= packed.size()) return std::nullopt;
            size_t length = (static_cast<unsigned char>(packed[at++]) + 1) * WORD;
            if (packed.size() - at < length) return std::nullopt;
            out.append(packed, at, length);
            at += length;
            continue;
        }
        // Tag 0x05 followed by bytes A and B expands to A 0 B 0 0 0 0 0; tag 0 yields eight zeros
        // and reads nothing more.
        for (size_t i = 0; i < WORD; ++i) {
            if (tag & (1u << i)) {
                if (at >= packed.size()) return std::nullopt;
                out.push_back(packed[at++]);
            } else {
                out.push_back('\0');
            }
        }
    }
    return out;
}

} // namespace skiff::luamods::sproto
