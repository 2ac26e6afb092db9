#pragma once
// The links the start-up chain puts between subsystems that stand one on the other: a lower subsystem
// declares what it needs from above it as a small links struct, and is handed it here at launch, so it
// never includes the part it calls. A link filled in already (by a test's recorder, say) is left as it is.

namespace skiff::host {

// The boot manager's wake-up fetches (and so creates) the SDK bridge.
void LinkBridgeIntoBoot();
// UIStreamImage.LoadStreamAsset asks the SDK bridge for a bundle file's bytes.
void LinkBridgeIntoStreamImages();
// Util.LogUI's lines go to the debug overlay.
void LinkOverlayIntoUtil();

} // namespace skiff::host
