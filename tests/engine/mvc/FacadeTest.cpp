// The notification framework: commands made per notification, delivery order and interests, the mediator
// registry, and mediators removed or added while a notification is being delivered.
#include "engine/mvc/Facade.h"
#include "engine/io/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skiff::engine {
namespace {

using Journal = std::vector<std::string>;

// A mediator that writes "<name>:<notification>" to a journal and runs an optional reaction after that.
class RecordingMediator : public Mediator {
public:
    // The journal is held by reference, so entries from several mediators and commands land in one
    // list in the order in which they happened.
    RecordingMediator(std::string name, std::vector<std::string> interests, Journal& journal)
        : Mediator(std::move(name)), mInterests(std::move(interests)), mJournal(journal) {}

    // Returned as given, duplicates included, so a test can check how the facade treats a name
    // listed twice.
    std::vector<std::string> ListNotificationInterests() const override { return mInterests; }
    void HandleNotification(const Notification& notification) override {
        // Written before the reaction runs, so whatever the reaction causes appears after this
        // entry in the journal.
        mJournal.push_back(MediatorName() + ":" + notification.Name());
        ++mHandled;
        if (reaction) reaction(notification);
        // Touches the object after the reaction, which may have removed this very mediator.
        ++mHandled;
    }
    void OnRegister() override { mJournal.push_back(MediatorName() + " registered"); }
    void OnRemove() override { mJournal.push_back(MediatorName() + " removed"); }

    // Usually set after registration, through the pointer that Add returns. Left empty, it is
    // skipped, since calling an empty std::function would throw.
    std::function<void(const Notification&)> reaction;

private:
    std::vector<std::string> mInterests;
    Journal& mJournal;
    // No test reads this value. What matters is the write to the object once the reaction has
    // returned.
    int mHandled = 0;
};

// The command's journal and a count of its objects, shared by every instance the factory makes.
struct CommandLog {
    // Null until BindRecordingCommand sets it, which it does before registering the factory that
    // makes commands using it.
    Journal* journal = nullptr;
    int made = 0;
    int destroyed = 0;
};

// A command object lives too briefly for a test to look at, so it leaves its traces in the shared
// log: one count on construction, one on destruction, and a journal entry for each run.
class RecordingCommand : public Command {
public:
    explicit RecordingCommand(CommandLog& log) : mLog(log) { ++mLog.made; }
    ~RecordingCommand() override { ++mLog.destroyed; }
    void Execute(const Notification& notification) override {
        // Counted per object, so a fresh command always writes "run 1", while a reused one would
        // go on to "run 2".
        ++mRuns;
        mLog.journal->push_back("command:" + notification.Name() + " run " + std::to_string(mRuns));
    }

private:
    CommandLog& mLog;
    int mRuns = 0;
};

class TestFacade : public Facade {
public:
    TestFacade() = default;
    int controllerInitializations = 0;

protected:
    // Reached through Facade::Create. A virtual call from the constructor of Facade itself would
    // not get to this override, as the derived part does not exist yet at that point.
    void InitializeController() override {
        ++controllerInitializations;
        RegisterCommand("Splash", [] { return std::make_unique<NoOpCommand>(); });
    }

private:
    struct NoOpCommand : Command {
        void Execute(const Notification&) override {}
    };
};

class FacadeTest : public ::testing::Test {
protected:
    // Registering writes "<name> registered" to the journal, which is why many tests clear it once
    // they are set up. The returned pointer is a further owner beside the facade. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<RecordingMediator> Add(const std::string& name, std::vector<std::string> interests) {
        auto mediator = std::make_shared<RecordingMediator>(name, std::move(interests), mJournal);
        EXPECT_TRUE(mFacade->RegisterMediator(mediator));
        return mediator;
    }
    void BindRecordingCommand(const std::string& name) {
        mCommandLog.journal = &mJournal;
        // The factory runs once for each matching notification, not here, so binding alone makes
        // no command.
        mFacade->RegisterCommand(name, [this] { return std::make_unique<RecordingCommand>(mCommandLog); });
    }

    std::unique_ptr<TestFacade> mFacade = Facade::Create<TestFacade>();
    Journal mJournal;
    CommandLog mCommandLog;
};

// ---- Commands ----

TEST_F(FacadeTest, CreationRunsInitializeControllerOnce) {
    EXPECT_EQ(mFacade->controllerInitializations, 1);
    EXPECT_TRUE(mFacade->HasCommand("Splash"));
    // Shows that HasCommand tells names apart and does not simply answer yes once some command is
    // registered.
    EXPECT_FALSE(mFacade->HasCommand("Preload"));
}

TEST_F(FacadeTest, EveryNotificationRunsAFreshCommandObject) {
    BindRecordingCommand("Startup");
    mFacade->SendNotification("Startup");
    mFacade->SendNotification("Startup");
    // No command is bound to this name, so it must add neither a journal entry nor an object to
    // the counts below.
    mFacade->SendNotification("Other");
    EXPECT_EQ(mJournal, (Journal{"command:Startup run 1", "command:Startup run 1"}));
    EXPECT_EQ(mCommandLog.made, 2);
    // Equal to the number made: no command object outlives the sending of its notification by the
    // time the test looks.
    EXPECT_EQ(mCommandLog.destroyed, 2);

    mFacade->RemoveCommand("Startup");
    EXPECT_FALSE(mFacade->HasCommand("Startup"));
    mFacade->SendNotification("Startup");
    EXPECT_EQ(mCommandLog.made, 2);
}

// ---- Delivery ----

TEST_F(FacadeTest, CommandRunsFirstThenInterestedMediatorsInRegistrationOrder) {
    // The names are registered against the alphabet, so delivery sorted by name would give a
    // different journal from delivery by registration.
    Add("Zulu", {"Tick"});
    Add("Alpha", {"Other", "Tick"});
    Add("Deaf", {"Other"});
    // Lists the notification twice but must be called once, as the single "Mike:Tick" below shows.
    Add("Mike", {"Tick", "Tick"});
    // Bound after all the mediators, yet its entry comes first: commands go ahead of mediators
    // whatever the order of registration.
    BindRecordingCommand("Tick");
    mJournal.clear();

    mFacade->SendNotification("Tick");
    EXPECT_EQ(mJournal, (Journal{"command:Tick run 1", "Zulu:Tick", "Alpha:Tick", "Mike:Tick"}));

    mJournal.clear();
    mFacade->SendNotification("Unheard");
    EXPECT_TRUE(mJournal.empty());
}

TEST_F(FacadeTest, NotificationSentFromAHandlerIsDeliveredBeforeTheHandlerResumes) {
    auto first = Add("First", {"Outer"});
    Add("Second", {"Outer", "Inner"});
    first->reaction = [this](const Notification&) {
        // Sent while "Outer" is still being delivered and Second has not had it yet. Second
        // therefore hears "Inner" first and "Outer" only once First has returned.
        mFacade->SendNotification("Inner");
        mJournal.push_back("First resumed");
    };
    mJournal.clear();
    mFacade->SendNotification("Outer");
    EXPECT_EQ(mJournal, (Journal{"First:Outer", "Second:Inner", "First resumed", "Second:Outer"}));
}

TEST_F(FacadeTest, BodyAndTypeReachEveryReceiverUnchanged) {
    struct Progress {
        std::string label;
        float progress = 0;
    };
    auto shared = std::make_shared<Progress>(Progress{"Extracting files", 0.25f});
    std::vector<std::shared_ptr<Progress>> bodies;
    auto reader = Add("Reader", {"UpdateProgress"});
    reader->reaction = [&](const Notification& notification) {
        // The body is looked up by the exact type it was sent as, here the shared pointer. Asking
        // for the Progress it points to gives null, as the check two lines down expects.
        const auto* body = notification.BodyAs<std::shared_ptr<Progress>>();
        bodies.push_back(body != nullptr ? *body : nullptr);
        EXPECT_EQ(notification.BodyAs<Progress>(), nullptr);
        // The reaction runs for both sends: the one with a body carries the type "boot", the bare
        // one an empty type.
        EXPECT_EQ(notification.Type(), notification.HasBody() ? "boot" : "");
    };

    mFacade->SendNotification("UpdateProgress", shared, "boot");
    mFacade->SendNotification("UpdateProgress");
    ASSERT_EQ(bodies.size(), 2u);
    // Compares pointers, so the receiver must have got the very object that was sent and not an
    // equal copy.
    EXPECT_EQ(bodies[0], shared);
    EXPECT_EQ(bodies[0]->label, "Extracting files");
    EXPECT_EQ(bodies[1], nullptr);
}

// ---- Mediator registry ----

TEST_F(FacadeTest, MediatorsAreRegisteredRetrievedAndRemovedByName) {
    auto preload = Add("PreloadMediator", {"UpdateProgress"});
    EXPECT_TRUE(mFacade->HasMediator("PreloadMediator"));
    EXPECT_EQ(mFacade->RetrieveMediator("PreloadMediator"), preload);
    EXPECT_EQ(mFacade->RetrieveMediatorAs<RecordingMediator>("PreloadMediator"), preload);
    EXPECT_EQ(mFacade->RetrieveMediator("Absent"), nullptr);

    {
        LogCapture log;
        // Journal is only a list of strings and serves here as the interests. The name is what
        // collides with the mediator already registered.
        auto impostor = std::make_shared<RecordingMediator>("PreloadMediator", Journal{"Impostor"}, mJournal);
        EXPECT_FALSE(mFacade->RegisterMediator(impostor));
        EXPECT_EQ(log.Count("'PreloadMediator' is already registered"), 1u);
    }
    EXPECT_EQ(mFacade->RetrieveMediator("PreloadMediator"), preload);

    EXPECT_EQ(mFacade->RemoveMediator("PreloadMediator"), preload);
    // Removal hands back the mediator it took out, so a second removal under the same name finds
    // nothing and returns null.
    EXPECT_EQ(mFacade->RemoveMediator("PreloadMediator"), nullptr);
    EXPECT_FALSE(mFacade->HasMediator("PreloadMediator"));
    mFacade->SendNotification("UpdateProgress");
    // The journal has not been cleared since the start. It therefore also shows that the refused
    // impostor never had OnRegister called and that the notification after the removal reached
    // nobody.
    EXPECT_EQ(mJournal, (Journal{"PreloadMediator registered", "PreloadMediator removed"}));

    // Registered again, it listens again, now after the mediators already there.
    Add("Earlier", {"UpdateProgress"});
    // The same object may return after removal, but it goes to the end of the order and not back
    // to its old place.
    EXPECT_TRUE(mFacade->RegisterMediator(preload));
    mJournal.clear();
    mFacade->SendNotification("UpdateProgress");
    EXPECT_EQ(mJournal, (Journal{"Earlier:UpdateProgress", "PreloadMediator:UpdateProgress"}));

    // A null mediator throws, unlike a duplicate name, which is logged and answered with false.
    EXPECT_THROW(mFacade->RegisterMediator(nullptr), std::invalid_argument);
}

// ---- Changes during delivery ----

// Only the facade holds the mediators here, so a mediator that is freed too early is a use after free.
TEST_F(FacadeTest, MediatorsRemovedDuringDeliveryAreNotCalledAndStayAliveUntilItEnds) {
    // Weak pointers watch the mediators without keeping them alive, so expired() tells when the
    // facade let go of each.
    std::weak_ptr<RecordingMediator> self, later, byCommand, kept;
    {
        auto a = Add("Self", {"Tick"});
        auto b = Add("Later", {"Tick"});
        auto c = Add("ByCommand", {"Tick"});
        auto d = Add("Kept", {"Tick"});
        // Self takes itself out while its own handler is still running, so something other than
        // the registry must keep it alive until that handler returns. Later is taken out before
        // its turn comes.
        a->reaction = [this](const Notification&) {
            mFacade->RemoveMediator("Self");
            mFacade->RemoveMediator("Later");
        };
        self = a, later = b, byCommand = c, kept = d;
    }
    struct RemovingCommand : Command {
        explicit RemovingCommand(Facade& facade) : facade(facade) {}
        // Runs ahead of the mediators, so ByCommand is gone before any of them is called.
        void Execute(const Notification&) override { facade.RemoveMediator("ByCommand"); }
        Facade& facade;
    };
    mFacade->RegisterCommand("Tick", [this] { return std::make_unique<RemovingCommand>(*mFacade); });
    mJournal.clear();

    mFacade->SendNotification("Tick");
    // The command removes ByCommand, then Self hears the notification and removes itself and
    // Later. Kept is still reached, so removals during delivery do not make it skip a mediator
    // that stays.
    EXPECT_EQ(mJournal, (Journal{"ByCommand removed", "Self:Tick", "Self removed", "Later removed", "Kept:Tick"}));
    // Checked once SendNotification has returned: whatever kept the removed mediators alive during
    // delivery must have been released by then.
    EXPECT_TRUE(self.expired());
    EXPECT_TRUE(later.expired());
    EXPECT_TRUE(byCommand.expired());
    EXPECT_FALSE(kept.expired());

    mJournal.clear();
    mFacade->SendNotification("Tick");
    EXPECT_EQ(mJournal, (Journal{"Kept:Tick"}));
}

TEST_F(FacadeTest, MediatorRegisteredDuringDeliveryHearsOnlyLaterNotifications) {
    auto first = Add("First", {"Tick"});
    first->reaction = [this](const Notification&) {
        // Without this test for the name, the second "Tick" would try to register a duplicate and
        // the check inside Add would fail.
        if (!mFacade->HasMediator("Newcomer")) Add("Newcomer", {"Tick"});
    };
    Add("Second", {"Tick"});
    mJournal.clear();

    mFacade->SendNotification("Tick");
    // Newcomer is registered before Second has its turn, yet it is not called in this round.
    EXPECT_EQ(mJournal, (Journal{"First:Tick", "Newcomer registered", "Second:Tick"}));
    mJournal.clear();
    mFacade->SendNotification("Tick");
    // From the next notification on, Newcomer takes part, in its place behind Second.
    EXPECT_EQ(mJournal, (Journal{"First:Tick", "Second:Tick", "Newcomer:Tick"}));
}

} // namespace
} // namespace skiff::engine
