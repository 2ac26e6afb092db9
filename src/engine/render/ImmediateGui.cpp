// The per-frame labels and lines drawn over the UI.
#include "engine/render/ImmediateGui.h"

#include <algorithm>

namespace skiff::engine {

int ImmediateGui::AddDrawer(Drawer drawer) {
    int token = mNextToken++;
    mDrawers.push_back({token, std::move(drawer)});
    return token;
}

void ImmediateGui::RemoveDrawer(int token) {
    std::erase_if(mDrawers, [token](const Entry& entry) { return entry.token == token; });
}

const std::vector<GuiLabel>& ImmediateGui::CollectLabels() {
    mLabels.clear();
    // By token: a drawer may remove itself or another (its component destroyed) while the list is walked,
    // and a removed drawer is not called.
    std::vector<int> tokens;
    for (const auto& entry : mDrawers) tokens.push_back(entry.token);
    for (int token : tokens) {
        auto found =
            std::find_if(mDrawers.begin(), mDrawers.end(), [token](const Entry& e) { return e.token == token; });
        if (found == mDrawers.end()) continue;
        Drawer drawer = found->drawer;
        drawer(*this);
    }
    return mLabels;
}

} // namespace skiff::engine
