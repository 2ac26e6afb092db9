// The bridge's host-side answers: clipboard, file bytes, device id.
#include "host/sdk/Defaultkoltasdk.h"

#include "engine/loop/App.h"
#include "host/core/MgrUtil.h"
#include "host/net/NetGameMgr.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace skiff::host {

namespace {

// Answers bridge methods on the host through a table from method name to handler, which Initialize
// fills and both call paths search. Until Initialize has run, every name counts as unknown and
// does nothing. Handlers throw on a wrong first argument, and nothing here catches it, so the
// exception reaches the caller.
const std::string* FirstText(const NativeArguments& args) {
    return args.empty() ? nullptr : std::get_if<std::string>(&args.front());
}

NativeValue CopyText(const NativeArguments& args) {
    const std::string* text = FirstText(args);
    if (text == nullptr) throw std::invalid_argument("copyText: the first argument must be a text");
    // Without a running application the text is dropped silently.
    if (engine::App* app = engine::App::Current()) app->GetDevice().SetClipboardText(*text);
    return {};
}

NativeValue LoadAsset(const NativeArguments& args) {
    const std::string* path = FirstText(args);
    if (path == nullptr) throw std::invalid_argument("loadAsset: the first argument must be a path");
    std::error_code error;
    // The error_code overload reports a file system failure as false instead of throwing, so a bad
    // path gives none like a missing file.
    if (!std::filesystem::is_regular_file(*path, error)) return {};
    std::ifstream file(*path, std::ios::binary);
    if (!file) return {};
    return engine::Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The index is the position in NativeValue: 0 nothing, 1 text, 2 bytes.
const char* KindName(size_t index) { return index == 1 ? "a text" : index == 2 ? "bytes" : "nothing"; }

} // namespace

void Defaultkoltasdk::Initialize() {
    mDict["copyText"] = &CopyText;                                     // sic: a fixed name
    mDict["loadAsset"] = &LoadAsset;                                   // sic: a fixed name
    mDict["getdeviceId"] = [](const NativeArguments&) -> NativeValue { // sic: a fixed name
        NetGameMgr* network = MgrUtil::GetNetGameMgr();
        // Without a network manager the result is an empty text, which callers receive as a value,
        // not as none.
        return network != nullptr ? network->GetMacAddress() : std::string();
    };
}

void Defaultkoltasdk::Call(std::string_view method, const NativeArguments& args) {
    auto found = mDict.find(method);
    if (found != mDict.end()) found->second(args);
}

NativeValue Defaultkoltasdk::CallForValue(std::string_view method, const NativeArguments& args, size_t wanted) {
    auto found = mDict.find(method);
    if (found == mDict.end()) return {};
    NativeValue value = found->second(args);
    // Index 0 passes for either wanted type. Asking "loadAsset" for a text therefore gives none
    // when the file is missing, but throws when it exists, as 2 is not 1.
    if (value.index() != 0 && value.index() != wanted)
        throw std::runtime_error("Defaultkoltasdk: '" + std::string(method) + "' gave " + KindName(value.index()) +
                                 ", not " + KindName(wanted));
    return value;
}

} // namespace skiff::host
