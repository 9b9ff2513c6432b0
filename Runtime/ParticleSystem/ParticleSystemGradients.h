#pragma once
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Serialization/TransferFlags.h"

// Modes of a MinMaxGradient.
enum MinMaxGradientState : uint16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
    kMinMaxGradientRandomColor = 4
};

// A colour particle parameter: one colour, a gradient over normalised time, a random blend of two
// colours or of two gradients, or a gradient sampled at a random time. Every mode other than 0 and
// 2 (values above 4 evaluate as 4) has maxGradient, mode 3 also minGradient, from SetMode on;
// gradients a later mode does not use stay allocated and are stored as default gradients.
// Evaluation only reads, so jobs may evaluate one value while nobody changes it.
class MinMaxGradient
{
public:
    MemLabelId label;
    Gradient* minGradient;
    Gradient* maxGradient;
    ColorRGBAf minColor;
    ColorRGBAf maxColor;
    uint16_t minMaxState;

    explicit MinMaxGradient(MemLabelId memLabel = kMemParticles);
    MinMaxGradient(const MinMaxGradient& other);
    MinMaxGradient& operator=(const MinMaxGradient& other);
    ~MinMaxGradient();

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // White colours, default gradients, then SetMode.
    void Reset(uint16_t mode);
    void SetMode(uint16_t mode);
    Gradient& EnsureMaxGradient();
    Gradient& EnsureMinGradient();
    bool NeedsMaxGradient() const { return minMaxState != kMinMaxGradientColor && minMaxState != kMinMaxGradientTwoColors; }
    bool NeedsMinGradient() const { return minMaxState == kMinMaxGradientTwoGradients; }

    // The evaluation tables of the gradients in use: max into tables[0], min into tables[1].
    void PrepareForEvaluation(OptimizedGradient tables[2]) const;

    // Four packed colours for four times and four random factors. The instance says which
    // gradients evaluate stepped; EvaluateMinMaxGradient4 picks it from the gradients' modes.
    template<bool MaxFixed, bool MinFixed>
    void Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const;
    bool IsMaxFixed() const;
    bool IsMinFixed() const;

private:
    void CopyFrom(const MinMaxGradient& other);
};

void EvaluateMinMaxGradient4(const MinMaxGradient& value, const float times[4], const float randoms[4], ColorRGBA32 out[4]);

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            // Older data kept the two colours as bytes.
            ColorRGBA32 storedMin(255, 255, 255, 255);
            ColorRGBA32 storedMax(255, 255, 255, 255);
            transfer.Transfer(storedMin, "minColor");
            transfer.Transfer(storedMax, "maxColor");
            minColor = ColorRGBAf(storedMin.r / 255.0f, storedMin.g / 255.0f, storedMin.b / 255.0f, storedMin.a / 255.0f);
            maxColor = ColorRGBAf(storedMax.r / 255.0f, storedMax.g / 255.0f, storedMax.b / 255.0f, storedMax.a / 255.0f);
        }
        else
        {
            transfer.Transfer(minColor, "minColor");
            transfer.Transfer(maxColor, "maxColor");
        }
    }
    else
    {
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
    {
        SetMode(minMaxState);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        Gradient storedMax;
        Gradient storedMin;
        transfer.Transfer(storedMax, "maxGradient");
        transfer.Transfer(storedMin, "minGradient");
        SetMode(minMaxState);
        if (NeedsMaxGradient())
            *maxGradient = storedMax;
        if (NeedsMinGradient())
            *minGradient = storedMin;
    }
    else
    {
        Gradient empty;
        transfer.Transfer(NeedsMaxGradient() && maxGradient != nullptr ? *maxGradient : empty, "maxGradient");
        transfer.Transfer(NeedsMinGradient() && minGradient != nullptr ? *minGradient : empty, "minGradient");
    }
}
