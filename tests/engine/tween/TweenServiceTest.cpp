// The tween service: loops, delay, completion, targets, kills from callbacks and the two clocks.
#include "engine/tween/TweenService.h"
#include "engine/io/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace skiff::engine {
namespace {

// A float field the tests tween, counting how often the tween wrote it.
struct Field {
    float value = 0;
    // Counts getter calls, so a test can show that a tween dropped before its first step did not
    // even look up its start value.
    int reads = 0;
    int writes = 0;
    // The closure keeps this Field's address, so the Field has to stay where it is and outlive any
    // tween that may still call it. The same holds for Setter.
    std::function<float()> Getter() {
        return [this] {
            ++reads;
            return value;
        };
    }
    std::function<void(float)> Setter() {
        return [this](float v) {
            value = v;
            ++writes;
        };
    }
};

// Sets a linear ease because the default is out-quad. Expected values are then start + (end -
// start) * elapsed / duration: 0 to 10 over 4 s reads 2.5 after 1 s. The handle is returned so
// that callers can chain further settings.
Tween Linear(TweenService& service, Field& field, float end, float duration) {
    return service.To(field.Getter(), field.Setter(), end, duration).SetEase(Ease::Linear);
}

// ---- Loops ----

struct LoopCase {
    const char* name;
    // Cycles in total, the first one included: 2 with Yoyo is one trip out and one trip back.
    int count;
    LoopType type;
    Ease ease;
    float step;
    // Value after each advance of `step` seconds (0 → 10 over 1 s); completion expected after the last one.
    std::vector<float> values;
};

TEST(TweenLoops, RestartAndYoyoCyclesFollowTheirDirection) {
    // At an inner cycle boundary Restart already shows the next cycle's start, so 1 s reads 0, and
    // 10 appears only when the last cycle ends. With steps of 0.75 s, 1.5 s is halfway into the
    // second cycle (5), and 2.25 s is past both cycles and holds at 10.
    const LoopCase cases[] = {
        {"restart twice", 2, LoopType::Restart, Ease::Linear, 0.25f, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 10}},
        {"yoyo twice ends on the start", 2, LoopType::Yoyo, Ease::Linear, 0.25f, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0}},
        {"yoyo three times ends on the end", 3, LoopType::Yoyo, Ease::Linear, 0.5f, {5, 10, 5, 0, 5, 10}},
        {"a step across a cycle end carries over", 2, LoopType::Restart, Ease::Linear, 0.75f, {7.5f, 5, 10}},
        // Backwards the curve plays in reverse time: out-quad a quarter of the way back reads 1 - 0.25².
        {"yoyo reverses the ease",
         2,
         LoopType::Yoyo,
         Ease::OutQuad,
         0.25f,
         {4.375f, 7.5f, 9.375f, 10, 9.375f, 7.5f, 4.375f, 0}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        TweenService service;
        Field field;
        int completions = 0;
        service.To(field.Getter(), field.Setter(), 10.0f, 1.0f)
            .SetEase(c.ease)
            .SetLoops(c.count, c.type)
            .OnComplete([&] { ++completions; });
        // Completions are checked after every step, so a callback fired at an inner cycle boundary
        // fails the case just as a missing one does.
        for (size_t i = 0; i < c.values.size(); ++i) {
            service.Advance(c.step, c.step);
            EXPECT_NEAR(field.value, c.values[i], 1e-4f) << "after step " << i + 1;
            EXPECT_EQ(completions, i + 1 == c.values.size() ? 1 : 0) << "after step " << i + 1;
        }
    }
}

TEST(TweenLoops, EndlessLoopsNeverCompleteAndSurviveHugeSteps) {
    TweenService service;
    Field field;
    int completions = 0;
    Tween tween = Linear(service, field, 10, 1).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completions; });
    // 0.25 is an exact binary fraction, so the 4001 steps add up to 1000.25 s without rounding
    // drift.
    for (int i = 0; i < 4001; ++i) service.Advance(0.25f, 0.25f);
    // 1000.25 s: an even cycle (forward), a quarter in.
    EXPECT_NEAR(field.value, 2.5f, 1e-3f);
    // Floats near 1e9 are 64 apart, so the position within a cycle is lost at this size. Only the
    // range and the tween's survival can be checked, not an exact value.
    service.Advance(1e9f + 0.5f, 0);
    EXPECT_GE(field.value, 0.0f);
    EXPECT_LE(field.value, 10.0f);
    EXPECT_TRUE(tween.IsActive());
    EXPECT_EQ(completions, 0);

    // An endless yoyo has no last cycle to settle on. Completing it by hand lands on the end
    // value, 10, unlike a yoyo of two cycles, which runs out on its start.
    tween.Kill(Complete::Yes);
    EXPECT_EQ(field.value, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tween.IsActive());
}

// ---- Start, delay, relative and from ----

TEST(TweenStart, StartValueIsReadWhenTheDelayIsOver) {
    TweenService service;
    Field field;
    Linear(service, field, 100, 1).SetDelay(0.5f);
    service.Advance(0.25f, 0.25f);
    // Nothing is written during the delay, so other code may still move the field until the tween
    // starts.
    EXPECT_EQ(field.writes, 0);
    field.value = 20;
    // 0.25 s of delay left; the other 0.25 s of this frame count towards the tween.
    service.Advance(0.5f, 0.5f);
    // Started from 20, a quarter of the way to 100 is 20 + 80 * 0.25 = 40. A start value captured
    // at creation, 0, would give 25 instead.
    EXPECT_NEAR(field.value, 40.0f, 1e-4f);
}

TEST(TweenStart, RelativeAndFromResolveAgainstTheCurrentValue) {
    TweenService service;
    Field by, from, fromBy;
    by.value = from.value = fromBy.value = 10;
    // All three start from 10. Relative adds the 5 to the start (10 to 15), From swaps the ends
    // (50 to 10), and both together run from 10 + 5 back to 10.
    Linear(service, by, 5, 1).SetRelative();
    Linear(service, from, 50, 1).From();
    Linear(service, fromBy, 5, 1).From().SetRelative();
    // A step of zero seconds still starts the tweens, so the From values are written at once,
    // before any time has passed.
    service.Advance(0, 0);
    EXPECT_EQ(by.value, 10.0f);
    EXPECT_EQ(from.value, 50.0f);
    EXPECT_EQ(fromBy.value, 15.0f);
    service.Advance(1, 1);
    EXPECT_EQ(by.value, 15.0f);
    EXPECT_EQ(from.value, 10.0f);
    EXPECT_EQ(fromBy.value, 10.0f);
}

TEST(TweenStart, VectorsAndColoursInterpolatePerComponent) {
    TweenService service;
    Vector3 angles{350, 0, 90};
    Color colour{1, 0, 0, 1};
    service.To([&] { return angles; }, [&](Vector3 v) { angles = v; }, Vector3{10, 90, 90}, 1.0f).SetEase(Ease::Linear);
    // FromTo has no getter: its start is the first colour given, and the field's earlier red plays
    // no part. Red therefore reads 0.25 here, not 1.
    service.FromTo([&](Color c) { colour = c; }, Color{0, 0, 1, 0}, Color{1, 1, 1, 1}, 1.0f).SetEase(Ease::Linear);
    service.Advance(0.25f, 0.25f);
    // Angles are not wrapped: 350 towards 10 passes 340, not 0.
    EXPECT_NEAR(angles.x, 265.0f, 1e-3f);
    EXPECT_NEAR(angles.y, 22.5f, 1e-3f);
    EXPECT_EQ(angles.z, 90.0f);
    EXPECT_NEAR(colour.r, 0.25f, 1e-6f);
    EXPECT_NEAR(colour.g, 0.25f, 1e-6f);
    EXPECT_EQ(colour.b, 1.0f);
    EXPECT_NEAR(colour.a, 0.25f, 1e-6f);
}

TEST(TweenStart, ZeroDurationSetsTheEndAndCompletesAtTheFirstAdvance) {
    TweenService service;
    Field field;
    int completions = 0;
    // Cycles of zero length would never use up an endless loop count, so the zero duration wins:
    // the tween sets its end and completes once.
    Tween tween = Linear(service, field, 7, 0).SetLoops(-1).OnComplete([&] { ++completions; });
    // Even with no duration the tween waits for Advance; creating it writes nothing.
    EXPECT_EQ(field.writes, 0);
    service.Advance(0, 0);
    EXPECT_EQ(field.value, 7.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tween.IsActive());
}

TEST(TweenStart, MissingGetterOrSetterIsRefused) {
    TweenService service;
    Field field;
    // The refusal comes from the creating call itself, so the mistake shows where the tween is
    // made and not in a later Advance.
    EXPECT_THROW(service.To<float>(nullptr, field.Setter(), 1, 1), std::invalid_argument);
    EXPECT_THROW(service.To<float>(field.Getter(), nullptr, 1, 1), std::invalid_argument);
    EXPECT_THROW(service.FromTo<float>(nullptr, 0, 1, 1), std::invalid_argument);
}

// ---- Completion ----

TEST(TweenCompletion, CallbackRunsOnceAfterTheFinalValueIsSet) {
    TweenService service;
    Field field;
    std::vector<float> seenInCallback;
    bool activeInCallback = true;
    Tween tween = Linear(service, field, 100, 1);
    // The callback uses the handle, so it is attached only after `tween` has been assigned.
    tween.OnComplete([&] {
        seenInCallback.push_back(field.value);
        // By the time the callback runs the tween already counts as finished, which is what makes
        // the kill on the next line a no-op.
        activeInCallback = tween.IsActive();
        tween.Kill(Complete::Yes); // a kill from inside cannot complete it again
    });
    service.Advance(0.6f, 0.6f);
    EXPECT_TRUE(seenInCallback.empty());
    // 1.2 s overshoots the 1 s duration; the value must stop at 100 and not run on to 120.
    service.Advance(0.6f, 0.6f);
    service.Advance(0.6f, 0.6f);
    tween.Kill(Complete::Yes);
    // An assertion that stops the test, because the next line indexes the first element.
    ASSERT_EQ(seenInCallback.size(), 1u);
    EXPECT_EQ(seenInCallback[0], 100.0f);
    EXPECT_FALSE(activeInCallback);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(service.ActiveCount(), 0u);
}

TEST(TweenCompletion, KillWithoutCompletingLeavesTheValueAndSkipsTheCallback) {
    TweenService service;
    Field field;
    int completions = 0;
    Tween tween = Linear(service, field, 100, 1).OnComplete([&] { ++completions; });
    service.Advance(0.5f, 0.5f);
    // Without an argument Kill stops the tween where it stands: 50 after half a second, which the
    // later Advance must not change.
    tween.Kill();
    service.Advance(1, 1);
    EXPECT_EQ(field.value, 50.0f);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(tween.IsActive());
}

TEST(TweenCompletion, KillWithCompletingBeforeTheStartReadsTheStartFirst) {
    TweenService service;
    Field field;
    field.value = 10;
    int completions = 0;
    Tween tween = Linear(service, field, 5, 1).SetRelative().SetDelay(3).OnComplete([&] { ++completions; });
    // No Advance has run and the 3 s delay is still pending, so the start has to be read during
    // the kill for the relative end to be known: 10 + 5 = 15.
    tween.Kill(Complete::Yes);
    EXPECT_EQ(field.value, 15.0f);
    EXPECT_EQ(completions, 1);
}

TEST(TweenCompletion, HandleReadsDeadOnceTheServiceIsGone) {
    Field field;
    Tween tween;
    {
        TweenService service;
        tween = Linear(service, field, 1, 1);
        EXPECT_TRUE(tween.IsActive());
    }
    EXPECT_FALSE(tween.IsActive());
    tween.SetEase(Ease::InQuad).Kill(Complete::Yes); // harmless on a dead handle
    // Neither the service's destruction nor the late kill completes the tween, so its setter was
    // not called once.
    EXPECT_EQ(field.writes, 0);
}

// ---- Targets ----

TEST(TweenTarget, DestroyedTargetDropsTheTweenWithoutCallingIt) {
    TweenService service;
    auto target = std::make_unique<Object>("target");
    Field field;
    int completions = 0;
    Tween tween = Linear(service, field, 100, 1).SetTarget(target.get()).OnComplete([&] { ++completions; });
    service.Advance(0.5f, 0.5f);
    EXPECT_TRUE(service.IsTweening(*target));
    int writes = field.writes;
    // Nothing kills the tween explicitly. The service has to notice by itself, at the next
    // Advance, that the target is gone.
    target.reset();
    service.Advance(1, 1);
    EXPECT_EQ(field.writes, writes);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(tween.IsActive());

    // Completing a tween of a destroyed target does not call it either.
    auto other = std::make_unique<Object>("other");
    Tween second = Linear(service, field, 100, 1).SetTarget(other.get()).OnComplete([&] { ++completions; });
    other.reset();
    // No Advance runs between the target's destruction and this kill, so the kill has to check the
    // target itself before it writes or calls back.
    second.Kill(Complete::Yes);
    EXPECT_EQ(field.writes, writes);
    EXPECT_EQ(completions, 0);

    // Nor is the getter of a tween whose target went before its first step.
    auto late = std::make_unique<Object>("late");
    Field unread;
    Linear(service, unread, 100, 1).SetTarget(late.get());
    late.reset();
    service.Advance(0.5f, 0.5f);
    EXPECT_EQ(unread.reads, 0);
    EXPECT_EQ(unread.writes, 0);
    EXPECT_EQ(service.ActiveCount(), 0u);
}

TEST(TweenTarget, KillTweensOfKillsOnlyThatTargetsTweens) {
    TweenService service;
    Object a("a"), b("b");
    Field a1, a2, b1;
    int completions = 0;
    Linear(service, a1, 10, 1).SetTarget(&a).OnComplete([&] { ++completions; });
    Linear(service, a2, 10, 1).SetTarget(&a).OnComplete([&] { ++completions; });
    Linear(service, b1, 10, 1).SetTarget(&b);
    service.Advance(0.5f, 0.5f);

    // The result counts the tweens killed, and the shared counter below shows one callback for
    // each of them.
    EXPECT_EQ(service.KillTweensOf(a, Complete::Yes), 2u);
    EXPECT_EQ(a1.value, 10.0f);
    EXPECT_EQ(a2.value, 10.0f);
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(service.IsTweening(a));
    EXPECT_EQ(service.KillTweensOf(a), 0u);

    service.Advance(0.25f, 0.25f);
    // The other target's tween went on undisturbed: 0.5 s + 0.25 s of 1 s is 7.5.
    EXPECT_EQ(b1.value, 7.5f);
    EXPECT_TRUE(service.IsTweening(b));
}

// ---- Changes from inside callbacks ----

TEST(TweenCallbacks, KillsAndNewTweensFromACallbackAreSafe) {
    TweenService service;
    Field first, earlier, later, created;
    // Creation order matters here, since tweens are stepped in that order: this one is stepped
    // before the tween whose callback does the killing, and `later` would come after it.
    Tween earlierTween = Linear(service, earlier, 10, 4);
    Tween firstTween = Linear(service, first, 10, 1);
    Tween laterTween = Linear(service, later, 10, 4);
    Tween createdTween;
    int laterCompletions = 0;
    laterTween.OnComplete([&] { ++laterCompletions; });
    firstTween.OnComplete([&] {
        // Were this nested call to run, 5 s would carry both 4 s tweens past their end and the
        // values checked below would differ.
        service.Advance(5, 5); // re-entry does nothing
        earlierTween.Kill();   // already stepped this frame
        laterTween.Kill();     // not yet stepped this frame: must not be
        createdTween = Linear(service, created, 10, 1);
        for (int i = 0; i < 100; ++i) // enough adds to move any storage being walked
            Linear(service, created, 10, 1).Kill();
    });
    service.Advance(1, 1);
    // One of four seconds had been applied before the callback killed this tween, and the kill
    // leaves that value in place.
    EXPECT_EQ(earlier.value, 2.5f);
    EXPECT_EQ(later.writes, 0);
    EXPECT_EQ(laterCompletions, 0);
    EXPECT_EQ(created.writes, 0); // created during the frame: starts at the next Advance
    EXPECT_FALSE(earlierTween.IsActive());
    EXPECT_FALSE(laterTween.IsActive());
    EXPECT_TRUE(createdTween.IsActive());
    // Only the tween held by `createdTween` is left; the hundred killed right after creation do
    // not count.
    EXPECT_EQ(service.ActiveCount(), 1u);

    service.Advance(0.5f, 0.5f);
    EXPECT_EQ(created.value, 5.0f);
    EXPECT_EQ(earlier.value, 2.5f);
}

TEST(TweenCallbacks, KillAllFromACallbackCompletesTheOthersOnce) {
    TweenService service;
    Field a, b;
    int aCompletions = 0, bCompletions = 0;
    Linear(service, a, 10, 1).OnComplete([&] {
        ++aCompletions;
        // This also reaches the tween whose callback is running. It must not complete a second
        // time, or the callback would call itself again. The other tween jumps from 1 s of 5
        // straight to its end.
        service.KillAll(Complete::Yes);
    });
    Linear(service, b, 10, 5).OnComplete([&] { ++bCompletions; });
    service.Advance(1, 1);
    service.Advance(10, 10);
    EXPECT_EQ(aCompletions, 1);
    EXPECT_EQ(bCompletions, 1);
    EXPECT_EQ(b.value, 10.0f);
    EXPECT_EQ(service.ActiveCount(), 0u);
}

TEST(TweenCallbacks, ThrowingSetterIsLoggedAndKillsOnlyItsTween) {
    LogCapture log;
    TweenService service;
    Field good;
    // Made before the good tween, so the throw happens first and the good tween has to be stepped
    // in the same Advance despite it.
    Tween bad = service.To<float>([] { return 0.0f; }, [](float) { throw std::runtime_error("setter broke"); }, 1, 1);
    Linear(service, good, 10, 1);
    service.Advance(0.5f, 0.5f);
    EXPECT_TRUE(log.Contains("setter broke"));
    EXPECT_FALSE(bad.IsActive());
    EXPECT_EQ(good.value, 5.0f);
    service.Advance(0.25f, 0.25f);
    EXPECT_EQ(good.value, 7.5f);
}

// ---- Clocks and pausing ----

TEST(TweenClock, UnscaledTweensRunOnRealTime) {
    TweenService service;
    Field scaled, unscaled;
    Linear(service, scaled, 10, 1);
    Linear(service, unscaled, 10, 1).SetUpdate(UpdateTime::Unscaled);
    service.Advance(0, 0.5f); // game paused (time scale 0)
    EXPECT_EQ(scaled.value, 0.0f);
    EXPECT_EQ(unscaled.value, 5.0f);
    // The two clocks get different steps, so mixing them up shows: scaled time is 0.25 s in all,
    // real time 0.5 + 0.125 = 0.625 s.
    service.Advance(0.25f, 0.125f);
    EXPECT_EQ(scaled.value, 2.5f);
    EXPECT_EQ(unscaled.value, 6.25f);
}

TEST(TweenClock, PausedTweenHoldsUntilPlayedAndNegativeTimeIsIgnored) {
    TweenService service;
    Field field;
    Tween tween = Linear(service, field, 10, 1);
    service.Advance(0.5f, 0.5f);
    tween.Pause();
    EXPECT_FALSE(tween.IsPlaying());
    EXPECT_TRUE(tween.IsActive());
    // Time that passes during the pause is not made up later: the tween goes on from 5 once
    // played.
    service.Advance(1, 1);
    EXPECT_EQ(field.value, 5.0f);
    tween.Play();
    // Applied as it stands, this step would take the tween back to or before its start.
    service.Advance(-3, -3);
    EXPECT_EQ(field.value, 5.0f);
    service.Advance(0.25f, 0.25f);
    // 0.5 s + 0.25 s: neither the paused second nor the negative step has counted.
    EXPECT_EQ(field.value, 7.5f);
}

} // namespace
} // namespace skiff::engine
