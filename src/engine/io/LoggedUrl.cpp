// Masking the credentials of a URL for logging.
#include "engine/io/LoggedUrl.h"

namespace skiff::engine {

std::string LoggedUrl(std::string_view url) {
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    size_t authority = scheme + 3;
    // The authority ends at the first '/', '?' or '#'; an '@' inside it ends the user information.
    size_t end = url.find_first_of("/?#", authority);
    if (end == std::string_view::npos) end = url.size();
    size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string_view::npos || at < authority) return std::string(url);
    std::string masked;
    masked.reserve(url.size());
    masked.append(url.substr(0, authority));
    masked.append("***");
    masked.append(url.substr(at));
    return masked;
}

} // namespace skiff::engine
