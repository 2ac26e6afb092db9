// A real window under a virtual X server (Xvfb, started here): it opens with a GL ES 3 context, shows a
// drawn frame, follows resizes (never to 0 x 0) and ends on a close request.
#include "RenderFixture.h"

#include "engine/device/Window.h"
#include "engine/input/WindowInput.h"
#include "engine/render/WindowGlSurface.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "support/VirtualDisplay.h"

#include <chrono>
#include <cstdlib>
#include <thread>

// The X11 and GL driver libraries SDL loads keep a few allocations until exit that they never free
// (D-Bus's connection table, the GLX driver's screen records); they are not ours to fix.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libX11.so\nleak:libLLVM\n";
}

namespace skiff::engine {
namespace {

// One server for the whole program: SDL's video, once started, stays connected to the first display.
const test::VirtualDisplay& Display() {
    static const test::VirtualDisplay display;
    return display;
}

TEST(WindowUnderXvfb, OpensDrawsFollowsResizesAndCloses) {
    ASSERT_TRUE(Display().Use()) << "Xvfb did not start (Debian's xvfb)";
    // Held to the end of the process, so the driver libraries stay loaded and their leftovers are
    // attributed to them (see the suppressions above).
    static const bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ASSERT_TRUE(videoHeld) << SDL_GetError();

    testing::Harness harness;
    App& app = harness.GetApp();
    app.GetDevice().SetScreenSize(64, 48);
    auto opened = Window::Open({"skiff test", 64, 48, true});
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
    Window& window = *opened.Value();
    std::vector<std::pair<int, int>> resizes;
    window.onResize = [&](int width, int height) {
        resizes.emplace_back(width, height);
        app.GetDevice().SetScreenSize(width, height);
    };
    int forwarded = 0;
    window.onEvent = [&](const SDL_Event&) { ++forwarded; };

    auto surface = std::make_unique<WindowGlSurface>(window);
    WindowGlSurface& windowSurface = *surface;
    RenderService& renderer = RenderService::Of(app);
    ASSERT_TRUE(renderer.Start(std::move(surface)));
    ScreenObject& canvas = harness.GetWorld().CreateObject("Canvas", nullptr, TransformKind::Rect);
    canvas.AddComponent<Canvas>();
    // A red image over the left half of the screen, however wide the screen is.
    ScreenObject& left = harness.GetWorld().CreateObject("left", &canvas, TransformKind::Rect);
    RectTransform& rect = *left.GetRectTransform();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({0.5f, 1});
    rect.SetSizeDelta({0, 0});
    left.AddComponent<Image>().SetColor(Color{1, 0, 0, 1});

    window.PumpEvents();
    harness.RunFrames(1);
    auto pixels = windowSurface.ReadWindowPixels();
    ASSERT_EQ(pixels.size(), size_t{64 * 48});
    EXPECT_EQ(pixels[10 * 64 + 8].r, 255);
    EXPECT_EQ(pixels[10 * 64 + 8].g, 0);
    EXPECT_EQ(pixels[10 * 64 + 56].r, 0);

    // A resize reaches the screen size; the frame after it is drawn at the new size.
    window.SetSize(96, 48);
    bool resized = false;
    for (int attempt = 0; attempt < 1200 && !resized; ++attempt) {
        window.PumpEvents();
        resized = app.GetDevice().ScreenWidth() == 96;
        if (!resized) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(resized) << "no resize event within 60 s";
    harness.RunFrames(1);
    pixels = windowSurface.ReadWindowPixels();
    ASSERT_EQ(pixels.size(), size_t{96 * 48});
    EXPECT_EQ(pixels[10 * 96 + 40].r, 255);
    EXPECT_EQ(pixels[10 * 96 + 56].r, 0);

    // A 0 x 0 size (a minimised window) is refused and never reaches the screen.
    size_t resizesBefore = resizes.size();
    window.SetSize(0, 0);
    SDL_Event zero{};
    zero.type = SDL_WINDOWEVENT;
    zero.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    zero.window.data1 = 0;
    zero.window.data2 = 0;
    window.HandleEvent(zero);
    harness.RunFrames(1);
    EXPECT_EQ(resizes.size(), resizesBefore);
    EXPECT_EQ(app.GetDevice().ScreenWidth(), 96);

    // Closing: every event is forwarded, and the pump reports the close.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    int forwardedBefore = forwarded;
    EXPECT_FALSE(window.PumpEvents());
    EXPECT_TRUE(window.CloseRequested());
    EXPECT_GT(forwarded, forwardedBefore);
    renderer.Stop();
}

// A press and release of the real window's mouse travel SDL, the translation, the input queue and the
// event system to the control under them, and the next frame in the window shows the result.
TEST(WindowUnderXvfb, AClickInTheWindowFlipsTheToggleUnderItAndTheWindowShowsIt) {
    ASSERT_TRUE(Display().Use()) << "Xvfb did not start (Debian's xvfb)";
    static const bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ASSERT_TRUE(videoHeld) << SDL_GetError();

    testing::Harness harness;
    App& app = harness.GetApp();
    app.GetDevice().SetScreenSize(64, 48);
    auto opened = Window::Open({"skiff test", 64, 48, false});
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
    Window& window = *opened.Value();
    ForwardWindowInput(window, app);
    auto surface = std::make_unique<WindowGlSurface>(window);
    WindowGlSurface& windowSurface = *surface;
    RenderService& renderer = RenderService::Of(app);
    ASSERT_TRUE(renderer.Start(std::move(surface)));

    // A blue toggle over the whole screen whose green check mark covers it while it is on.
    ScreenObject& canvas = harness.GetWorld().CreateObject("Canvas", nullptr, TransformKind::Rect);
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<GraphicRaycaster>();
    auto fill = [](ScreenObject& object) {
        RectTransform& rect = *object.GetRectTransform();
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({1, 1});
        rect.SetSizeDelta({0, 0});
    };
    ScreenObject& button = harness.GetWorld().CreateObject("toggle", &canvas, TransformKind::Rect);
    fill(button);
    button.AddComponent<Image>().SetColor(Color{0, 0, 1, 1});
    Toggle& toggle = button.AddComponent<Toggle>();
    ScreenObject& check = harness.GetWorld().CreateObject("check", &button, TransformKind::Rect);
    fill(check);
    Image& mark = check.AddComponent<Image>();
    mark.SetColor(Color{0, 1, 0, 1});
    toggle.graphic = Ref<Graphic>(&mark);
    toggle.SetIsOn(true);

    window.PumpEvents();
    harness.RunFrames(1);
    auto center = [&] { return windowSurface.ReadWindowPixels().at(24 * 64 + 32); };
    EXPECT_EQ(center().g, 255);
    EXPECT_EQ(center().b, 0);

    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(window.Handle());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = 32;
        event.button.y = 24;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        window.PumpEvents();
        harness.RunFrames(1);
    }
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_EQ(center().g, 0);
    EXPECT_EQ(center().b, 255);
    renderer.Stop();
}

} // namespace
} // namespace skiff::engine
