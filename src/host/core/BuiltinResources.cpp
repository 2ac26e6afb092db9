// The table of built-in resources and their parsed templates.
#include "host/core/BuiltinResources.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"

#include <map>
#include <mutex>

namespace skiff::host {

namespace {

// Keeps resource texts by name and turns one into a template when it is first asked for, with one
// table and one mutex serving the whole process. Registering replaces the text and drops the
// template cached under that name, so the next load parses the new text.
struct Table {
    std::mutex mutex;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::shared_ptr<const engine::Template>> templates;
};

Table& TheTable() {
    static Table table;
    return table;
}

} // namespace

void BuiltinResources::Register(std::string name, std::string text) {
    auto& table = TheTable();
    std::lock_guard lock(table.mutex);
    // Has to come before the next line, which moves `name` away. Templates already handed out live
    // on through their shared pointers.
    table.templates.erase(name);
    table.texts.insert_or_assign(std::move(name), std::move(text));
}

const std::string* BuiltinResources::FindText(const std::string& name) {
    auto& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto found = table.texts.find(name);
    return found != table.texts.end() ? &found->second : nullptr;
}

std::shared_ptr<const engine::Template> BuiltinResources::LoadTemplate(const std::string& name) {
    auto& table = TheTable();
    std::lock_guard lock(table.mutex);
    if (auto cached = table.templates.find(name); cached != table.templates.end()) return cached->second;
    auto text = table.texts.find(name);
    SKIFF_LOG_RETURN_IF(text == table.texts.end(), engine::Log::Error,
                        "built-in resource '" + name + "' does not exist", nullptr);
    auto parsed = engine::Template::Parse(name, text->second);
    SKIFF_LOG_RETURN_IF(!parsed.Ok(), engine::Log::Error, parsed.ErrorText(), nullptr);
    // Reached only after a successful parse, so a malformed text is parsed again at each load.
    table.templates.emplace(name, parsed.Value());
    return parsed.Value();
}

} // namespace skiff::host
