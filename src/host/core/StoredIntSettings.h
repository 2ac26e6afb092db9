#pragma once
// The part of the engine's stored settings that the core constants read: integer values by key, with a
// default for a key that was never stored. The launch code attaches the real store behind it.

#include <cstdint>
#include <string>

namespace skiff::host {

class StoredIntSettings {
public:
    virtual ~StoredIntSettings() = default;
    virtual int32_t GetInt(const std::string& key, int32_t defaultValue) const = 0;
};

} // namespace skiff::host
