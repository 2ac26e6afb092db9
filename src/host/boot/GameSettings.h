#pragma once
// The packaged settings file "Setup/GameSetting.xml": the content server, the content version, the
// game id, the channel and the version code, read from its "gameconfig" elements.

#include "engine/base/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace skiff::host {

struct GameSettings {
    std::string channel;     // -> GameConst::AppChannel
    std::string version;     // -> GameConst::AppVersion
    std::string server;      // -> GameConst::ConfigURI
    std::string gameid;      // -> GameConst::APPGameID
    int32_t versioncode = 0; // -> GameConst::Versioncode
};

// Reads every element named exactly "gameconfig", at any depth, in document order; each one sets all
// five values from its attributes "channel", "version", "server", "gameid" and "versioncode", so a later
// element overwrites an earlier one and an attribute it lacks reads as empty. Text content and other
// elements are ignored.
// Fails when the bytes are not a well-formed XML document, when there is no "gameconfig" element, or
// when one of them has no "versioncode" or one that is not a decimal 32-bit integer (white space around
// it and a sign are allowed).
[[nodiscard]] engine::Result<GameSettings> ReadGameSettings(std::span<const uint8_t> bytes);

// Parses a decimal 32-bit integer as the settings file writes it. False when it is not one.
bool ParseVersionCode(std::string_view text, int32_t& value);

// Stores the values in GameConst.
void ApplyGameSettings(const GameSettings& settings);

} // namespace skiff::host
