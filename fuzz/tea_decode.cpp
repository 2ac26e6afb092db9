// Fuzz target: any bytes deciphered as a TEA cipher text. The first 16 bytes are the key, the rest the
// cipher text. A decode either is refused with the padding error or gives fewer bytes than it was given;
// and whatever decodes must encode back to a cipher text that decodes to the same bytes.
#include "host/sdk/Tea.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < skiff::host::Tea::KEY_SIZE) return 0;
    skiff::host::Tea tea;
    tea.SetKey({data, skiff::host::Tea::KEY_SIZE});
    skiff::engine::ByteView cipher(data + skiff::host::Tea::KEY_SIZE, size - skiff::host::Tea::KEY_SIZE);
    auto plain = tea.TryDecode(cipher);
    if (!plain) {
        if (!cipher.empty() && plain.ErrorText() != "TEA PKCS7 padding error.") __builtin_trap();
        return 0;
    }
    if (plain->size() >= cipher.size()) __builtin_trap();
    if (plain->empty()) return 0;
    const auto again = tea.Encode(*plain, 0, static_cast<int>(plain->size()));
    auto back = tea.TryDecode(again);
    if (!back || *back != *plain) __builtin_trap();
    return 0;
}
