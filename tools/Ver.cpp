// Version lists of folders: names, MD5 digests and sizes.
#include "tools/Ver.h"

#include "engine/crypto/Digest.h"
#include "engine/io/SafePath.h"
#include "tools/FileTree.h"
#include "tools/Progress.h"

#include <filesystem>

namespace skiff::tools {

namespace fs = std::filesystem;

int Ver(const std::string& dir, const std::string& outFile, std::ostream& out, std::ostream& err) {
    TreeListing listing = ListFileTree(dir);
    std::vector<std::string> errors = std::move(listing.errors);

    fs::path target = fs::absolute(outFile);
    fs::path targetPart = target;
    targetPart += ".part";
    std::error_code failure;
    auto isOutput = [&](const TreeFile& file) {
        return fs::equivalent(file.fullPath, target, failure) || fs::equivalent(file.fullPath, targetPart, failure);
    };

    std::string list;
    uint64_t totalBytes = 0;
    size_t listed = 0;
    Progress progress(out, "ver: hashed", listing.files.size());
    for (size_t i = 0; i < listing.files.size(); ++i) {
        const TreeFile& file = listing.files[i];
        progress.Report(i);
        if (isOutput(file)) continue;
        if (file.path.find_first_of("|\r\n") != std::string::npos) {
            errors.push_back("'" + file.path +
                             "': a name with '|' or a line break cannot be written in a version list");
            continue;
        }
        // The client refuses these names when it reads the list; a list must not offer them.
        if (!engine::IsSafeRelativePath(file.path)) {
            errors.push_back("'" + file.path +
                             "': a name the client refuses (control characters, a backslash, "
                             "a drive prefix such as \"C:\", or longer than 1024 bytes)");
            continue;
        }
        auto digest = engine::Md5HexOfFile(file.fullPath);
        if (!digest) {
            errors.push_back(digest.ErrorText());
            continue;
        }
        // The size is taken after hashing from the same file, so a list never pairs one state's digest
        // with another's size unless the file changes under the run.
        std::error_code sizeFailure;
        uint64_t size = fs::file_size(file.fullPath, sizeFailure);
        if (sizeFailure) {
            errors.push_back("'" + file.path + "': " + sizeFailure.message());
            continue;
        }
        list += file.path + "|" + *digest + "|" + std::to_string(size) + "\n";
        totalBytes += size;
        ++listed;
    }

    if (!errors.empty()) {
        for (const std::string& error : errors) err << "ver: " << error << "\n";
        err << "ver: " << errors.size() << (errors.size() == 1 ? " problem" : " problems") << ", nothing written\n";
        return 1;
    }
    std::string writeError;
    if (!WriteFileAtomically(target, list, writeError)) {
        err << "ver: " << writeError << "\n";
        return 1;
    }
    out << "ver: " << listed << (listed == 1 ? " file, " : " files, ") << totalBytes << " bytes listed in " << outFile
        << "\n";
    return 0;
}

} // namespace skiff::tools
