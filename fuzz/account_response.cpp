// Fuzz target: any bytes read as the account server's answer to the first login step. The reader either
// gives the keep-alive text or refuses; a refusal never quotes the answer (it carries account data).
#include "host/sdk/AccountResponse.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view response(reinterpret_cast<const char*>(data), size);
    auto keepalive = skiff::host::ReadLoginKeepalive(response);
    if (!keepalive) {
        const std::string& reason = keepalive.ErrorText();
        if (size >= 8 && reason.find(response) != std::string::npos) __builtin_trap();
        return 0;
    }
    (void)skiff::host::JsonTextForm(response);
    return 0;
}
