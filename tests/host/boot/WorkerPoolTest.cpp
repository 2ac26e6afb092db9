// The worker count follows the CPUs the process may run on, not the machine's core count.
#include "host/boot/WorkerPool.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace skiff::host {
namespace {

// Narrows the calling thread to its first allowed CPUs for the scope, as `taskset` would, then restores it.
class NarrowedAffinity {
public:
    explicit NarrowedAffinity(int cpus) {
        CPU_ZERO(&mSaved);
        mOk = sched_getaffinity(0, sizeof mSaved, &mSaved) == 0;
        if (!mOk) return;
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        int kept = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && kept < cpus; ++cpu)
            if (CPU_ISSET(cpu, &mSaved)) {
                CPU_SET(cpu, &narrowed);
                ++kept;
            }
        mKept = kept;
        mOk = sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
    }
    ~NarrowedAffinity() {
        if (mOk) sched_setaffinity(0, sizeof mSaved, &mSaved);
    }
    NarrowedAffinity(const NarrowedAffinity&) = delete;
    NarrowedAffinity& operator=(const NarrowedAffinity&) = delete;
    bool Ok() const { return mOk; }
    int Kept() const { return mKept; }

private:
    cpu_set_t mSaved;
    bool mOk = false;
    int mKept = 0;
};

TEST(WorkerPool, CoreCountIsTheCpusTheProcessMayRunOn) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(CoreCount(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    for (int cpus : {1, 2}) {
        NarrowedAffinity narrowed(cpus);
        ASSERT_TRUE(narrowed.Ok());
        EXPECT_EQ(CoreCount(), static_cast<unsigned>(narrowed.Kept())) << cpus;
    }
}

} // namespace
} // namespace skiff::host
