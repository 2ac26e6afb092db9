// The links the start-up chain puts between subsystems that do not include one another: present while a
// host runs, emptied when it ends.
#include "host/services/Util.h"
#include "host/startup/HostApplication.h"
#include "host/ui/UIDebug.h"
#include "support/HostLaunch.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace skiff::host {
namespace {

TEST(SubsystemLinks, UtilLogUIReachesTheOverlayOnlyWhileAHostRuns) {
    skiff::test::ScratchFolder scratch;
    {
        HostApplication application(test::FixedStepLaunch(scratch.Path()));
        ASSERT_TRUE(application.Launch());
        application.RunFrames(1);
        Util::LogUI("from a script");
        ASSERT_NE(UIDebug::Instance(), nullptr) << "the first line makes the overlay";
        const auto& lines = UIDebug::Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "from a script"), lines.end());
    }
    EXPECT_FALSE(Util::Links().logOverlay);
    Util::LogUI("after the run");
    EXPECT_EQ(UIDebug::Instance(), nullptr);
}

} // namespace
} // namespace skiff::host
