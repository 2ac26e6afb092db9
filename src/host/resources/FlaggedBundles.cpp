// The flagged bundle names: appended cheaply, indexed only when asked.
#include "host/resources/FlaggedBundles.h"

namespace skiff::host {

void FlaggedBundles::Add(std::string_view name) {
    // A repeat is caught here only while the index is current; after AddAll it lands in mNames
    // twice and merges when the index is next built.
    if (mIndexed && mIndex.contains(name)) return;
    // Each string has its own heap allocation, so its characters stay put when mSingles grows and
    // the views in mNames and mIndex remain valid.
    mSingles.push_back(std::make_unique<const std::string>(name));
    mNames.emplace_back(*mSingles.back());
    if (mIndexed) mIndex.insert(mNames.back());
}

void FlaggedBundles::AddAll(std::shared_ptr<const std::string> text, std::vector<std::string_view> names) {
    if (names.empty()) return;
    mTexts.push_back(std::move(text));
    if (mNames.empty()) {
        mNames = std::move(names);
    } else {
        mNames.insert(mNames.end(), names.begin(), names.end());
    }
    mIndexed = false;
    mIndex.clear();
}

const std::unordered_set<std::string_view>& FlaggedBundles::Index() const {
    if (!mIndexed) {
        mIndex.reserve(mNames.size());
        mIndex.insert(mNames.begin(), mNames.end());
        mIndexed = true;
    }
    return mIndex;
}

bool FlaggedBundles::Contains(std::string_view name) const { return Index().contains(name); }

// Counts distinct names, since mNames may hold repeats.
size_t FlaggedBundles::size() const { return Index().size(); }

} // namespace skiff::host
