#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Utilities/DynamicArray.h"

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
    int32_t flipU;
    int32_t flipV;
    bool randomRow;
    // Instance IDs of the sprites (0: none); never empty after Reset.
    dynamic_array<int32_t> sprites;

    explicit UVModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
