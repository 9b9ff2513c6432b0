#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

// Trails behind particles (mode 0) or ribbons between them, with their widths, colours and
// lifetimes. Reset restores the defaults; main thread writes, jobs read.
class TrailModule : public ParticleSystemModule
{
public:
    int32_t mode;
    float ratio;
    MinMaxCurve lifetime;
    float minVertexDistance;
    int32_t textureMode;
    int32_t ribbonCount;
    bool worldSpace;
    bool dieWithParticles;
    bool sizeAffectsWidth;
    bool sizeAffectsLifetime;
    bool inheritParticleColor;
    bool generateLightingData;
    bool splitSubEmitterRibbons;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;

    explicit TrailModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "TrailModule"; }
    // Every field is kept in range right after it is visited, the write included; a tolerant read
    // keeps the present value of a field the data lacks.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(mode, "mode");
        mode = mode < 0 ? 0 : (mode > 1 ? 1 : mode);
        transfer.Transfer(ratio, "ratio");
        ratio = !(ratio >= 0.0f) ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
        transfer.Transfer(lifetime, "lifetime");
        lifetime.ClampScalarsToUnit();
        transfer.Transfer(minVertexDistance, "minVertexDistance");
        minVertexDistance = minVertexDistance > 0.0f ? minVertexDistance : 0.0f;
        transfer.Transfer(textureMode, "textureMode");
        textureMode = textureMode < 0 ? 0 : (textureMode > 3 ? 3 : textureMode);
        transfer.Transfer(ribbonCount, "ribbonCount");
        ribbonCount = ribbonCount > 0 ? ribbonCount : 1;
        transfer.Transfer(worldSpace, "worldSpace");
        transfer.Transfer(dieWithParticles, "dieWithParticles");
        transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
        transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
        transfer.Transfer(inheritParticleColor, "inheritParticleColor");
        transfer.Transfer(generateLightingData, "generateLightingData");
        transfer.Transfer(splitSubEmitterRibbons, "splitSubEmitterRibbons");
        transfer.Align();
        transfer.Transfer(colorOverLifetime, "colorOverLifetime");
        transfer.Transfer(widthOverTrail, "widthOverTrail");
        widthOverTrail.ClampScalarsNonNegative();
        transfer.Transfer(colorOverTrail, "colorOverTrail");
    }
};
