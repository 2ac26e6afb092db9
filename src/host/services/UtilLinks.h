#pragma once
// What the utilities need from a part of the host that stands on them: the on-screen debug overlay, a
// widget. The start-up chain fills it in at launch; an empty link is skipped, so Util.LogUI then shows
// nothing (tests, tools).

#include <functional>
#include <string_view>

namespace skiff::host {

struct UtilLinks {
    // Util.LogUI's line for the overlay, which is made by the first line it is given.
    std::function<void(std::string_view text)> logOverlay;
};

} // namespace skiff::host
