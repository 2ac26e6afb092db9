// SkiffScreen: the scripts' view of the drawn frame, for content tests: save it as PNG under the data
// folder, read one of its pixels, and see whether frames are drawn at all.
#include "engine/assets/Texture.h"
#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/io/Paths.h"
#include "engine/io/SafePath.h"
#include "engine/loop/App.h"
#include "engine/render/RenderService.h"
#include "host/scripting/bindings/BindingGroups.h"

#include <filesystem>
#include <optional>
#include <string>

namespace skiff::host::bindings {

namespace {

struct ScreenClass {};

engine::RenderService& Renderer() { return engine::RenderService::Of(CurrentApp()); }

// Scripts come with downloaded content, so a capture goes below the data folder only: a plain relative
// name, no ".." and no absolute path.
bool Capture(const std::string& fileName) {
    SKIFF_LOG_RETURN_IF(!engine::IsSafeRelativePath(fileName), engine::Log::Warning,
                        "SkiffScreen.Capture: '" + fileName + "' is not a plain relative file name", false);
    std::filesystem::path target = std::filesystem::path(engine::Paths::PersistentDataPath()) / fileName;
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    auto saved = Renderer().SaveScreenshot(target);
    SKIFF_LOG_RETURN_IF(!saved, engine::Log::Warning, "SkiffScreen.Capture: " + saved.ErrorText(), false);
    return true;
}

std::optional<engine::Color> ReadPixel(int x, int y) {
    auto frame = Renderer().CaptureFrame();
    if (!frame || x < 0 || y < 0 || x >= frame->Width() || y >= frame->Height()) return std::nullopt;
    return frame->GetPixel(x, y);
}

} // namespace

void BindRendering(engine::lua::Binder& binder) {
    binder.Class<ScreenClass>("SkiffScreen")
        .Static("Capture", &Capture)
        .Static("ReadPixel", &ReadPixel)
        .StaticReadOnly("isDrawing", [] { return Renderer().Drawing(); })
        .StaticReadOnly("drawCalls", [] { return Renderer().DrawCalls(); });
}

} // namespace skiff::host::bindings
