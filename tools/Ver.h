#pragma once
// `skiff ver DIR OUT_FILE`: writes the version list of a folder, one line per file below it,
// "name|md5|size" with the path relative to DIR (segments joined by "/"), the MD5 of the file's bytes
// in lower-case hexadecimal and the size in bytes, sorted by name, each line ending in a line feed.
// OUT_FILE itself is left out when it lies in DIR.

#include <iostream>
#include <ostream>
#include <string>

namespace skiff::tools {

// 0 on success; 1, with every problem written to `err`, when the folder cannot be read, a file cannot be
// read, a name cannot be written in a version list (it holds "|" or a line break) or the list cannot be
// written. Nothing is written on failure. Progress on long runs and a summary go to `out`.
int Ver(const std::string& dir, const std::string& outFile, std::ostream& out = std::cout,
        std::ostream& err = std::cerr);

} // namespace skiff::tools
