// Object pools: screen-object pools of a fixed size handed out last-in first-out, the log lines of misuse,
// replaced pools, and typed pools.
#include "host/services/PoolGameMgr.h"
#include "engine/io/Log.h"
#include "engine/object/World.h"
#include "support/Harness.h"
#include "support/RunContext.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

// Exercises two kinds of pool behind one manager: named pools of screen-object clones, and pools
// keyed by a value type. Named pools are filled when created and hand out clones that stay under a
// common root, while typed pools start empty and hold what is released into them. Both give back
// the last returned item first. The fixture builds a fresh world, manager and template object for
// each case and captures the log, since misuse is reported there and not by exceptions.
struct Bullet {
    int id = 0;
    // The typed pool cases compare bullets by value, so two separate Bullet{2} temporaries count
    // as the same object.
    bool operator==(const Bullet&) const = default;
};

// Members are initialised in the order they are declared: the world comes from the harness, and
// the manager needs its object. Moving one above what it uses would break the setup.
class PoolGameMgrTest : public ::testing::Test {
protected:
    // The facade its manager made ends with the case.
    skiff::test::RunContext context;
    testing::Harness harness;
    engine::World& world = harness.GetWorld();
    engine::ScreenObject& main = world.CreateObject("Main");
    PoolGameMgr& pools = main.AddComponent<PoolGameMgr>();
    engine::ScreenObject& item = world.CreateObject("Item");
    engine::LogCapture log;
};

// The pool is created with size 3 and maximum 10. Three clones are made at once, and the fourth
// request returns null although 10 is not reached.
TEST_F(PoolGameMgrTest, APoolOfThreeHandsOutThreeClonesLastReturnedFirst) {
    ScreenObjectPool& pool = pools.CreatePool("items", 3, 10, item);
    engine::Transform* root = pools.PoolRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetScreenObject().Name(), "ObjectPool");
    EXPECT_EQ(root->Parent(), &main.GetTransform());
    EXPECT_EQ(pool.AvailableCount(), 3u);
    EXPECT_EQ(pools.GetPool("items"), &pool);

    std::vector<engine::ScreenObject*> taken;
    for (int i = 0; i < 3; ++i) {
        engine::ScreenObject* clone = pools.Get("items");
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(clone->ActiveSelf());
        EXPECT_EQ(clone->GetTransform().Parent(), root) << "handed out under the pool root";
        EXPECT_NE(clone, &item);
        taken.push_back(clone);
    }
    EXPECT_EQ(pools.Get("items"), nullptr) << "the maximum size does not let the pool grow";
    EXPECT_TRUE(log.Contains("No object available & cannot grow pool: items"));
    EXPECT_TRUE(log.Contains("No object available in pool. Consider setting fixedSize to false.: items"));

    // taken[0] goes back first and taken[2] last, so the next two requests return taken[2] and
    // then taken[0]. taken[1] stays out.
    pools.Release("items", *taken[0]);
    pools.Release("items", *taken[2]);
    EXPECT_FALSE(taken[0]->ActiveSelf());
    EXPECT_EQ(pools.Get("items"), taken[2]);
    EXPECT_EQ(pools.Get("items"), taken[0]);
}

TEST_F(PoolGameMgrTest, MisuseIsLoggedAndChangesNothing) {
    pools.CreatePool("items", 1, 1, item);
    EXPECT_EQ(pools.Get("nothing"), nullptr);
    EXPECT_TRUE(log.Contains("Invalid pool name specified: nothing"));

    engine::ScreenObject& stranger = world.CreateObject("Stranger");
    pools.Release("nothing", stranger);
    EXPECT_TRUE(log.Contains("No pool available with name: nothing"));
    EXPECT_TRUE(stranger.ActiveSelf());

    // Calls the pool directly, because through the manager the name "Items" would fail at the
    // lookup and never reach the pool's own name check.
    pools.GetPool("items")->ReturnObjectToPool("Items", stranger);
    EXPECT_TRUE(log.Contains("Trying to add object to incorrect pool items "));
    EXPECT_TRUE(stranger.ActiveSelf()) << "a wrong name is refused (names are case-sensitive)";
    EXPECT_EQ(pools.GetPool("items")->AvailableCount(), 1u);

    // A size of zero or below creates an empty pool and is not an error.
    EXPECT_EQ(pools.CreatePool("none", 0, 5, item).AvailableCount(), 0u);
    EXPECT_EQ(pools.CreatePool("negative", -2, 5, item).AvailableCount(), 0u);
}

// Creating a pool under a name already in use replaces the entry but does not destroy the earlier
// clones. After the second call the case goes on with the old clone and no longer touches the
// first pool.
TEST_F(PoolGameMgrTest, ARecreatedPoolReplacesTheOldOneWhoseClonesStayUnderTheRoot) {
    ScreenObjectPool& first = pools.CreatePool("items", 2, 2, item);
    engine::ScreenObject* oldClone = first.NextAvailableObject();
    ASSERT_NE(oldClone, nullptr);
    ScreenObjectPool& second = pools.CreatePool("items", 1, 1, item);
    EXPECT_EQ(pools.GetPool("items"), &second);
    EXPECT_EQ(pools.PoolRoot()->ChildCount(), 3u) << "two old clones and one new";
    EXPECT_EQ(oldClone->GetTransform().Parent(), pools.PoolRoot());
}

// Before CreatePool, asking for a bullet gives an empty optional and releasing one does nothing.
// Afterwards the releases 1, 2, 2 come back as 2, 2, 1.
TEST_F(PoolGameMgrTest, TypedPoolsRunTheirCallbacksAndReportADoubleRelease) {
    EXPECT_EQ(pools.GetPool<Bullet>(), nullptr);
    EXPECT_FALSE(pools.Get<Bullet>().has_value()) << "no pool yet";
    pools.Release(Bullet{1}); // ignored without a pool

    // The callbacks capture these lists by reference and record the order of calls, including the
    // one for the duplicate.
    std::vector<int> got, released;
    ObjectPool<Bullet>& pool =
        pools.CreatePool<Bullet>([&](Bullet& b) { got.push_back(b.id); }, [&](Bullet& b) { released.push_back(b.id); });
    EXPECT_EQ(pools.GetPool<Bullet>(), &pool);
    EXPECT_FALSE(pools.Get<Bullet>().has_value()) << "a typed pool starts empty";
    pools.Release(Bullet{1});
    pools.Release(Bullet{2});
    pools.Release(Bullet{2});
    EXPECT_TRUE(log.Contains("Internal error. Trying to destroy object that is already released to pool."));
    EXPECT_EQ(pool.countInactive(), 3) << "the double release is still pushed";
    // The bullets were made outside the pool, so it has created none: 0 created minus 3 inactive
    // gives -3.
    EXPECT_EQ(pool.countActive(), -3);
    EXPECT_EQ(pools.Get<Bullet>(), Bullet{2});
    EXPECT_EQ(pools.Get<Bullet>(), Bullet{2});
    EXPECT_EQ(pools.Get<Bullet>(), Bullet{1});
    EXPECT_EQ(got, (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(released, (std::vector<int>{1, 2, 2}));
    // The name comes without the namespaces that enclose Bullet.
    EXPECT_EQ(SimpleTypeName(typeid(Bullet)), "Bullet");

    // Null callbacks are accepted, and the new pool takes the place of the old one for the same
    // type.
    ObjectPool<Bullet>& replaced = pools.CreatePool<Bullet>(nullptr, nullptr);
    EXPECT_EQ(pools.GetPool<Bullet>(), &replaced);
}

} // namespace
} // namespace skiff::host
