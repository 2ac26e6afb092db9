#pragma once
// What the preload screen shows: a status label and a progress fraction (below 0: no fraction).

#include <string>

namespace skiff::host {

struct PreloadViewData {
    std::string label;
    float progress = -1;
};

} // namespace skiff::host
