// Particle systems stepped by hand and by the frame loop: counts over time for a rate and bursts, lifetime
// expiry, cycles, stop, clear and restart, speed and gravity, simulation speed, unscaled time, colour and
// size over life in the mesh, and bad settings.
#include "engine/particles/ParticleSystem.h"
#include "engine/io/Log.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace skiff::engine {
namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    // Gives a stopped system that emits nothing by rate, so a test can set its fields before Play
    // and its own settings decide each count. Every call makes a new object under the canvas.
    ParticleSystem& System() {
        ScreenObject& object = harness.GetWorld().CreateObject("Sparks", root, TransformKind::Rect);
        auto& system = object.AddComponent<ParticleSystem>();
        system.Stop();
        system.rateOverTime = 0;
        return system;
    }
    // Steps the system directly, without the frame loop. The default of 0.25 is exact in binary,
    // so sums of steps land on cycle ends and burst times without rounding.
    static void Steps(ParticleSystem& system, int count, float delta = 0.25f) {
        for (int i = 0; i < count; ++i) system.Simulate(delta);
    }

    // Declared before the harness, so it captures from before the world is built until after it is
    // gone.
    LogCapture log;
    // Frames of 0.25 s, the same length as the steps taken by hand.
    testing::Harness harness{0.25f};
    // The initializer uses harness, so this member has to come after it.
    ScreenObject* root = [this] {
        ScreenObject& canvas = harness.GetWorld().CreateObject("UIRoot", nullptr, TransformKind::Rect);
        canvas.AddComponent<Canvas>();
        return &canvas;
    }();
};

TEST_F(ParticleSystemTest, RateAndBurstsGiveTheExpectedCountsOverTime) {
    ParticleSystem& system = System();
    system.rateOverTime = 8;
    system.startLifetime = 2;
    system.bursts = {{0, 5}, {0.5f, 3}};
    system.duration = 1;
    system.looping = false;
    system.Play();
    struct Case {
        int steps;
        int count;
    };
    // Steps of 0.25 s: 2 particles each from the rate, the bursts at 0 and 0.5 of the only cycle, then no
    // emission after 1 s; each particle lives 2 s from the step after its birth.
    const Case cases[] = {{1, 7}, {1, 9}, {1, 14}, {1, 16}, {4, 16}, {1, 9}, {1, 7}, {1, 2}, {1, 0}};
    int step = 0;
    // Births per step are 2 + 5 = 7, 2, 2 + 3 = 5 and 2, giving 7, 9, 14 and 16. The count holds
    // through step 8, then each group dies in the order of its birth: 16 - 7 = 9, 9 - 2 = 7, 7 - 5
    // = 2 and 2 - 2 = 0.
    for (const Case& c : cases) {
        Steps(system, c.steps);
        step += c.steps;
        EXPECT_EQ(system.ParticleCount(), c.count) << "after step " << step;
    }
    // Emission ended with the only cycle, and the system stops being alive once the last particles
    // have expired.
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(system.IsAlive());
}

TEST_F(ParticleSystemTest, LoopingCyclesRepeatTheirBurstsAndLongStepsAreBounded) {
    ParticleSystem& system = System();
    system.duration = 1;
    system.startLifetime = 100;
    system.bursts = {{0, 3}};
    system.Play();
    // Twelve steps are 3 s, or three cycles of 1 s. The lifetime of 100 s keeps every particle, so
    // the count is 3 * 3 = 9.
    Steps(system, 12);
    EXPECT_EQ(system.ParticleCount(), 9) << "three cycles, three bursts";
    system.maxParticles = 10;
    // A single step that spans a thousand cycles, each with its burst due. The count still ends at
    // the limit, and a looping system does not finish.
    system.Simulate(1000);
    EXPECT_EQ(system.ParticleCount(), 10) << "capped by maxParticles";
    EXPECT_TRUE(system.IsPlaying());
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveOutClearAndRestartStartOver) {
    ParticleSystem& system = System();
    system.rateOverTime = 4;
    system.startLifetime = 1;
    system.Play();
    // At 4 per second, each step of 0.25 s emits one particle.
    Steps(system, 4);
    EXPECT_EQ(system.ParticleCount(), 4);
    system.Stop();
    Steps(system, 2);
    // The particles of the first two steps have reached their 1 s, and stopping prevents new ones;
    // those of steps 3 and 4 remain.
    EXPECT_EQ(system.ParticleCount(), 2);
    EXPECT_TRUE(system.IsAlive());
    Steps(system, 2);
    EXPECT_EQ(system.ParticleCount(), 0);
    system.Play();
    Steps(system, 2);
    // Clear removes the particles but leaves the system playing, whereas Restart below also sets
    // its time back to 0.
    system.Clear();
    EXPECT_EQ(system.ParticleCount(), 0);
    EXPECT_TRUE(system.IsPlaying());
    system.Restart();
    EXPECT_EQ(system.Time(), 0);
    Steps(system, 1);
    EXPECT_EQ(system.ParticleCount(), 1);
}

TEST_F(ParticleSystemTest, SpeedGravityAndSimulationSpeedMoveParticles) {
    ParticleSystem& system = System();
    system.spreadAngle = 0;
    system.startSpeed = 100;
    system.startLifetime = 10;
    system.bursts = {{0, 1}};
    system.Play();
    // The particle is born in this step and starts to move in the next, so the two steps after it
    // make the 0.5 s expected below.
    Steps(system, 1);
    Steps(system, 2);
    EXPECT_NEAR(system.PositionsX()[0], 0, 1e-4);
    EXPECT_NEAR(system.PositionsY()[0], 50, 1e-4) << "straight up at 100 per second for 0.5 s";
    system.simulationSpeed = 2;
    // At double speed the step counts as 0.5 s: another 50 units up, and the age goes from 0.5 to
    // 1.
    Steps(system, 1);
    EXPECT_NEAR(system.PositionsY()[0], 100, 1e-4);
    EXPECT_NEAR(system.Ages()[0], 1, 1e-6);
    system.simulationSpeed = 1;
    system.gravity = {40, 0};
    Steps(system, 1);
    // The velocity first becomes 40 * 0.25 = 10, then moves the particle 10 * 0.25 = 2.5. Moving
    // first would leave it at 0.
    EXPECT_NEAR(system.PositionsX()[0], 40 * 0.25f * 0.25f, 1e-4) << "gravity turns the velocity first";
}

TEST_F(ParticleSystemTest, ColourAndSizeOverLifeShapeTheMesh) {
    ParticleSystem& system = System();
    system.spreadAngle = 0;
    system.startSpeed = 0;
    system.startLifetime = 1;
    system.startSize = 10;
    system.endSizeMultiplier = 3;
    system.useColorOverLifetime = true;
    system.startColor = {1, 1, 1, 1};
    system.endColor = {1, 0, 0, 0};
    system.bursts = {{0, 1}};
    system.Play();
    // One step for the birth, then two to bring the age to 0.5 of a 1 s life.
    Steps(system, 1);
    Steps(system, 2);
    system.Rebuild();
    const Mesh& mesh = system.GetMesh();
    // One particle makes one quad.
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // Half way through its life: twice the start size and half way to the end colour.
    EXPECT_NEAR(mesh.vertices[1].x - mesh.vertices[0].x, 20, 1e-4);
    // Green and alpha go from 1 to 0, so half way is 127.5 of 255; the tolerance of 1 accepts
    // rounding in either direction.
    EXPECT_NEAR(mesh.colors[0].g, 128, 1);
    EXPECT_NEAR(mesh.colors[0].a, 128, 1);
}

TEST_F(ParticleSystemTest, BadSettingsAreReadAsZeroWithOneWarning) {
    ParticleSystem& system = System();
    system.rateOverTime = std::numeric_limits<float>::quiet_NaN();
    system.startLifetime = -3;
    system.bursts = {{0, 5}};
    system.maxParticles = -4;
    system.Play();
    Steps(system, 8);
    EXPECT_EQ(system.ParticleCount(), 0);
    // The warning comes once for the system, not again in each of the eight steps.
    EXPECT_EQ(log.Count("must be finite and 0 or more"), 1u);
    EXPECT_TRUE(log.Contains("startLifetime -3"));
    // No expectation follows: these calls, and a rebuild without particles, only have to return.
    system.Simulate(std::numeric_limits<float>::infinity());
    system.Simulate(-1);
    system.Rebuild();
}

TEST_F(ParticleSystemTest, UnscaledSystemsMoveWhileGameTimeStands) {
    ParticleSystem& scaled = System();
    ParticleSystem& unscaled = System();
    for (ParticleSystem* system : {&scaled, &unscaled}) {
        system->rateOverTime = 4;
        system->startLifetime = 100;
        system->Play();
    }
    unscaled.SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
    // With game time standing still, the four frames give the scaled system no time at all. The
    // unscaled one still gets 4 * 0.25 = 1 s, which at 4 per second makes 4 particles.
    harness.GetClock().SetTimeScale(0);
    harness.RunFrames(4);
    EXPECT_EQ(scaled.ParticleCount(), 0);
    EXPECT_EQ(unscaled.ParticleCount(), 4);
}

} // namespace
} // namespace skiff::engine
