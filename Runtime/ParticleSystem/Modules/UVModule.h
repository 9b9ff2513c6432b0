#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystemParticles;
class Renderer;

// One sprite of the runtime sprite table: its rectangle on the texture, its pivot and the scale of
// its size against the particle size.
struct UVModuleSpriteRecord
{
    float uMin, vMin, uMax, vMax;
    float pivotX, pivotY;
    float sizeScaleX, sizeScaleY;
};

// One stored entry of the sprite list: a reference expected to name a sprite. A plain value.
struct UVModuleSpriteData
{
    PPtr<Object> sprite;

    static const char* GetTypeString() { return "SpriteData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(sprite, "sprite"); }
};

// Texture-sheet animation: which tile of a sheet (or which sprite) a particle shows over its
// lifetime. Reset restores the defaults; main thread writes, jobs read.
class UVModule : public ParticleSystemModule
{
public:
    int32_t mode;
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX;
    int32_t tilesY;
    int32_t animationType;
    int32_t rowIndex;
    float cycles;
    int32_t uvChannelMask;
    // Probabilities in [0, 1] that a particle shows its texture mirrored.
    float flipU;
    float flipV;
    bool randomRow;
    // Instance IDs of the sprites (0: none); never empty after Reset.
    dynamic_array<int32_t> sprites;
    // The sprites as the renderer reads them, filled when the sprites resolve; empty otherwise.
    dynamic_array<UVModuleSpriteRecord> runtimeSprites;
    // Whether this module has put a texture into its renderer's own property sheet (not stored).
    bool rendererTextureSet;

    explicit UVModule(MemLabelId label);
    void Reset();
    // rowIndex kept within the sheet's rows.
    void CheckConsistency();

    // Each particle's position along the sheet's frames, in [0, 1), for particles [0, count)
    // and the lanes up to the next four; positions holds that many.
    void Evaluate(const ParticleSystemParticles& particles, float* positions) const;
    template<class Ops>
    void EvaluateLanes(const ParticleSystemParticles& particles, float* positions) const;
    // Rebuilds the sprite table from the sprite list in sprite mode and puts the first sprite's
    // texture into the renderer's own sheet as "_MainTex"; outside sprite mode releases that
    // sheet once when it was set. Main thread, before the renderer's geometry jobs.
    void UpdateSpriteRenderData(Renderer& renderer);

    static const char* GetTypeString() { return "UVModule"; }
    // Every field is kept in range right after it is visited, the write included; rowIndex and
    // uvChannelMask are stored as held.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        const auto clampSwitch = [](int32_t value) { return value < 0 ? 0 : (value > 1 ? 1 : value); };
        const auto clampUnit = [](float value) { return !(value >= 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value); };
        transfer.Transfer(mode, "mode");
        mode = clampSwitch(mode);
        transfer.Transfer(frameOverTime, "frameOverTime");
        frameOverTime.ClampFrameScalars();
        transfer.Transfer(startFrame, "startFrame");
        startFrame.ClampFrameScalars();
        transfer.Transfer(tilesX, "tilesX");
        tilesX = tilesX > 0 ? tilesX : 1;
        transfer.Transfer(tilesY, "tilesY");
        tilesY = tilesY > 0 ? tilesY : 1;
        transfer.Transfer(animationType, "animationType");
        animationType = clampSwitch(animationType);
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        cycles = cycles >= 1.0f ? cycles : 1.0f;
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(flipU, "flipU");
        flipU = clampUnit(flipU);
        transfer.Transfer(flipV, "flipV");
        flipV = clampUnit(flipV);
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
        // In memory the list holds bare instance IDs; stored, each sits in its own record.
        dynamic_array<UVModuleSpriteData> stored(kMemTempAlloc);
        stored.resize_initialized(sprites.size(), UVModuleSpriteData{});
        for (size_t i = 0; i < sprites.size(); ++i)
            stored[i].sprite.SetInstanceID(sprites[i]);
        transfer.Transfer(stored, "sprites");
        transfer.Align();
        sprites.resize_initialized(stored.size(), 0);
        for (size_t i = 0; i < stored.size(); ++i)
            sprites[i] = stored[i].sprite.GetInstanceID();
    }
};
