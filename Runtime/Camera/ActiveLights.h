#pragma once
// The lights one camera renders with: one record per light that matters for the camera, in the
// order directional (the main light first when there is one), visible spot, visible point, spot
// lights just outside the view, point lights just outside the view, with the size of each range.
// Every record holds one counted reference on its light data, which ReleaseLights gives back.
// Built by the camera's light culling (a job), read by the render loops after its fence.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class SharedLightData;

struct ActiveLight
{
    SharedLightData* lightData = nullptr;
    // probeOcclusionLightIndex, occlusionMaskChannel, lightmapBakeType, mixedLightingMode.
    int32_t bakingOutput[4] = {-1, -1, 4, 2};
    int32_t isBaked = 0;
    // Filled by the shadow passes.
    int32_t shadowIndex = -1;
    bool castsShadows = false;
    bool visible = false;
    // 2 baked or area, 1 mixed with mixed mode 1, 0 otherwise.
    int32_t lightmapState = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool crossesNearPlane = false;
    bool crossesFarPlane = false;
    AABB bounds;
    // Viewport fractions (x, y, width, height); the second is the right eye's in stereo.
    Vector4f screenRects[2];
    bool stereo = false;
    bool hasCookie = false;
    TextureBindingInfo cookieBinding;
    int32_t renderMode = 0;
    int32_t type = 2;
    // Centre in xyz, radius in w.
    Vector4f boundingSphere;
    Vector3f position;
    // The light's range, the area range for area lights.
    float range = 0.0f;
    float brightness = 0.0f;
    bool fadingOnly = false;
    float fade = 1.0f;
};

// Room for records is made where every field of each is about to be written (the light culling
// sizes its list and the culling jobs fill the records in place): default values written first
// would only be overwritten, and on the scheduling thread they cost the records' cache lines a
// trip to that thread and back to the jobs'. So room for records is left unset, as for plain
// elements; the records are trivially copyable and destructible, which makes that safe.
template<>
void dynamic_array<ActiveLight>::resize_uninitialized(size_t n, bool exact);

struct ActiveLights
{
    dynamic_array<ActiveLight> lights{kMemTempJobAlloc};
    bool hasMainLight = false;
    uint64_t numDirLights = 0;
    uint64_t numSpotLights = 0;
    uint64_t numPointLights = 0;
    uint64_t numOffscreenSpotLights = 0;
    uint64_t numOffscreenPointLights = 0;
    bool hasDirectionalShadowLights = false;
    bool isDirectionalLightMixedMode2 = false;
    bool isLocalLightMixedMode2 = false;

    ActiveLights() = default;
    ~ActiveLights() { ReleaseLights(); }
    // Records carry references: copy with CopyWithReferences.
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    // The main light, or null.
    const ActiveLight* GetMainLight() const { return hasMainLight && !lights.empty() ? &lights[0] : nullptr; }
    // Copies the other list's records and counts, each record with a reference of its own.
    void CopyWithReferences(const ActiveLights& other);
    // Gives back every record's reference and empties the list.
    void ReleaseLights();
};
