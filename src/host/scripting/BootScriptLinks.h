#pragma once
// Fills in the boot manager's links to the script host: the Lua manager's restart, the named script
// calls of the add-asset download, and the full collection of the Lua state. Each link asks the facade
// for the Lua manager when it runs, so a run without one simply skips it. Links already filled in are kept.

namespace skiff::host {

void LinkScriptHostIntoBoot();

} // namespace skiff::host
