/*
 * Holds the defaults, copy-on-write step, legacy conversion and stored layout of a line's shape
 * settings. Construction runs Reset, so an object is usable before anything is read into it. A
 * writer passes its object through Unshare and changes the one it gets back, which keeps
 * concurrent readers on unchanged data. Transfer moves the fields in a fixed order and, for old
 * records, hands the legacy ends to ConvertLegacyFields, which rebuilds width and colour from
 * them. A new stored field has to be handled in Reset, Unshare and Transfer alike.
 */
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

LineParameters::LineParameters(MemLabelId label)
    : ThreadSharedObject<LineParameters>(label), widthMultiplier(1.0f), numCornerVertices(0), numCapVertices(0),
      alignment(kAlignView), textureMode(kTextureStretch), generateLightingData(false)
{
    // The label has to be in place before Reset adds the first key, so that the key storage is
    // charged to the same label as the object.
    widthCurve.m_Curve.set_memory_label(label);
    // The qualified call names this class's version outright; during construction an override in a
    // derived class would not run anyway.
    LineParameters::Reset();
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    widthCurve.m_Curve.clear();
    widthCurve.AddKey(Keyframe(0.0f, 1.0f));
    // Both caches may hold data computed from the earlier keys, so they are dropped whenever the
    // key array is edited directly.
    widthCurve.cache.Invalidate();
    widthCurve.clampCache.Invalidate();
    const GradientColorKey colors[2] = {{ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = kAlignView;
    textureMode = kTextureStretch;
    generateLightingData = false;
}

LineParameters* LineParameters::Create(MemLabelId label)
{
    return ZELKO_NEW_ALIGNED(LineParameters, label, 16)(label);
}

// Copies only when someone else also holds the object. With a count of 2, the caller leaves with a
// copy at count 1 and the old object drops to 1 for the other holder. The caller must store the
// result, since its reference to the old object is gone.
LineParameters* LineParameters::Unshare(LineParameters* shared)
{
    // A count of 1 means the caller's reference is the only one, so nobody else can be reading
    // while it writes.
    if (shared->GetRefCount() == 1)
        return shared;
    LineParameters* copy = Create(shared->GetMemoryLabel());
    copy->widthMultiplier = shared->widthMultiplier;
    // The key array keeps its own label, set before assign so the copied keys are allocated under
    // it.
    copy->widthCurve.m_Curve.set_memory_label(shared->widthCurve.m_Curve.get_memory_label());
    copy->widthCurve.m_Curve.assign(shared->widthCurve.m_Curve.begin(), shared->widthCurve.m_Curve.end());
    copy->widthCurve.cache = shared->widthCurve.cache;
    copy->widthCurve.clampCache = shared->widthCurve.clampCache;
    copy->widthCurve.m_PreInfinity = shared->widthCurve.m_PreInfinity;
    copy->widthCurve.m_PostInfinity = shared->widthCurve.m_PostInfinity;
    copy->widthCurve.m_RotationOrder = shared->widthCurve.m_RotationOrder;
    copy->colorGradient = shared->colorGradient;
    copy->numCornerVertices = shared->numCornerVertices;
    copy->numCapVertices = shared->numCapVertices;
    copy->alignment = shared->alignment;
    copy->textureMode = shared->textureMode;
    copy->generateLightingData = shared->generateLightingData;
    // Released last, because this may free the object that the lines above read from.
    shared->Release();
    return copy;
}

// Normalises the curve by the multiplier. Ends 0.5 and 4 give multiplier 4 with keys 0.125 and 1;
// ends 0.2 and 0.5 keep multiplier 1 and store the widths as they are. The floor of 1 also avoids
// dividing by zero when both ends are 0.
void LineParameters::SetWidthFromEnds(float startWidth, float endWidth)
{
    const float widest = startWidth > endWidth ? startWidth : endWidth;
    widthMultiplier = widest > 1.0f ? widest : 1.0f;
    widthCurve.m_Curve.clear();
    widthCurve.AddKey(Keyframe(0.0f, startWidth / widthMultiplier));
    widthCurve.AddKey(Keyframe(1.0f, endWidth / widthMultiplier));
    widthCurve.cache.Invalidate();
    widthCurve.clampCache.Invalidate();
}

void LineParameters::ConvertLegacyFields(float startWidth, float endWidth, ColorRGBA32 startColor, ColorRGBA32 endColor)
{
    SetWidthFromEnds(startWidth, endWidth);
    auto toFloat = [](ColorRGBA32 c) { return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); };
    const ColorRGBAf start = toFloat(startColor), end = toFloat(endColor);
    const GradientColorKey colors[2] = {{start, 0.0f}, {end, 1.0f}};
    // Gradients keep alpha in separate keys, so each end's alpha is passed again here.
    const GradientAlphaKey alphas[2] = {{start.a, 0.0f}, {end.a, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
}

template<class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    // The local carries the value both ways: a writing transfer stores it, a reading one replaces
    // it, and the assignment afterwards is harmless when nothing was read.
    int32_t value = alignment;
    transfer.Transfer(value, "alignment");
    alignment = value;
    value = textureMode;
    transfer.Transfer(value, "textureMode");
    textureMode = value;
    transfer.Transfer(generateLightingData, "generateLightingData");
    // Pads after the single-byte bool so that whatever follows starts aligned.
    transfer.Align();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        // Runs after the current fields because it overwrites the multiplier, curve and gradient
        // they left; the vertex counts, alignment and texture mode stay as transferred.
        if (transfer.IsStoredVersionAtMost(1))
        {
            // What a record lacking a legacy field reads as: width 1, white.
            float startWidth = 1.0f, endWidth = 1.0f;
            ColorRGBA32 startColor(255, 255, 255, 255), endColor(255, 255, 255, 255);
            transfer.Transfer(startWidth, "startWidth");
            transfer.Transfer(endWidth, "endWidth");
            transfer.Transfer(startColor, "m_StartColor");
            transfer.Transfer(endColor, "m_EndColor");
            ConvertLegacyFields(startWidth, endWidth, startColor, endColor);
        }
    }
}

template void LineParameters::Transfer(BinaryReadTransfer&);
template void LineParameters::Transfer(BinaryWriteTransfer&);
template void LineParameters::Transfer(SafeReadTransfer&);
template void LineParameters::Transfer(TypeTreeTransfer&);
template void LineParameters::Transfer(PPtrRemapTransfer&);
