// The debug overlay's lines and its echo of engine errors.
#include "host/ui/UIDebug.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/World.h"
#include "engine/render/RenderService.h"

#include <algorithm>
#include <thread>

namespace skiff::host {

namespace {

struct OverlayState {
    bool mRayDebug = false;
    std::vector<std::string> mLines;
    engine::Ref<UIDebug> mInstance;
    std::thread::id mainThread;
};

OverlayState& State() {
    static OverlayState state;
    return state;
}

} // namespace

UIDebug::~UIDebug() {
    if (mLogToken != 0) engine::Log::Unsubscribe(mLogToken);
    if (mDrawerToken != 0) {
        if (engine::App* app = engine::App::Current()) engine::RenderService::Of(*app).Gui().RemoveDrawer(mDrawerToken);
    }
}

void UIDebug::CreateInstance() {
    auto& state = State();
    if (state.mRayDebug || state.mInstance) return;
    engine::App* app = engine::App::Current();
    if (app == nullptr) return;
    engine::ScreenObject& object = app->GetWorld().CreateObject("UIDebug");
    state.mInstance = &object.AddComponent<UIDebug>();
    app->GetWorld().KeepAcrossSceneChange(object);
}

void UIDebug::Start() {
    // Engine errors reach the overlay from now on. The log may be written from other threads; the overlay
    // is main-thread state, so lines from elsewhere are not taken.
    State().mainThread = std::this_thread::get_id();
    mLogToken = engine::Log::Subscribe([](engine::LogLevel level, std::string_view message) {
        if (std::this_thread::get_id() != State().mainThread) return;
        if (level == engine::LogLevel::Error) AddLine("Err:" + std::string(message));
        if (level == engine::LogLevel::Exception) AddLine("Excep:" + std::string(message));
    });
    // Every drawn frame shows the lines as labels over everything.
    mDrawerToken = engine::RenderService::Of(GetApp()).Gui().AddDrawer([](engine::ImmediateGui& gui) {
        engine::LabelStyle style;
        style.color = TEXT_COLOR;
        style.fontSize = FONT_SIZE;
        style.wordWrap = true;
        for (const Label& label : DrawnLabels()) gui.Label(label.rect, label.text, style);
    });
}

void UIDebug::OnDestroy() {
    if (mDrawerToken != 0) {
        engine::RenderService::Of(GetApp()).Gui().RemoveDrawer(mDrawerToken);
        mDrawerToken = 0;
    }
    auto& state = State();
    state.mLines.clear();
    state.mRayDebug = true;
    state.mInstance.Reset();
}

void UIDebug::Log(std::string_view text) {
    if (text.empty()) return;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        AddLine(std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

void UIDebug::Log(const std::vector<std::string>& values) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += ", ";
        line += values[i];
    }
    AddLine(std::move(line));
}

void UIDebug::AddLine(std::string line) {
    auto& state = State();
    if (state.mRayDebug) return;
    if (std::find(state.mLines.begin(), state.mLines.end(), line) != state.mLines.end()) return;
    if (state.mLines.size() > 20) state.mLines.erase(state.mLines.begin());
    state.mLines.push_back(std::move(line));
    CreateInstance();
}

void UIDebug::Clear() { State().mLines.clear(); }

std::vector<engine::Vector3> UIDebug::BoundsLines(const engine::Bounds& bounds) {
    float z = bounds.center.z;
    engine::Vector3 min = bounds.Min(), max = bounds.Max();
    return {{min.x, min.y, z}, {max.x, min.y, z}, {min.x, min.y, z}, {min.x, max.y, z},
            {max.x, min.y, z}, {max.x, max.y, z}, {min.x, max.y, z}, {max.x, max.y, z}};
}

void UIDebug::DrawBounds(const engine::Bounds& bounds) {
    engine::App* app = engine::App::Current();
    if (app == nullptr) return;
    auto points = BoundsLines(bounds);
    auto& gui = engine::RenderService::Of(*app).Gui();
    for (size_t i = 0; i + 1 < points.size(); i += 2) gui.DrawLine(points[i], points[i + 1], engine::Color{1, 0, 0, 1});
}

const std::vector<std::string>& UIDebug::Lines() { return State().mLines; }
UIDebug* UIDebug::Instance() { return State().mInstance.Get(); }
bool UIDebug::Disabled() { return State().mRayDebug; }

std::vector<UIDebug::Label> UIDebug::DrawnLabels() {
    std::vector<Label> labels;
    const auto& lines = State().mLines;
    for (size_t i = 0; i < lines.size(); ++i)
        labels.push_back({engine::Rect{5, 5 + 20.0f * static_cast<float>(i), 700, 500}, lines[i]});
    return labels;
}

} // namespace skiff::host
