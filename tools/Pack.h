#pragma once
// `skiff pack CONTENT_DIR OUT_DIR`: builds the bundles of a content tree (see PackPlan.h for its layout)
// into OUT_DIR: one file per content bundle (and per font set), "index.u3dres" (the manifest with every
// bundle's full dependency list), "assetconfig.u3dres" (the text "AssetConfig"), "luaconfig.u3dres" (the
// text "LuaConfig", the script bundles one per line) and the loose configuration-table scripts. The same
// tree always gives the same bytes.

#include "tools/TemplateCheck.h"

#include <iostream>
#include <ostream>
#include <string>

namespace skiff::tools {

// 0 on success. 1 when the tree is bad (a path no configuration key covers, two assets of one name in
// one bundle, a file that cannot be read or decoded, a reference to an asset the tree lacks, ...): every
// problem goes to `err` and nothing is written. Also 1 when OUT_DIR lies inside CONTENT_DIR or cannot
// be written. Progress on long runs and a summary go to `out`.
// Templates are built against the engine's and the host's component types plus those `extra` registers:
// one that would fail to instantiate at run time is such a problem.
int Pack(const std::string& contentDir, const std::string& outDir, std::ostream& out = std::cout,
         std::ostream& err = std::cerr, const ExtraComponents& extra = {});

} // namespace skiff::tools
