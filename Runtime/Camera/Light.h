#pragma once
// A light of the scene: its type, colour, intensity and range, switched with the behaviour's
// enabled flag. Until the light manager and the lighting passes exist nothing reads it while
// rendering; it keeps the values it is given, clamped as every light clamps them, so scripts and
// tests read back what was set. Main thread only.
#include <cstdint>
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"

class Light : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(Light, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    enum Type : int32_t
    {
        kSpot = 0,
        kDirectional = 1,
        kPoint = 2,
        kArea = 3
    };

    Light(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}
    void OnAfterLoad(AwakeFromLoadMode mode) override;

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    int32_t GetLightType() const { return m_Type; }
    // Kept within 0..3.
    void SetLightType(int32_t type);
    float GetIntensity() const { return m_Intensity; }
    // A negative intensity becomes 0.
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    // A negative range becomes 0.
    void SetRange(float range);

    // The graphics settings' intensity convention changed (linear or gamma intensities); the
    // light keeps it for the lighting passes, which do not read it yet.
    void OnLightIntensityConventionChanged(bool useLinearIntensity) { m_UseLinearIntensity = useLinearIntensity; }
    bool GetUseLinearIntensity() const { return m_UseLinearIntensity; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Applies the clamps to whatever was loaded.
    void Validate();

    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_Type = kPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    bool m_UseLinearIntensity = false;
};
