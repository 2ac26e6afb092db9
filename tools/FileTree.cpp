// Walking, reading and writing files for the content tools.
#include "tools/FileTree.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace skiff::tools {

namespace fs = std::filesystem;

namespace {

// "'path'", built by appending (GCC 12 misreads a literal joined to a temporary string at -O3).
std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

} // namespace

// A bad entry adds a line to errors and the walk goes on, so a result can hold both files and
// errors, and callers have to look at both.
TreeListing ListFileTree(const fs::path& root) {
    TreeListing listing;
    std::error_code failure;
    if (!fs::is_directory(root, failure)) {
        listing.errors.push_back(Quoted(root) + " is not a folder");
        return listing;
    }
    // Link targets are compared in resolved form further down, so the root, which may itself be a
    // link, is resolved too.
    const fs::path realRoot = fs::canonical(root, failure);
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, failure);
    if (failure) {
        listing.errors.push_back("cannot read the folder " + Quoted(root) + ": " + failure.message());
        return listing;
    }
    for (; walk != fs::recursive_directory_iterator(); walk.increment(failure)) {
        if (failure) break;
        const fs::directory_entry& entry = *walk;
        // For root "content" and entry "content/maps/a.bin" this gives "maps/a.bin", with '/' on
        // every platform.
        std::string relative = entry.path().lexically_relative(root).generic_string();
        std::error_code statusFailure;
        // status follows links, so a link is judged by what it leads to. It gets its own error
        // code because failure belongs to the walk and would end the loop.
        fs::file_status status = entry.status(statusFailure);
        if (statusFailure) {
            std::error_code linkFailure;
            bool link = entry.is_symlink(linkFailure);
            listing.errors.push_back("'" + relative + "': " + (link ? "a link that leads nowhere: " : "") +
                                     statusFailure.message());
            continue;
        }
        if (fs::is_directory(status)) {
            if (entry.is_symlink(statusFailure))
                listing.errors.push_back("'" + relative + "' is a link to a folder, which is not followed");
            continue;
        }
        if (!fs::is_regular_file(status)) {
            listing.errors.push_back("'" + relative + "' is not a regular file");
            continue;
        }
        // A link may point anywhere; what it leads to outside the tree is not the tree's to publish.
        if (entry.is_symlink(statusFailure) && !IsSameOrInside(fs::canonical(entry.path(), statusFailure), realRoot)) {
            listing.errors.push_back("'" + relative + "' is a link that leads out of the tree, which is refused");
            continue;
        }
        uint64_t size = entry.file_size(statusFailure);
        if (statusFailure) {
            listing.errors.push_back("'" + relative + "': " + statusFailure.message());
            continue;
        }
        listing.files.push_back({std::move(relative), entry.path(), size});
    }
    // An error while advancing ends the loop, but the files found up to then stay in the listing.
    if (failure) listing.errors.push_back("cannot read the folder tree " + Quoted(root) + ": " + failure.message());
    // Directory iteration has no specified order; sorting makes the listing independent of the
    // file system.
    std::sort(listing.files.begin(), listing.files.end(),
              [](const TreeFile& a, const TreeFile& b) { return a.path < b.path; });
    return listing;
}

bool ReadWholeFile(const fs::path& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + Quoted(path) + " for reading";
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure. This test has to come before the cast below, which would turn -1
    // into a huge size and report it as over the limit.
    if (size < 0) {
        error = "cannot read " + Quoted(path);
        return false;
    }
    if (static_cast<uint64_t>(size) > maxBytes) {
        error =
            Quoted(path) + " is " + std::to_string(size) + " bytes, more than the limit of " + std::to_string(maxBytes);
        return false;
    }
    // The limit was checked first, so a huge file causes no allocation. An empty file gives size 0
    // and succeeds with empty bytes.
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // A file that shrank or failed under the read is as unreadable as one that never opened.
    if (in.gcount() != size || in.bad()) {
        error = "cannot read " + Quoted(path);
        return false;
    }
    return true;
}

// Writes to a sibling file, "x.json.part" for "x.json", and then renames it over the target.
// Staying in the same folder keeps the rename within one file system, and the target keeps its old
// content until the new one is fully written.
bool WriteFileAtomically(const fs::path& path, const std::string& content, std::string& error) {
    fs::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing flushes the buffered bytes, so a write error that shows up only then is still
        // caught by the test below; the destructor would swallow it. A failed open ends up there
        // as well.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(part, ignored);
            error = "cannot write " + Quoted(part);
            return false;
        }
    }
    std::error_code failure;
    fs::rename(part, path, failure);
    if (failure) {
        std::error_code ignored;
        fs::remove(part, ignored);
        error = "cannot rename " + Quoted(part) + " to " + Quoted(path) + ": " + failure.message();
        return false;
    }
    return true;
}

// Compares whole path segments after resolving links and "..", not characters: "/srv/data2" is not
// inside "/srv/data", although the string starts with it. weakly_canonical also accepts paths
// whose last parts do not exist yet.
bool IsSameOrInside(const fs::path& inner, const fs::path& outer) {
    std::error_code failure;
    fs::path a = fs::weakly_canonical(fs::absolute(inner, failure), failure);
    fs::path b = fs::weakly_canonical(fs::absolute(outer, failure), failure);
    auto [innerEnd, outerEnd] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    (void)innerEnd;
    // Every segment of the outer path matched; an empty trailing segment ("dir/") counts as matched.
    for (auto rest = outerEnd; rest != b.end(); ++rest) {
        // With inner "/srv" and outer "/srv/data" the segment "data" is left over, so inner lies
        // above outer and the answer is false.
        if (!rest->empty()) return false;
    }
    return true;
}

} // namespace skiff::tools
