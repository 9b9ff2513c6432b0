#pragma once
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Utilities/SharedObject.h"

// The shape of a line strip: width along its length (curve × multiplier), colour along its length,
// the extra vertices that round corners and ends, how it faces and how its U coordinate runs.
// Shared between an owner and the geometry jobs that read it: never written while shared; every
// writer first takes its own object through Unshare and stores the result in its owner. The count
// is the only state several threads touch.
class LineParameters : public ThreadSharedObject<LineParameters>
{
public:
    enum Alignment
    {
        kAlignView = 0,
        kAlignTransformZ = 1
    };
    enum TextureMode
    {
        kTextureStretch = 0,
        kTextureTile = 1,
        kTextureDistributePerSegment = 2,
        kTextureRepeatPerSegment = 3
    };

    float widthMultiplier;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices;
    int32_t numCapVertices;
    int32_t alignment;
    int32_t textureMode;
    bool generateLightingData;

    explicit LineParameters(MemLabelId label);
    // The defaults of every stored field; the curve's wrap modes and rotation order stay.
    virtual void Reset();

    // A new object with count 1 and the given label (alignment 16).
    static LineParameters* Create(MemLabelId label);
    // The object to write: shared itself when only its owner holds it, otherwise a copy with count 1
    // while one reference of shared is given back (which may free it).
    static LineParameters* Unshare(LineParameters* shared);

    // The widths of an older record given at its two ends: the multiplier takes the wider end when
    // that exceeds 1, and the curve runs linearly between the ends relative to it.
    void SetWidthFromEnds(float startWidth, float endWidth);

    static const char* GetTypeString() { return "LineParameters"; }
    // Defined for the binary, tolerant, type-tree and reference kinds (in the source file).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Rebuilds the width and colour fields from a record of the layout before they existed.
    void ConvertLegacyFields(float startWidth, float endWidth, ColorRGBA32 startColor, ColorRGBA32 endColor);
};
