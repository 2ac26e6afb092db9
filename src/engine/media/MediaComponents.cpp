// Registration of AudioSource and VideoPlayer.
#include "engine/media/MediaComponents.h"

#include "engine/media/AudioSource.h"
#include "engine/media/VideoPlayer.h"

namespace skiff::engine {

// Enters both media component types in the registry, each with the field list its own Fields()
// function returns.
void RegisterMediaComponents(ComponentRegistry& registry) {
    registry.Register<AudioSource>(AudioSource::Fields());
    registry.Register<VideoPlayer>(VideoPlayer::Fields());
}

} // namespace skiff::engine
