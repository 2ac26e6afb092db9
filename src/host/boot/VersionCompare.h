#pragma once
// The comparisons that turn a remote version list into a download list: the name filters (script
// bundles of the other word size, the held-back add-asset set) and the checks of the cached copies
// against the cached list and, where the list does not vouch for a file, against its MD5.

#include "engine/base/Result.h"
#include "host/boot/CacheIndex.h"
#include "host/boot/VersionFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

struct CompareOptions {
    // The resource directory the names are relative to, ending in "/" (GameConst::CachePath()).
    std::string cachePath;
    bool openAddAsset = false;     // GameConst::OpenAddAsset
    int64_t downAddAssetState = 0; // the stored setting "DownAddAssetState"
    bool is32Bit = false;          // GameConst::Is32Bit()
    // Called for every name the main comparison looks at (the asset-bundle manager's flagged set).
    std::function<void(std::string_view)> addAssetFlag;
    // Threads that check and hash cached files ahead of the ordered pass; 0: one per core.
    unsigned threads = 0;
    // When set, receives how many entries were found current by their MD5 because the cached list did
    // not vouch for them: the sign that the cached list should be brought up to date.
    size_t* currentByDigest = nullptr;
    // When set, the presence of the cached files is taken from it where it knows, and what the survey
    // sees is recorded in it; entry numbers are those of the `local` list. Decisions are the same
    // either way.
    CacheIndex* index = nullptr;
};

// True when the name is a script bundle of the other processor word size: it starts with "lua", is not
// "luaconfig.u3dres", and does not start with "lua32" (32-bit) or "lua64" (64-bit).
bool FilterAssetBundle(std::string_view abname, bool is32Bit);
// True when the name belongs to the add-asset set (contains "addast").
bool IsAddAssetBundle(std::string_view abname);

// Appends to `files`, in the order of `remote`, the game resources to download: every name that passes
// the word-size filter and is not a held-back add-asset bundle (openAddAsset on and the state not 2) is
// flagged, then skipped when its cached file exists and either `local` lists the same hash (the file is
// not read) or its MD5 equals the remote hash; otherwise it is appended.
// Fails with "md5file() fail, error:" + the reason when a cached file that must be hashed cannot be
// read; `files` then holds the names appended before that entry and nothing after it.
// Cached files are checked and hashed on several threads first; the result and its order are those of
// checking them one by one. When the cached list's text equals the remote one, pass the remote list as
// `local` too: every cached file is then current by the list, and only its presence is looked at.
[[nodiscard]] engine::Result<void> CompareVersionFile(const CompareOptions& options, const VersionList& local,
                                                      const VersionList& remote, std::vector<std::string>& files);

// The comparisons above for a remote list whose text equals the cached list's bytes, decided from the text
// and the cache index alone, without decoding it. `index` must come from CachedList::OpenSavedIndex for
// that list. True when decided: every entry the comparison considers has its file, so nothing is to be
// downloaded, and `flagged` (for the game rules; nullptr for the data rules) has received, in order, the
// names the main comparison would flag, as views into `text`. False when the index cannot vouch for
// every such entry: nothing was received, and the full comparison must run. When true, decoding `text`
// would succeed without a line in the log, and the full comparison would give the same result.
[[nodiscard]] bool CompareUnchangedVersionFile(const CompareOptions& options, std::string_view text,
                                               const CacheIndex& index, std::vector<std::string_view>* flagged);
[[nodiscard]] bool CompareUnchangedDataVersionFile(const CompareOptions& options, std::string_view text,
                                                   const CacheIndex& index);

// The same for configuration data files: the word-size filter, then the cache checks; no add-asset rule
// and no flagging.
[[nodiscard]] engine::Result<void> CompareDataVersionFile(const CompareOptions& options, const VersionList& local,
                                                          const VersionList& remote, std::vector<std::string>& files);

// Appends the add-asset bundles missing from the cache, in list order: nothing when openAddAsset is off;
// names failing the word-size filter, names outside the add-asset set and names whose file exists are
// skipped. Hashes are not compared.
void CompareAddFile(const CompareOptions& options, const VersionList& addassets, std::vector<std::string>& files);

} // namespace skiff::host
