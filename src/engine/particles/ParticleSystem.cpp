// Emission, simulation and drawing of a particle system.
#include "engine/particles/ParticleSystem.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/AssetField.h"
#include "engine/ui/VertexHelper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace skiff::engine {

namespace {

// A particle system past this many would be a settings mistake; it keeps memory bounded.
constexpr int PARTICLE_LIMIT = 100000;
// Bounds the work of one long step. A looping system of duration 0.5 given a step of 10 covers 8
// cycles, or 4 seconds, and emits nothing for the other 6.
constexpr int MAX_CYCLES_PER_STEP = 8;

} // namespace

// Settings after checking. Simulate and Emit work from this copy, so the public fields keep
// whatever was assigned to them.
struct ParticleSystem::Checked {
    float duration, startLifetime, startSpeed, startSize, spreadAngle, rateOverTime, endSizeMultiplier, simulationSpeed;
    int maxParticles;
    Vector2 gravity;
};

// Runs on every step, since the fields can change at any time. Bad numbers become 0 and are
// reported once per system; maxParticles and gravity are corrected silently, and gravity may be
// negative.
ParticleSystem::Checked ParticleSystem::CheckSettings() {
    bool bad = false;
    std::string problems;
    auto check = [&](float value, const char* name) {
        if (std::isfinite(value) && value >= 0) return value;
        bad = true;
        problems += std::string(problems.empty() ? "" : ", ") + name + " " + std::to_string(value);
        return 0.0f;
    };
    Checked checked{};
    checked.duration = check(duration, "duration");
    checked.startLifetime = check(startLifetime, "startLifetime");
    checked.startSpeed = check(startSpeed, "startSpeed");
    checked.startSize = check(startSize, "startSize");
    checked.spreadAngle = check(spreadAngle, "spreadAngle");
    checked.rateOverTime = check(rateOverTime, "rateOverTime");
    checked.endSizeMultiplier = check(endSizeMultiplier, "endSizeMultiplier");
    checked.simulationSpeed = check(simulationSpeed, "simulationSpeed");
    checked.maxParticles = std::clamp(maxParticles, 0, PARTICLE_LIMIT);
    checked.gravity = {std::isfinite(gravity.x) ? gravity.x : 0.0f, std::isfinite(gravity.y) ? gravity.y : 0.0f};
    if (bad && !mWarned) {
        mWarned = true;
        Log::Warning("ParticleSystem '" + GetScreenObject().Name() + "': " + problems +
                     " must be finite and 0 or more; 0 is used");
    }
    return checked;
}

float ParticleSystem::Random01() {
    // xorshift32: cheap, and the same seed gives the same effect in every run.
    uint32_t x = mRandomState != 0 ? mRandomState : 0x9E3779B9u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    mRandomState = x;
    // Keeps the upper 24 bits, which a float holds exactly, so the result is at least 0 and stays
    // below 1.
    return static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Awake() {
    mRandomState = static_cast<uint32_t>(randomSeed);
    if (playOnAwake) Play();
}

void ParticleSystem::Play() { mPlaying = true; }

// Ends emission only. Live particles go on ageing and moving, and the cycle time is kept, so Play
// resumes where it stopped.
void ParticleSystem::Stop() { mPlaying = false; }

void ParticleSystem::Clear() {
    // The six arrays are parallel: one index is one particle, so they must always change length
    // together.
    for (auto* field : {&mX, &mY, &mVX, &mVY, &mAge, &mLifetime}) field->clear();
    SetVerticesDirty();
}

// Rewinds the cycle as well as the particles. Play alone does not: a finished system that does not
// loop would stop again on its next step.
void ParticleSystem::Restart() {
    Clear();
    mTime = 0;
    mEmitCarry = 0;
    mRandomState = static_cast<uint32_t>(randomSeed);
    Play();
}

void ParticleSystem::Update() { Simulate(FrameTimeOf(GetWorld().Services())); }

void ParticleSystem::Emit(int count, const Checked& settings) {
    // Capped to the free room; a full system or a negative burst count gives 0 or less and emits
    // nothing.
    count = std::min(count, settings.maxParticles - ParticleCount());
    if (count <= 0 || !(settings.startLifetime > 0)) return;
    const float spread = settings.spreadAngle * std::numbers::pi_v<float> / 180.0f;
    for (int i = 0; i < count; ++i) {
        // Centred on 90 degrees, along +y. With a spreadAngle of 30, random values 0, 0.5 and
        // nearly 1 give 60, 90 and almost 120 degrees.
        float angle = std::numbers::pi_v<float> / 2 + (Random01() * 2 - 1) * spread;
        mX.push_back(0);
        mY.push_back(0);
        mVX.push_back(std::cos(angle) * settings.startSpeed);
        mVY.push_back(std::sin(angle) * settings.startSpeed);
        mAge.push_back(0);
        mLifetime.push_back(settings.startLifetime);
    }
}

void ParticleSystem::Simulate(float delta) {
    const Checked settings = CheckSettings();
    if (!std::isfinite(delta) || delta <= 0) return;
    const float dt = delta * settings.simulationSpeed;
    if (dt <= 0) return;

    // Age and move the live particles first, so the ones born in this step start at their origin.
    size_t count = mAge.size();
    const float gx = settings.gravity.x * dt, gy = settings.gravity.y * dt;
    for (size_t i = 0; i < count;) {
        mAge[i] += dt;
        if (mAge[i] >= mLifetime[i]) {
            // Swap-remove: order does not matter to a cloud of particles.
            --count;
            for (auto* field : {&mX, &mY, &mVX, &mVY, &mAge, &mLifetime}) (*field)[i] = (*field)[count];
            // The index stays put because the particle just moved into this place has not been
            // aged yet.
            continue;
        }
        // Velocity changes before position, so gravity already counts in this step: from rest,
        // gravity -10 and dt 0.1 give velocity -1 and a move of -0.1.
        mVX[i] += gx;
        mVY[i] += gy;
        mX[i] += mVX[i] * dt;
        mY[i] += mVY[i] * dt;
        ++i;
    }
    for (auto* field : {&mX, &mY, &mVX, &mVY, &mAge, &mLifetime}) field->resize(count);

    // Emission, cycle by cycle: bursts fire when the cycle's time reaches theirs (one at 0 on the
    // cycle's first step); a long step spans at most a few cycles, the rest of it is dropped.
    float remaining = dt;
    for (int cycles = 0; mPlaying && remaining > 0 && cycles < MAX_CYCLES_PER_STEP; ++cycles) {
        const bool timed = settings.duration > 0;
        // Cut at the end of the cycle, so the rest of the step belongs to the next one.
        const float span = timed ? std::min(remaining, settings.duration - mTime) : remaining;
        const float start = mTime, end = mTime + span;
        // The start is included and the end is not, so a burst on the border of two steps fires
        // once: at 0.1 it belongs to the step from 0.1 to 0.2, not the one before.
        for (const ParticleBurst& burst : bursts)
            if (burst.time >= start && burst.time < end) Emit(burst.count, settings);
        // The fraction is carried over so low rates still emit: rate 10 with a span of 0.05 owes
        // 0.5, giving none now and one next time. Whole particles that find no room are not owed
        // later.
        float owed = mEmitCarry + settings.rateOverTime * span;
        int whole = static_cast<int>(std::min(owed, static_cast<float>(PARTICLE_LIMIT)));
        mEmitCarry = owed - static_cast<float>(whole);
        Emit(whole, settings);
        remaining -= span;
        mTime = end;
        // With duration 0 the whole step is one cycle and the system then stops, even when looping
        // is set.
        if (!timed || mTime >= settings.duration) {
            if (looping && timed) {
                mTime = 0;
            } else {
                mPlaying = false;
            }
        }
    }
    SetVerticesDirty();
}

void ParticleSystem::OnPopulateMesh(VertexHelper& helper) {
    helper.Clear();
    const Color tint = GetColor();
    // Reads the public fields rather than a checked copy, so the same limits are applied again
    // here.
    const float endSize = std::isfinite(endSizeMultiplier) && endSizeMultiplier >= 0 ? endSizeMultiplier : 0.0f;
    const float size = std::isfinite(startSize) && startSize >= 0 ? startSize : 0.0f;
    for (size_t i = 0; i < mAge.size(); ++i) {
        float life = mLifetime[i] > 0 ? mAge[i] / mLifetime[i] : 1.0f;
        Color color = startColor;
        if (useColorOverLifetime) color = Lerp(startColor, endColor, life);
        Color32 shown = Color32::From(Color{tint.r * color.r, tint.g * color.g, tint.b * color.b, tint.a * color.a});
        // Size runs in a straight line from full to the end multiplier. Size 10 with multiplier
        // 0.5 at half its life gives half 3.75, a quad 7.5 wide.
        float half = size * (1 + (endSize - 1) * life) / 2;
        std::array<UIVertex, 4> quad;
        // Corners and texture coordinates are matched by index, so both lists must keep the same
        // order.
        const Vector2 corners[4] = {{-half, half}, {half, half}, {half, -half}, {-half, -half}};
        const Vector2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (size_t c = 0; c < 4; ++c) {
            quad[c].position = {mX[i] + corners[c].x, mY[i] + corners[c].y, 0};
            quad[c].color = shown;
            quad[c].uv0 = uvs[c];
        }
        helper.AddUIVertexQuad(quad);
    }
}

std::vector<FieldInfo> ParticleSystem::Fields() {
    // Starts from the base class's list, so inherited settings stay in it. A new public setting
    // needs its own entry below to appear.
    std::vector<FieldInfo> fields = MaskableGraphic::Fields();
    fields.push_back(Field("duration", &ParticleSystem::duration));
    fields.push_back(Field("looping", &ParticleSystem::looping));
    fields.push_back(Field("playOnAwake", &ParticleSystem::playOnAwake));
    fields.push_back(Field("startLifetime", &ParticleSystem::startLifetime));
    fields.push_back(Field("startSpeed", &ParticleSystem::startSpeed));
    fields.push_back(Field("startSize", &ParticleSystem::startSize));
    fields.push_back(Field("startColor", &ParticleSystem::startColor));
    fields.push_back(Field("spreadAngle", &ParticleSystem::spreadAngle));
    fields.push_back(Field("gravity", &ParticleSystem::gravity));
    fields.push_back(Field("rateOverTime", &ParticleSystem::rateOverTime));
    fields.push_back(ListField("bursts", &ParticleSystem::bursts,
                               {Element("time", &ParticleBurst::time), Element("count", &ParticleBurst::count)}));
    fields.push_back(Field("maxParticles", &ParticleSystem::maxParticles));
    fields.push_back(Field("useColorOverLifetime", &ParticleSystem::useColorOverLifetime));
    fields.push_back(Field("endColor", &ParticleSystem::endColor));
    fields.push_back(Field("endSizeMultiplier", &ParticleSystem::endSizeMultiplier));
    fields.push_back(Field("simulationSpeed", &ParticleSystem::simulationSpeed));
    fields.push_back(AssetField("texture", &ParticleSystem::texture));
    fields.push_back(Field("randomSeed", &ParticleSystem::randomSeed));
    return fields;
}

} // namespace skiff::engine
