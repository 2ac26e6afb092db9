// Script names of the script host and the utilities: LuaGameMgr, LuaListener and Util (the scripts' own
// no-argument form of the call family among them).
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/resources/AssetGameMgr.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/scripting/LuaListener.h"
#include "host/scripting/bindings/BindingGroups.h"
#include "host/services/Util.h"

#include <optional>
#include <string>
#include <vector>

namespace skiff::host::bindings {

namespace {

using engine::Component;
using engine::ScreenObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using engine::lua::ScriptFunction;
using engine::lua::ScriptValue;

// Gives scripts access to the Lua manager, to the click and lifecycle listener, and to the Util
// functions for numbers, text, files, logs and objects. BindScriptHost runs the parts in turn; the
// Util entries are spread over three helpers that all extend one class builder, passed by
// reference. The lambdas adapt what a script can send: omitted arguments get defaults, 64-bit
// results become doubles, and several object arguments are checked for null before use.
void BindLuaGameMgr(engine::lua::Binder& binder) {
    binder.Class<LuaGameMgr>("LuaGameMgr")
        .Base<Component>()
        .Method("Initialize", [](LuaGameMgr& self) { self.Initialize(); })
        // From a script the restart runs as a step sequence of the manager itself; the calling script's
        // state is disposed at once and closes when the call returns.
        .Method("Restart", [](LuaGameMgr& self) { self.StartRoutine(self.Restart(), "Restart"); })
        .Method("GetFunction", [](const LuaGameMgr& self, const std::string& name) { return self.GetFunction(name); });
}

// Get has four forms under one name: a screen object or a component, each with or without a data
// value. The script value arrives by value, so it is moved on rather than copied a second time.
// The callback, sound and data properties are bound directly to the listener's members.
void BindLuaListener(engine::lua::Binder& binder) {
    binder.Class<LuaListener>("LuaListener")
        .Base<Component>()
        .Static("Get", [](ScreenObject* object) { return LuaListener::Get(object); })
        .Static("Get", [](Component* component) { return LuaListener::Get(component); })
        .Static("Get", [](ScreenObject* object, ScriptValue data) { return LuaListener::Get(object, std::move(data)); })
        .Static("Get",
                [](Component* component, ScriptValue data) { return LuaListener::Get(component, std::move(data)); })
        .Method("OnPointerClick",
                [](LuaListener& self, std::optional<ScriptValue> eventData) {
                    // Scripts may trigger a click without event data. The handler then receives an
                    // empty ScriptValue, so it is called with one argument in either case.
                    self.OnPointerClick(eventData.value_or(ScriptValue{}));
                })
        .Property("onStart", &LuaListener::onStart)
        .Property("onDestroy", &LuaListener::onDestroy)
        .Property("onClick", &LuaListener::onClick)
        .Property("clickSound", &LuaListener::clickSound)
        .Property("openClickSound", &LuaListener::openClickSound)
        .Property("data", &LuaListener::data);
}

// Int, Long and Float each accept a number or a text. Long and GetTime convert their results to
// double, which holds whole numbers exactly up to 2^53: 9007199254740993 would reach the script as
// 9007199254740992.
void BindUtilNumbersAndText(engine::lua::ClassBuilder<Util>& util) {
    // A number first: numeric text would also pass for a number's text form.
    util.Static("Int", [](double value) { return Util::Int(value); })
        .Static("Int", [](const std::string& text) { return Util::Int(text); })
        .Static("Long", [](double value) { return static_cast<double>(Util::Long(value)); })
        .Static("Long", [](const std::string& text) { return static_cast<double>(Util::Long(text)); })
        .Static("Float", [](double value) { return Util::Float(value); })
        .Static("Float", [](const std::string& text) { return Util::Float(text); })
        .Static("RandomInt", &Util::RandomInt)
        .Static("Random", &Util::Random)
        .Static("StrInsert", [](int index, const std::string& text,
                                const std::string& insertion) { return Util::StrInsert(index, text, insertion); })
        .Static("GetTime", [] { return static_cast<double>(Util::GetTime()); })
        .Static("GetTimestamp", &Util::GetTimestamp)
        .Static("MD5", [](const std::string& text) { return Util::MD5(text); })
        .Static("MD5File", &Util::MD5File)
        .Static("HEX", &Util::HEX)
        .Static("SHA1",
                [](const std::string& a, const std::string& b) {
                    // The digest is kept in a local so that begin and end on the next line belong
                    // to the same object.
                    auto digest = Util::SHA1(a, b);
                    // Copies the digest byte by byte into a vector, so the script receives raw
                    // byte values and not a hex string.
                    return std::vector<uint8_t>(digest.begin(), digest.end());
                })
        .Static("RandomString",
                [](int length, std::optional<bool> useNum, std::optional<bool> useLow, std::optional<bool> useUpp,
                   std::optional<bool> useSpe) {
                    // A flag that is left out counts as true, while an explicit false is kept.
                    // RandomString(8) therefore passes true four times, and RandomString(8, false)
                    // passes false for useNum and true for the other three.
                    return Util::RandomString(length, useNum.value_or(true), useLow.value_or(true),
                                              useUpp.value_or(true), useSpe.value_or(true));
                })
        .Static("NewGuid", &Util::NewGuid);
}

// Covers files, logging and network state. CallLuaFunction accepts just a name here and returns
// nothing, so a script using it can neither pass arguments nor read a result.
void BindUtilFilesAndLogs(engine::lua::ClassBuilder<Util>& util) {
    // The size is converted to double for the script. NetAvailable and IsWifi at the end of the
    // chain are read-only properties, so scripts read them as values instead of calling them, and
    // the host function supplies the value.
    util.Static("GetFileSize", [](const std::string& path) { return static_cast<double>(Util::GetFileSize(path)); })
        .Static("GetFileText", &Util::GetFileText)
        .Static("CreateFolder", &Util::CreateFolder)
        .Static("ClearMemory", &Util::ClearMemory)
        .Static("CallLuaFunction", [](const std::string& name) { Util::CallLuaFunction(name); })
        .Static("Log", [](const std::string& text) { Util::Log(text); })
        .Static("LogWarning", [](const std::string& text) { Util::LogWarning(text); })
        .Static("LogError", [](const std::string& text) { Util::LogError(text); })
        .Static("LogUI", [](const std::string& text) { Util::LogUI(text); })
        .Static("LogFile", [](const std::string& text) { Util::LogFile(text); })
        .Static("CopyText", [](const std::string& text) { Util::CopyText(text); })
        .Static("PlayMovie", [](const std::string& path) { Util::PlayMovie(path); })
        .StaticReadOnly("NetAvailable", &Util::NetAvailable)
        .StaticReadOnly("IsWifi", &Util::IsWifi);
}

// Binds the functions that work on the object tree, on textures and on screen coordinates. Child
// and Peer have a form for a screen object and one for a component; AddChild tells a ScreenObject
// prefab from a TemplateAsset by the type of its second argument.
void BindUtilObjects(engine::lua::ClassBuilder<Util>& util) {
    // A transform or another component stands for its screen object.
    util.Static("Find", [](Transform* transform, const std::string& path) { return Util::Find(transform, path); })
        .Static("Child", [](ScreenObject* object, const std::string& path) { return Util::Child(object, path); })
        .Static("Child",
                [](Component* component, const std::string& path) {
                    // A null component must not be dereferenced, so it is turned into a null
                    // screen object and Util::Child is still called with it.
                    return Util::Child(component != nullptr ? &component->GetScreenObject() : nullptr, path);
                })
        .Static("Peer", [](ScreenObject* object, const std::string& path) { return Util::Peer(object, path); })
        .Static("Peer",
                [](Component* component, const std::string& path) {
                    // Same conversion as for Child: a null component becomes a null screen object
                    // before the call.
                    return Util::Peer(component != nullptr ? &component->GetScreenObject() : nullptr, path);
                })
        .Static("AddChild",
                [](Transform* parent, const ScreenObject* prefab) { return Util::AddChild(parent, prefab); })
        // A template from a bundle: built under the parent with the template's own placement.
        .Static("AddChild",
                [](Transform* parent, const TemplateAsset* prefab) -> ScreenObject* {
                    // The parent is required here, unlike in ScreenObject.Instantiate, because
                    // both the world and the object to build under are taken from it.
                    if (parent == nullptr || prefab == nullptr) return nullptr;
                    AssetGameMgr* assets = AppFacade::Instance().GetManager<AssetGameMgr>();
                    // Uses the parent's own world and not CurrentWorld(), so the new child is
                    // built in the world its parent belongs to.
                    if (assets != nullptr)
                        return assets->Instantiate(parent->GetWorld(), *prefab, &parent->GetScreenObject());
                    // Reached only without an asset manager; an asset that holds no template gives
                    // null instead of being dereferenced below.
                    if (prefab->GetTemplate() == nullptr) return nullptr;
                    return engine::Instantiate(parent->GetWorld(), *prefab->GetTemplate(), &parent->GetScreenObject());
                })
        .Static("ClearChild", &Util::ClearChild)
        .Static("createTexture",
                [](engine::Texture* texture) -> std::shared_ptr<engine::Sprite> {
                    // A null or dead texture gives a null sprite and Util::createTexture is not
                    // called. The null test has to stay in front of IsAlive.
                    if (texture == nullptr || !texture->IsAlive()) return nullptr;
                    // Share turns the script's raw pointer into shared ownership, which is the
                    // form handed to createTexture, and the cast restores the Texture type.
                    return Util::createTexture(std::static_pointer_cast<engine::Texture>(texture->Share()));
                })
        .Static("ScreenPointToLocalPoint", &Util::ScreenPointToLocalPoint)
        .Static("ScreenPointToLocal", &Util::ScreenPointToLocal)
        .Static("ScreenPointToWorld", &Util::ScreenPointToWorld)
        .Static("WorldToScreenPoint", &Util::WorldToScreenPoint)
        .Static("RotateTo", [](Transform* transform, Vector3 angles, float seconds, std::optional<bool> loop) {
            // Leaving out the last argument means a single rotation request with loop set to
            // false.
            Util::RotateTo(transform, angles, seconds, loop.value_or(false));
        });
}

} // namespace

void BindScriptHost(engine::lua::Binder& binder) {
    BindLuaGameMgr(binder);
    BindLuaListener(binder);
    // The builder is kept in a local and passed by reference, so the three helpers add to the same
    // class entry.
    auto util = binder.Class<Util>("Util");
    util.Constructor<>();
    // No name is registered by more than one of the three helpers, so each set of overloads, and
    // the order inside it, stays within a single function.
    BindUtilNumbersAndText(util);
    BindUtilFilesAndLogs(util);
    BindUtilObjects(util);
}

} // namespace skiff::host::bindings
