// Registration of the compiled-in resources with the host.
#include "BuiltinResources.h"

#include "host/core/BuiltinResources.h"

namespace skiff::app {

void RegisterBuiltinResources() {
    for (const auto& [name, text] : BuiltinResourceFiles())
        host::BuiltinResources::Register(std::string(name), std::string(text));
}

} // namespace skiff::app
