// The process slot of the notification framework: one facade, created once under the instance lock, seen
// by other threads only after its controller is set up.
#include "engine/mvc/Facade.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace skiff::engine {
namespace {

class SlotFacade : public Facade {
public:
    SlotFacade() { ++constructed; }
    static inline std::atomic<int> constructed{0};
    Facade* seenFromInside = nullptr;

protected:
    void InitializeController() override {
        // Slow on purpose, so that the other threads arrive while the facade is half set up.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seenFromInside = &SlotInstance<SlotFacade>();
        RegisterCommand("Splash", [] { return std::unique_ptr<Command>(std::make_unique<Quiet>()); });
    }

private:
    struct Quiet : Command {
        void Execute(const Notification&) override {}
    };
};

TEST(FacadeSlot, ConcurrentFirstUsesCreateOneInitialisedFacade) {
    ASSERT_EQ(Facade::SlotOccupant(), nullptr);
    constexpr int THREADS = 8;
    std::vector<SlotFacade*> seen(THREADS, nullptr);
    std::vector<bool> initialised(THREADS, false);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            SlotFacade& facade = Facade::SlotInstance<SlotFacade>();
            seen[i] = &facade;
            initialised[i] = facade.HasCommand("Splash");
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(SlotFacade::constructed.load(), 1);
    for (int i = 0; i < THREADS; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_TRUE(initialised[i]) << "thread " << i << " saw the facade before its controller was set up";
    }
    EXPECT_EQ(Facade::SlotOccupant(), seen[0]);
    EXPECT_EQ(seen[0]->seenFromInside, seen[0]);
    EXPECT_EQ(&Facade::SlotInstance<SlotFacade>(), seen[0]);
}

} // namespace
} // namespace skiff::engine
