// The launch and start-up chain on the real first scene and built-in templates.
#include "BuiltinResources.h"
#include "engine/io/Log.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "host/boot/MainGameMgr.h"
#include "host/boot/ThreadGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/BuiltinResources.h"
#include "host/core/GameConst.h"
#include "host/core/Notice.h"
#include "host/core/PreloadViewData.h"
#include "host/resources/AssetGameMgr.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/services/AudioGameMgr.h"
#include "host/services/DepthGameMgr.h"
#include "host/services/LangGameMgr.h"
#include "host/services/PoolGameMgr.h"
#include "host/startup/HostApplication.h"
#include "host/startup/PreloadMediator.h"
#include "host/startup/PreloadView.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace skiff::host {
namespace {

// The scripting starts from a main script of plain files, so that "Startup" runs through.
void UsePlainMainScript(const skiff::test::ScratchFolder& scratch) {
    scratch.Write("scripts/main.lua", "function main() mainRan = true end\n");
    // The manager is used without a null check, so a caller must have launched the host and run
    // the frame that adds it. The folder has to be set before STARTUP is sent, since that notice
    // starts the scripting.
    AppFacade::Instance().GetManager<LuaGameMgr>()->UseScriptFolders({(scratch / "scripts").string()});
}

// Registers no resources itself, so that a case can put its own template in place before the host
// is built.
LaunchOptions OptionsIn(const skiff::test::ScratchFolder& scratch) {
    LaunchOptions options;
    options.package = (scratch / "package").string();
    options.dataDir = (scratch / "data").string();
    options.fixedStep = true;
    return options;
}

// Builds the host but leaves Launch to each case, so a case can change class-wide state such as
// the log switch first.
class StartupChainTest : public ::testing::Test {
protected:
    // Static because it runs while the members are being initialised; the built-in templates must
    // be registered before HostApplication is constructed.
    static LaunchOptions Options(const skiff::test::ScratchFolder& scratch) {
        app::RegisterBuiltinResources();
        return OptionsIn(scratch);
    }

    skiff::test::ScratchFolder scratch;
    // Declared before application, so it captures from the host's construction on and still exists
    // while the host is destroyed.
    engine::LogCapture log;
    HostApplication application{Options(scratch)};
    // Bound from application, so it must stay declared below it.
    engine::World& world = application.GetApp().GetWorld();
};

TEST_F(StartupChainTest, LaunchRunsSplashAndPreloadAndShowsThePreloadScreen) {
    ASSERT_TRUE(application.Launch());
    application.RunFrames(1);
    AppFacade& facade = AppFacade::Instance();
    ASSERT_NE(facade.MainObject(), nullptr);
    EXPECT_EQ(facade.MainObject()->Name(), "Main");
    EXPECT_TRUE(log.Contains("Facade Startup."));
    EXPECT_TRUE(log.Contains("App Splash..."));
    EXPECT_TRUE(log.Contains("App Preload..."));
    auto* depth = facade.GetManager<DepthGameMgr>();
    ASSERT_NE(depth, nullptr);
    // Adding a manager type that is already present returns the existing component, and the count
    // on the next line shows that no second one was made.
    EXPECT_EQ(depth, facade.AddManager<DepthGameMgr>()) << "the preload step reuses the splash step's manager";
    EXPECT_EQ(facade.MainObject()->GetComponents<DepthGameMgr>().size(), 1u);
    engine::ScreenObject* preload = world.Find("PreloadView(Clone)");
    ASSERT_NE(preload, nullptr);
    EXPECT_EQ(preload->Parent(), &depth->UIRoot()->GetScreenObject());
    EXPECT_TRUE(facade.HasMediator(PreloadMediator::NAME));
    EXPECT_EQ(application.GetApp().GetDevice().TargetFrameRate(), 30);
    EXPECT_FALSE(application.GetApp().GetDevice().MultiTouchEnabled());
}

TEST_F(StartupChainTest, ProgressRecordsReachThePreloadLabelAndSlider) {
    ASSERT_TRUE(application.Launch());
    application.RunFrames(1);
    AppFacade& facade = AppFacade::Instance();
    auto mediator = facade.RetrieveMediatorAs<PreloadMediator>(PreloadMediator::NAME);
    ASSERT_NE(mediator, nullptr);
    PreloadView* view = mediator->View();
    ASSERT_NE(view, nullptr);
    // These are fatal because the loop below dereferences both parts.
    ASSERT_TRUE(view->mText);
    ASSERT_TRUE(view->mSlider);
    EXPECT_TRUE(view->czi);
    struct Case {
        float progress;
        const char* label;
        float slider;
    };
    // A negative progress means there is no percentage to show: the label stays bare and the
    // slider goes to 0. Zero is a real value and shows 0%. It comes after 0.25 so that the slider
    // has to move back, which it would not need to do straight after -1.
    const Case cases[] = {{-1, "Loading config file", 0},
                          {0.25f, "Loading config file... 25%", 0.25f},
                          {0, "Loading config file... 0%", 0},
                          {1, "Loading config file... 100%", 1}};
    for (const Case& c : cases) {
        facade.SendNotification(std::string(Notice::UPDATE_PROGRESS),
                                PreloadViewData{"Loading config file", c.progress});
        // No frame runs between sending and checking, so the record must reach the view within
        // SendNotification.
        EXPECT_EQ(view->mText->GetText(), c.label);
        EXPECT_FLOAT_EQ(view->mSlider->Value(), c.slider);
    }
    // The boot shows or hides the loading parts through the same mediator.
    for (bool loading : {false, true}) {
        // Hiding comes first, so that the second pass has to bring the parts back.
        facade.SendNotification(std::string(Notice::PRELOAD_LOADING), loading);
        EXPECT_EQ(view->mSlider->GetScreenObject().ActiveSelf(), loading);
        EXPECT_EQ(view->czi->GetScreenObject().ActiveSelf(), loading);
    }
}

TEST_F(StartupChainTest, StartupRemovesThePreloadScreenAndItsMediator) {
    ASSERT_TRUE(application.Launch());
    application.RunFrames(1);
    AppFacade& facade = AppFacade::Instance();
    ASSERT_NE(facade.GetManager<AssetGameMgr>(), nullptr) << "the preload step adds the asset-bundle manager";
    EXPECT_FALSE(facade.GetManager<AssetGameMgr>()->isInit);
    ASSERT_NE(facade.GetManager<LuaGameMgr>(), nullptr) << "the preload step adds the Lua manager";
    EXPECT_FALSE(facade.GetManager<LuaGameMgr>()->IsStarted());
    UsePlainMainScript(scratch);
    // The managers are checked straight after this call, so their start must finish inside it. The
    // preload screen and its mediator are checked only after another frame.
    facade.SendNotification(std::string(Notice::STARTUP));
    EXPECT_TRUE(log.Contains("App Startup..."));
    EXPECT_TRUE(facade.GetManager<AssetGameMgr>()->isInit);
    EXPECT_TRUE(facade.GetManager<LuaGameMgr>()->IsStarted());
    application.RunFrames(1);
    EXPECT_EQ(world.Find("PreloadView(Clone)"), nullptr);
    EXPECT_FALSE(facade.HasMediator(PreloadMediator::NAME));
}

TEST_F(StartupChainTest, PreloadAddsThePoolManagerBetweenTheWorkerThreadAndTheBoot) {
    ASSERT_TRUE(application.Launch());
    application.RunFrames(1);
    AppFacade& facade = AppFacade::Instance();
    auto* pools = facade.GetManager<PoolGameMgr>();
    ASSERT_NE(pools, nullptr);
    EXPECT_FALSE(pools->isInit) << "the pool manager is never initialised";
    const auto& components = facade.MainObject()->Components();
    // Gives the index in the main object's component list, which stands for the order in which
    // managers were added, or -1 when the component is not there.
    auto position = [&](const engine::Component* wanted) {
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].get() == wanted) return static_cast<int>(i);
        return -1;
    };
    int thread = position(facade.GetManager<ThreadGameMgr>());
    int pool = position(pools);
    int boot = position(facade.GetManager<MainGameMgr>());
    // Without this check a missing worker thread, at -1, would let the next comparison pass.
    EXPECT_GE(thread, 0);
    EXPECT_GT(pool, thread);
    EXPECT_GT(boot, pool);
}

TEST_F(StartupChainTest, LanguageComesFirstAndAudioFourthAndStartupInitialisesThemFirstAndLast) {
    ASSERT_TRUE(application.Launch());
    application.RunFrames(1);
    AppFacade& facade = AppFacade::Instance();
    std::vector<std::string> order;
    for (const auto& component : facade.MainObject()->Components()) {
        std::string_view name = component->TypeName();
        // Leaves out components that are not managers, and DepthGameMgr as well, because the
        // splash step has already added it before the preload step adds the rest.
        if (name.ends_with("GameMgr") && name != "DepthGameMgr") order.emplace_back(name);
    }
    // Fatal when too few were found, because the first four are indexed below.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], "LangGameMgr");
    EXPECT_EQ(order[1], "AssetGameMgr");
    EXPECT_EQ(order[2], "LuaGameMgr");
    EXPECT_EQ(order[3], "AudioGameMgr");
    EXPECT_EQ(order.back(), "MainGameMgr");
    EXPECT_FALSE(facade.GetManager<LangGameMgr>()->isInit);
    EXPECT_FALSE(facade.GetManager<AudioGameMgr>()->isInit);

    UsePlainMainScript(scratch);
    facade.SendNotification(std::string(Notice::STARTUP));
    EXPECT_TRUE(facade.GetManager<LangGameMgr>()->isInit);
    EXPECT_TRUE(facade.GetManager<AudioGameMgr>()->isInit);
    // The language is chosen before the asset manager reads its bundles.
    auto lines = log.Lines();
    // Both start at lines.size(), which stands for not found. Testing for that value in the loop
    // keeps the first match and ignores later ones.
    size_t language = lines.size(), assets = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (language == lines.size() && lines[i].message.starts_with("System Language Current : ")) language = i;
        if (assets == lines.size() && lines[i].message.find("index.u3dres") != std::string::npos) assets = i;
    }
    EXPECT_LT(language, lines.size());
    EXPECT_LT(language, assets);
}

TEST_F(StartupChainTest, LoadingTheFirstSceneAgainKeepsOneMainObjectAndOneSetOfManagers) {
    ASSERT_TRUE(application.Launch());
    application.RunFrames(1);
    AppFacade& facade = AppFacade::Instance();
    engine::ScreenObject* main = facade.MainObject();
    // This only asks for the load, so the frames that follow give the scene time to load and the
    // second Main object time to go.
    world.RequestSceneLoad(0);
    application.RunFrames(3);
    // Compares the address, so a new object under the same name would not pass.
    EXPECT_EQ(facade.MainObject(), main);
    int mains = 0;
    // The comparison adds 1 for each root with that name and 0 for the others.
    for (engine::ScreenObject* root : world.Roots()) mains += root->Name() == "Main";
    EXPECT_EQ(mains, 1) << "the second Main object destroyed itself";
    EXPECT_EQ(main->GetComponents<DepthGameMgr>().size(), 1u);
    // A second start of the facade would have written this line again.
    EXPECT_EQ(log.Count("Facade Startup."), 1u);
}

TEST_F(StartupChainTest, TheChainsOrdinaryLinesFollowTheLogSwitch) {
    // Set before Launch, so that the switch already holds for the first lines of the chain.
    GameConst::LogState = false;
    ASSERT_TRUE(application.Launch());
    application.RunFrames(1);
    UsePlainMainScript(scratch);
    AppFacade::Instance().SendNotification(std::string(Notice::STARTUP));
    for (const char* line : {"Facade Startup.", "App Splash...", "App Preload...", "App Startup..."})
        EXPECT_FALSE(log.Contains(line)) << line << " is written with the log switched off";
    // Shows that the chain ran to its end, so the lines are absent because of the switch and not
    // because a step was skipped.
    EXPECT_TRUE(AppFacade::Instance().GetManager<LuaGameMgr>()->IsStarted());
}

// Any negative progress leaves the text bare, not only -1. Otherwise the value times 100 is
// rounded to the nearest whole number: 0.456 gives 45.6 and shows 46%, while 0.004 gives 0.4 and
// shows 0%.
TEST(PreloadLabel, FormatsPercentagesRoundedToWholeNumbers) {
    EXPECT_EQ(PreloadView::FormatLabel("Loading", -1), "Loading");
    EXPECT_EQ(PreloadView::FormatLabel("Loading", -0.01f), "Loading");
    EXPECT_EQ(PreloadView::FormatLabel("Loading", 0.456f), "Loading... 46%");
    EXPECT_EQ(PreloadView::FormatLabel("Loading", 0.004f), "Loading... 0%");
}

} // namespace
} // namespace skiff::host

namespace skiff::host {
namespace {

TEST(StartupChainWithoutTemplates, AMissingPreloadTemplateIsLoggedAndTheChainGoesOn) {
    app::RegisterBuiltinResources();
    // Has to follow the built-in registration, so that the broken text replaces the good template
    // of the same name, and has to precede the launch that reads it.
    BuiltinResources::Register("PreloadView", "{ this is not a template");
    skiff::test::ScratchFolder scratch;
    engine::LogCapture log;
    // Takes OptionsIn directly, because the fixture's Options would register the built-in
    // templates again.
    HostApplication application(OptionsIn(scratch));
    ASSERT_TRUE(application.Launch());
    application.RunFrames(2);
    EXPECT_TRUE(log.Contains("template 'PreloadView': not valid JSON"));
    EXPECT_TRUE(log.Contains("App Preload..."));
    EXPECT_NE(AppFacade::Instance().GetManager<DepthGameMgr>(), nullptr);
    EXPECT_EQ(application.GetApp().GetWorld().Find("PreloadView(Clone)"), nullptr);
    // Relies on the Lua manager, so the preload step must have gone on past the template that
    // failed.
    UsePlainMainScript(scratch);
    AppFacade::Instance().SendNotification(std::string(Notice::STARTUP));
    EXPECT_TRUE(log.Contains("App Startup..."));
}

} // namespace
} // namespace skiff::host
