#pragma once
// The lens flares of the scene, made with the render manager: one record per light or flare layer
// with a flare, under a handle (never -1) its owner keeps. The records are drawn by the flare
// pass, which comes later; until then the manager only keeps them. Main thread only.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"

class Transform;

// The lens-flare asset lights and flare layers refer to; its content comes with the flares.
class Flare
{
public:
    static const char* GetTypeString() { return "Flare"; }
};

class FlareManager
{
public:
    struct FlareRecord
    {
        int32_t handle = -1;
        PPtr<Flare> flare;
        const Transform* transform = nullptr;
        bool directional = false;
        ColorRGBAf color;
        uint32_t layerMask = 0;
        uint32_t ignoreLayerMask = 0;
        float brightness = 0.0f;
        float fadeSpeed = 0.0f;
    };

    int32_t AddFlare();
    // Ignores a handle it did not hand out.
    void UpdateFlare(int32_t handle, PPtr<Flare> flare, const Transform& transform, bool directional, const ColorRGBAf& color,
                     uint32_t layerMask, uint32_t ignoreLayerMask, float brightness, float fadeSpeed);
    void RemoveFlare(int32_t handle);
    const FlareRecord* FindFlare(int32_t handle) const;
    const std::vector<FlareRecord>& GetFlares() const { return m_Flares; }

private:
    std::vector<FlareRecord> m_Flares;
    int32_t m_NextHandle = 0;
};

FlareManager* GetFlareManagerPtr();
