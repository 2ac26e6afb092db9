#pragma once
// Small services shared by the host and the scripts: conditional logging and the capped log file,
// hashing, random values, time stamps, number conversion, file helpers, reachability, child and component
// helpers, the rotation tween, and the calls into the scripts by dotted function name.

#include "engine/base/Math.h"
#include "engine/lua/LuaState.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/Transform.h"
#include "engine/object/World.h"
#include "host/core/HostLog.h"
#include "host/services/UtilLinks.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {
class RectTransform;
class Sprite;
class Texture;
} // namespace skiff::engine

namespace skiff::host {

class Util {
public:
    // ---- Logging ----
    // An information line, only while GameConst::LogState is on.
    static void Log(std::string_view text);
    // The same line given in pieces, joined only while GameConst::LogState is on, so that a line nobody
    // writes (every bundle open of a released game) costs no text.
    template <typename... Pieces>
    requires(sizeof...(Pieces) > 1) static void Log(const Pieces&... pieces) { LogInfo(pieces...); }
    static bool LogEnabled();
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    // A line on the on-screen debug overlay (through the overlay link; nothing without one).
    static void LogUI(std::string_view text);
    // The links to the parts of the host above the utilities, filled in by the start-up chain.
    static UtilLinks& Links();
    // Appends the line to "<persistent data>/log.txt"; a file of 2 MiB or more is replaced by the line.
    static void LogFile(std::string_view line);
    static constexpr uintmax_t LOG_FILE_LIMIT = 2'097'152;

    // ---- Hashing and text ----
    static std::string MD5(std::string_view text);
    // Throws std::runtime_error "md5file() fail, error:<cause>" on any failure.
    static std::string MD5File(const std::string& path);
    static std::string HEX(const std::vector<uint8_t>& bytes);
    static std::array<uint8_t, 20> SHA1(std::string_view a, std::string_view b);
    // Inserts before the character at `index`, counted in UTF-16 units as scripts count them. Throws
    // std::out_of_range for an index outside 0..length.
    static std::string StrInsert(int index, std::string_view text, std::string_view insertion);
    // None for a length of 0 or less; throws std::invalid_argument when no character class is chosen.
    static std::optional<std::string> RandomString(int length, bool useNum = true, bool useLow = true,
                                                   bool useUpp = true, bool useSpe = true);
    static std::string NewGuid();

    // ---- Numbers and time ----
    // Numbers round to the nearest integer, halves to even; numeric text is parsed (a text that is not
    // a number throws std::invalid_argument).
    static int32_t Int(double value);
    static int32_t Int(std::string_view text);
    static int64_t Long(double value);
    static int64_t Long(std::string_view text);
    // Converted, then rounded to 2 decimal places, halves to even.
    static float Float(double value);
    static float Float(std::string_view text);
    // Uniform in min <= value < max (min when the range is empty).
    static int32_t RandomInt(int32_t min, int32_t max);
    // Uniform in min <= value <= max.
    static float Random(float min, float max);
    static int64_t GetTime();
    static double GetTimestamp();

    // ---- Files and device ----
    // Throws std::filesystem::filesystem_error when the file does not exist.
    static int64_t GetFileSize(const std::string& path);
    // UTF-8 unless a byte-order mark says UTF-16; throws std::runtime_error when unreadable.
    static std::string GetFileText(const std::string& path);
    static void CreateFolder(const std::string& path);
    static bool NetAvailable();
    static bool IsWifi();
    static void CopyText(std::string_view) {}
    // Plays the movie full screen on black until it ends or a touch cancels it (host/services/UtilMovie.cpp).
    // The path names a file of the package's streaming assets, else a video clip of the bundles; one that
    // is neither is logged and nothing is shown.
    static void PlayMovie(const std::string& path);

    // ---- Screen objects and components ----
    static engine::Transform* Find(engine::Transform* transform, std::string_view path);
    static engine::ScreenObject* Child(engine::ScreenObject* object, std::string_view path);
    static engine::ScreenObject* Peer(engine::ScreenObject* object, std::string_view path);
    // A clone of the template under the parent, keeping the template's local position, rotation and scale.
    static engine::ScreenObject* AddChild(engine::Transform* parent, const engine::ScreenObject* prefab);
    // Destroys every child, last to first, at the end of the frame.
    static void ClearChild(engine::Transform* transform);

    template <typename T>
    static T* Get(engine::ScreenObject* object, std::string_view path) {
        engine::ScreenObject* child = Child(object, path);
        return child != nullptr ? child->GetComponent<T>() : nullptr;
    }
    // Destroys every component of type T on the object, adds a new one and returns it.
    template <typename T>
    static T* Add(engine::ScreenObject* object) {
        if (object == nullptr) return nullptr;
        for (T* existing : object->GetComponents<T>()) object->GetWorld().Destroy(*existing);
        return &object->AddComponent<T>();
    }
    template <typename T>
    static T* AddChild(engine::Transform* parent, const engine::ScreenObject* prefab) {
        engine::ScreenObject* clone = AddChild(parent, prefab);
        return clone != nullptr ? clone->GetComponent<T>() : nullptr;
    }

    // A sprite over the whole texture, pivot at the centre; nullptr for no texture.
    static std::shared_ptr<engine::Sprite> createTexture(std::shared_ptr<engine::Texture> texture);
    // The screen point in the rectangle's local space, seen through the main camera.
    static engine::Vector2 ScreenPointToLocalPoint(engine::RectTransform* rect, engine::Vector2 screenPoint);
    static engine::Vector2 ScreenPointToLocal(engine::RectTransform* rect, engine::Vector2 screenPoint) {
        return ScreenPointToLocalPoint(rect, screenPoint);
    }
    // The world point (x, y) on the rectangle's plane under the screen point.
    static engine::Vector2 ScreenPointToWorld(engine::RectTransform* rect, engine::Vector2 screenPoint);
    // The main camera's screen position of a world point.
    static engine::Vector2 WorldToScreenPoint(engine::Vector3 worldPoint);
    // A full collection of script garbage, then the unloading of every asset nothing uses any more.
    static void ClearMemory();

    // Tweens the transform's local Euler angles to `angles` over `seconds`, linearly; `loop` restarts
    // it without end.
    static void RotateTo(engine::Transform* transform, engine::Vector3 angles, float seconds, bool loop = false);

    // ---- Calls into the scripts (host/services/UtilScriptState.cpp) ----
    // `name` is a dotted global path: "main" is a global, "network.onmessage" the field onmessage of the
    // table network, "a.b.c" the field c of the table a.b. Each call looks the name up again.

    // The state of the registered Lua manager; nullptr when there is no manager or no state.
    static engine::lua::LuaState* ScriptState();

    // Calls the function with the arguments in order (a LuaByteBuffer reaches the script as one string of
    // its bytes). Nothing happens without a Lua manager, a state or such a function (the state logs the
    // missing function). A script error is not caught: it throws engine::lua::ScriptError with the Lua
    // error text.
    template <typename... Args>
    static void CallLuaFunction(std::string_view name, Args&&... args) {
        static_assert(sizeof...(Args) <= 3, "CallLuaFunction passes at most three arguments");
        engine::lua::LuaState* state = ScriptState();
        if (state == nullptr) return;
        state->CallFunction(name, std::forward<Args>(args)...).ThrowIfFailed();
    }

    // As CallLuaFunction, for a path prepared once and called often.
    template <typename... Args>
    static void CallLuaFunction(const engine::lua::ScriptPath& path, Args&&... args) {
        static_assert(sizeof...(Args) <= 3, "CallLuaFunction passes at most three arguments");
        engine::lua::LuaState* state = ScriptState();
        if (state == nullptr) return;
        state->CallFunction(path, std::forward<Args>(args)...).ThrowIfFailed();
    }

    // As CallLuaFunction, returning the function's first result converted to R: none when there is no
    // function or it returned nil. A script error or a result of another type throws
    // engine::lua::ScriptError.
    template <typename R, typename... Args>
    static std::optional<R> InvokeLuaFunction(std::string_view name, Args&&... args) {
        static_assert(sizeof...(Args) >= 1 && sizeof...(Args) <= 2, "InvokeLuaFunction passes one or two arguments");
        engine::lua::LuaState* state = ScriptState();
        if (state == nullptr) return std::nullopt;
        auto result = state->InvokeFunction<R>(name, std::forward<Args>(args)...);
        if (!result.Ok()) throw engine::lua::ScriptError(result.ErrorText());
        return std::move(result).Value();
    }
};

} // namespace skiff::host
