#pragma once
// ParticleSystem: a UI graphic that emits and simulates particles and draws each as a quad in its colour
// (textured when it has a texture). Emission is a rate over time plus bursts at set times of each cycle;
// every particle has a lifetime, a start speed in a direction spread around "up", a start size and colour,
// feels a constant gravity, and eases its colour and size towards end values over its life. The simulation
// runs at its own speed, in game time or (as every animated component can) in real time, and keeps its
// particles in arrays of fields, so a frame walks memory once.

#include "engine/assets/Texture.h"
#include "engine/base/Math.h"
#include "engine/object/AnimatedComponent.h"
#include "engine/ui/Graphic.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace skiff::engine {

struct ParticleBurst {
    float time = 0; // seconds into each cycle
    int count = 0;
};

class ParticleSystem : public MaskableGraphic, public Animated {
    SKIFF_COMPONENT(ParticleSystem)
public:
    // ---- Settings (template fields). Negative or non-finite values are read as 0 (and logged once). ----
    float duration = 5; // seconds per cycle
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 2;
    float startSpeed = 100; // design units per second
    float startSize = 10;
    Color startColor = Color::White();
    float spreadAngle = 30; // degrees either side of straight up
    Vector2 gravity;        // design units per second squared
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;
    bool useColorOverLifetime = false;
    Color endColor = Color::White();
    float endSizeMultiplier = 1; // the size at the end of a life, as a share of the start size
    float simulationSpeed = 1;
    std::shared_ptr<Texture> texture;
    int randomSeed = 1;

    // ---- Playing ----
    void Play();
    // Emission ends; live particles live out their lives.
    void Stop();
    // Removes every live particle; emission goes on when playing.
    void Clear();
    // Clear, back to the cycle's start, Play.
    void Restart();
    bool IsPlaying() const { return mPlaying; }
    // Playing, or particles still alive.
    bool IsAlive() const { return mPlaying || !mAge.empty(); }
    int ParticleCount() const { return static_cast<int>(mAge.size()); }
    float Time() const { return mTime; }

    // Advances the simulation by `delta` seconds (before the simulation speed); what each frame does.
    void Simulate(float delta);

    // The live particles, for drawing and tests: field arrays of equal length.
    const std::vector<float>& PositionsX() const { return mX; }
    const std::vector<float>& PositionsY() const { return mY; }
    const std::vector<float>& Ages() const { return mAge; }

    const Texture* MainTexture() const override { return texture.get(); }
    static std::vector<FieldInfo> Fields();

protected:
    void Awake() override;
    void Update() override;
    void OnPopulateMesh(VertexHelper& helper) override;

private:
    struct Checked; // the settings with bad values replaced
    Checked CheckSettings();
    void Emit(int count, const Checked& settings);
    float Random01();

    bool mPlaying = false;
    bool mWarned = false;
    float mTime = 0;      // seconds into the current cycle
    float mEmitCarry = 0; // fraction of a particle owed by the rate
    uint32_t mRandomState = 0;
    std::vector<float> mX, mY, mVX, mVY, mAge, mLifetime;
};

} // namespace skiff::engine
