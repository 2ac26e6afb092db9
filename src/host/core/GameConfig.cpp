// The one configuration store of the process.
#include "host/core/GameConfig.h"

namespace skiff::host {

ConfigStore& GameConfig::Store() {
    // Class-wide by nature: the scripts and every manager share the configuration loaded at boot.
    static ConfigStore configs;
    return configs;
}

} // namespace skiff::host
