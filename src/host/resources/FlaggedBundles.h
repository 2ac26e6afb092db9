#pragma once
// The set of bundle names the version comparison flagged. A boot flags every bundle of a list that may
// run to hundreds of thousands of names, so a whole list's names are kept as views into the list's own
// text, which the set then shares, instead of one allocated string per name; names flagged one at a time
// (by scripts) are stored as strings. Membership is answered from an index built on the first question.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace skiff::host {

class FlaggedBundles {
public:
    void Add(std::string_view name);
    // Adds `names`, views into `text`, which the set keeps alive.
    void AddAll(std::shared_ptr<const std::string> text, std::vector<std::string_view> names);

    bool Contains(std::string_view name) const;
    size_t count(std::string_view name) const { return Contains(name) ? 1 : 0; }
    // The number of distinct names.
    size_t size() const;

private:
    const std::unordered_set<std::string_view>& Index() const;

    std::vector<std::unique_ptr<const std::string>> mSingles;
    std::vector<std::shared_ptr<const std::string>> mTexts;
    std::vector<std::string_view> mNames;
    // Built when first asked, dropped by every addition.
    mutable std::unordered_set<std::string_view> mIndex;
    mutable bool mIndexed = true;
};

} // namespace skiff::host
