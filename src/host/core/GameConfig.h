#pragma once
// The process-wide configuration: one store, filled from the remote "config.txt" at boot and at every
// restart, read by the host and the scripts. Main thread only.

#include "host/core/ConfigStore.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class GameConfig {
public:
    static void Set(std::string_view text) { Store().Set(text); }
    static void Set(const std::vector<std::string>& lines) { Store().Set(lines); }

    static void Add(std::string_view key, std::string_view value) { Store().Add(key, value); }
    static void Add(std::string_view key, const char* value) { Store().Add(key, value); }
    static void Add(std::string_view key, double value) { Store().Add(key, value); }
    template <std::same_as<bool> Bool>
    static void Add(std::string_view key, Bool value) {
        Store().Add(key, value);
    }

    static std::string TryGet(std::string_view key) { return Store().TryGet(key); }
    static std::string Get(std::string_view key) { return Store().Get(key); }
    static std::string Get(std::string_view key, std::string_view def) { return Store().Get(key, def); }
    static int32_t GetInt(std::string_view key) { return Store().GetInt(key); }
    static float GetFloat(std::string_view key) { return Store().GetFloat(key); }
    static bool GetBool(std::string_view key) { return Store().GetBool(key); }

    // The store itself (created empty on first use), for code that needs more than the reads above.
    static ConfigStore& Store();
};

} // namespace skiff::host
