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

// The overlay's state belongs to its app (an app extension), so it ends with the app and the next app of
// the process starts with no lines and the overlay enabled.
struct OverlayState {
    explicit OverlayState(engine::App&) {}
    bool mRayDebug = false;
    std::vector<std::string> mLines;
    engine::Ref<UIDebug> mInstance;
    std::thread::id mainThread;
};

// The current app's overlay state, or nullptr when no app exists (a line logged then goes nowhere).
OverlayState* State() {
    engine::App* app = engine::App::Current();
    return app != nullptr ? &app->Extension<OverlayState>() : nullptr;
}

} // namespace

UIDebug::~UIDebug() {
    mLogSubscription.Reset();
    if (mDrawerToken != 0) {
        if (engine::App* app = engine::App::Current()) engine::RenderService::Of(*app).Gui().RemoveDrawer(mDrawerToken);
    }
}

void UIDebug::CreateInstance() {
    engine::App* app = engine::App::Current();
    if (app == nullptr) return;
    auto& state = app->Extension<OverlayState>();
    if (state.mRayDebug || state.mInstance) return;
    engine::ScreenObject& object = app->GetWorld().CreateObject("UIDebug");
    state.mInstance = &object.AddComponent<UIDebug>();
    app->GetWorld().KeepAcrossSceneChange(object);
}

void UIDebug::Start() {
    // Engine errors reach the overlay from now on. The log may be written from other threads; the overlay
    // is main-thread state, so lines from elsewhere are not taken.
    OverlayState& own = GetApp().Extension<OverlayState>();
    own.mainThread = std::this_thread::get_id();
    mLogSubscription = engine::Log::Subscribe([&own](engine::LogLevel level, std::string_view message) {
        if (std::this_thread::get_id() != own.mainThread) return;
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
    // The component's own app: while the app is being destroyed it is no longer the current one.
    auto& state = GetApp().Extension<OverlayState>();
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
    OverlayState* found = State();
    if (found == nullptr) return;
    auto& state = *found;
    if (state.mRayDebug) return;
    if (std::find(state.mLines.begin(), state.mLines.end(), line) != state.mLines.end()) return;
    if (state.mLines.size() > 20) state.mLines.erase(state.mLines.begin());
    state.mLines.push_back(std::move(line));
    CreateInstance();
}

void UIDebug::Clear() {
    if (OverlayState* state = State()) state->mLines.clear();
}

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

const std::vector<std::string>& UIDebug::Lines() {
    static const std::vector<std::string> none;
    OverlayState* state = State();
    return state != nullptr ? state->mLines : none;
}
UIDebug* UIDebug::Instance() {
    OverlayState* state = State();
    return state != nullptr ? state->mInstance.Get() : nullptr;
}
bool UIDebug::Disabled() {
    OverlayState* state = State();
    return state != nullptr && state->mRayDebug;
}

std::vector<UIDebug::Label> UIDebug::DrawnLabels() {
    std::vector<Label> labels;
    const auto& lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        labels.push_back({engine::Rect{5, 5 + 20.0f * static_cast<float>(i), 700, 500}, lines[i]});
    return labels;
}

} // namespace skiff::host
