// Ref<T> handles against the lifetime of their targets.
#include "engine/object/Object.h"

#include <gtest/gtest.h>

#include <memory>

namespace skiff::engine {
namespace {

TEST(ObjectRef, ReadsEmptyOnceTheTargetIsDestroyed) {
    auto target = std::make_unique<Object>("target");
    Ref<Object> ref(target.get());
    Ref<Object> copy = ref;
    EXPECT_EQ(ref.Get(), target.get());
    target.reset();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(copy);
}

TEST(ObjectRef, InstanceIdsAreUnique) {
    Object a, b;
    EXPECT_NE(a.InstanceId(), b.InstanceId());
}

} // namespace
} // namespace skiff::engine
