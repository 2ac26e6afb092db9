#pragma once
// Puts the SDK bridge into the boot's links: the boot manager's wake-up fetches (and so creates) it.

namespace skiff::host {

void LinkBridgeIntoBoot();

} // namespace skiff::host
