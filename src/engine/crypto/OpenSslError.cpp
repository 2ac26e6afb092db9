// OpenSSL error queue to message text.
#include "engine/crypto/OpenSslError.h"

#include <openssl/err.h>

namespace skiff::engine {

// Appends the oldest queued OpenSSL error to the given text, then drops the rest; with an empty
// queue the text comes back unchanged.
std::string OpenSslErrorText(std::string_view what) {
    std::string text(what);
    unsigned long code = ERR_get_error();
    if (code != 0) {
        char reason[256];
        ERR_error_string_n(code, reason, sizeof reason);
        text += " (";
        text += reason;
        text += ")";
    }
    ERR_clear_error();
    return text;
}

} // namespace skiff::engine
