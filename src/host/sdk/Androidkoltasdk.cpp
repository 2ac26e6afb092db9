// The bridge's calls into the application's activity, failures logged and swallowed.
#include "host/sdk/Androidkoltasdk.h"

#include "engine/input/NativeActivityHost.h"
#include "engine/io/Log.h"
#include "engine/io/Paths.h"
#include "engine/loop/App.h"

#include <stdexcept>

namespace skiff::host {

namespace {

// Forwards named method calls to the application's activity and turns a reply into text or bytes.
// Initialize has to run first, since it fetches the activity pointer both call paths use and the
// prefix that "loadAsset" strips. A missing activity is raised as an exception inside the same try
// block as the call itself, so both kinds of failure end in one log entry.
void LogFailure(std::string_view method, const std::exception& error) {
    engine::Log::Error("Call Native Failed: " + std::string(method) + "\n" + error.what());
}

void RemoveAll(std::string& text, const std::string& part) {
    // An empty part is found at every position and erases nothing, so the loop below would never
    // end.
    if (part.empty()) return;
    // The search resumes at the cut, so text joined across it is not matched again: removing "ab"
    // from "aabb" leaves "ab".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

} // namespace

void Androidkoltasdk::Initialize() {
    STREAM_PATH = engine::Paths::StreamingAssetsPath() + "/";
    engine::App* app = engine::App::Current();
    mAcitivy = app != nullptr ? app->Extension<engine::NativeActivityHost>().Activity() : nullptr;
}

void Androidkoltasdk::Call(std::string_view method, const NativeArguments& args) {
    try {
        if (mAcitivy == nullptr) throw engine::NativeCallError("the application has no native activity");
        mAcitivy->Call(method, args);
    } catch (const std::exception& error) {
        LogFailure(method, error);
    }
}

NativeValue Androidkoltasdk::CallForValue(std::string_view method, const NativeArguments& args, size_t wanted) {
    try {
        if (mAcitivy == nullptr) throw engine::NativeCallError("the application has no native activity");
        engine::NativeResult result;
        if (method == "loadAsset") {
            // A full streaming-assets path becomes a path inside the package's asset folder.
            const std::string* path = args.empty() ? nullptr : std::get_if<std::string>(&args.front());
            if (path == nullptr) throw std::invalid_argument("loadAsset: the first argument must be a text");
            std::string relative = *path;
            RemoveAll(relative, STREAM_PATH);
            result = mAcitivy->Call(method, {relative});
        } else {
            result = mAcitivy->Call(method, args);
        }
        // No reply becomes the empty alternative, which the typed Call turns into nullopt.
        if (!result) return {};
        // The activity replies with a text, so bytes are copied out of it one for one.
        if (wanted == BYTES) return engine::Bytes(result->begin(), result->end());
        return std::move(*result);
    } catch (const std::exception& error) {
        LogFailure(method, error);
        return {};
    }
}

} // namespace skiff::host
