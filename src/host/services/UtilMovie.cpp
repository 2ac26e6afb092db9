// Util.PlayMovie: the movie's clip from the package or the bundles, shown on a movie screen.
#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/io/StreamingAssets.h"
#include "engine/loop/App.h"
#include "host/core/MgrUtil.h"
#include "host/resources/AssetGameMgr.h"
#include "host/services/MovieScreen.h"
#include "host/services/Util.h"

namespace skiff::host {

void Util::PlayMovie(const std::string& path) {
    engine::App* app = engine::App::Current();
    if (app == nullptr) return;
    std::shared_ptr<engine::VideoClip> clip;
    engine::StreamingAssets package;
    // The package goes first, and a file found there settles the source: if it cannot be read or
    // decoded, the bundles are not tried.
    if (package.Exists(path)) {
        auto bytes = package.Read(path);
        // A read error is wrapped in the same result type as a decoding error, so the branch below
        // reports both.
        auto loaded = bytes ? engine::VideoClip::Load(std::move(*bytes), path)
                            : engine::Result<std::shared_ptr<engine::VideoClip>>(engine::MakeError(bytes.ErrorText()));
        if (loaded) {
            clip = *loaded;
        } else {
            engine::Log::Error("Util.PlayMovie: " + loaded.ErrorText());
        }
    } else if (AssetGameMgr* assets = MgrUtil::GetAssetGameMgr()) {
        clip = assets->LoadVideoClip(path);
    }
    // Every failure ends here with an empty clip, so a broken package file logs its cause first
    // and then this line.
    SKIFF_LOG_RETURN_IF(clip == nullptr, engine::Log::Error,
                        "Util.PlayMovie: no movie '" + path + "' in the package or the bundles");
    MovieScreen::Show(app->GetWorld(), std::move(clip));
}

} // namespace skiff::host
