#include "Runtime/ParticleSystem/Modules/UVModule.h"

UVModule::UVModule(MemLabelId label) : frameOverTime(label), startFrame(label), sprites(label), runtimeSprites(label)
{
    Reset();
}

void UVModule::Reset()
{
    enabled = false;
    mode = 0;
    frameOverTime.Reset(kMinMaxCurveCurve, 0.9999f);
    startFrame.Reset(kMinMaxCurveConstant, 0.0f);
    tilesX = 1;
    tilesY = 1;
    animationType = 0;
    rowIndex = 0;
    cycles = 1.0f;
    uvChannelMask = -1;
    flipU = 0.0f;
    flipV = 0.0f;
    randomRow = true;
    // Exactly one entry: the first one is kept, null when there was none.
    const int32_t first = sprites.empty() ? 0 : sprites[0];
    sprites.resize_initialized(1, 0);
    sprites[0] = first;
}
