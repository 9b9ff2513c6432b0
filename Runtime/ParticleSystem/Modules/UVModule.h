#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Utilities/DynamicArray.h"

// One sprite of the runtime sprite table: its rectangle on the texture, its pivot and the scale of
// its size against the particle size.
struct UVModuleSpriteRecord
{
    float uMin, vMin, uMax, vMax;
    float pivotX, pivotY;
    float sizeScaleX, sizeScaleY;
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

    explicit UVModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
