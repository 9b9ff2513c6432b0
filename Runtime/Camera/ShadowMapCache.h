#pragma once
// The shadow maps one camera has rendered this frame, by the owning light's instance ID, with the
// values needed to sample them, so that a later pass of the same camera reuses a light's map. A
// light keeps the first map stored for it. The camera owns the cache; its render loops store and
// look up entries and the camera clears it when the frame's temporary textures go back to the
// pool. Main thread only.
#include <cstdint>
#include <map>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class RenderTexture;
class RenderBufferManager;

// One light's shadow map and the shadow code's sampling values, copied as they are.
struct CachedShadowMap
{
    static constexpr int kMaxCascades = 4;
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[kMaxCascades];
    Vector4f shadowVector;
    uint32_t valueA = 0;
    Vector4f splitData[kMaxCascades];
    uint32_t valueB = 0;
    // The map is the screen-space texture collected from a directional light's cascades, read at
    // the pixel's place on screen, rather than the light's depth map compared at its own
    // coordinate: the receivers pick their shadow keyword by it.
    bool screenSpace = false;
};

class ShadowMapCache
{
public:
    static ShadowMapCache* Create();
    static void Destroy(ShadowMapCache* cache);

    // Gives every stored map back to the pool (each non-null one once), then empties the cache.
    void Clear(RenderBufferManager& pool);
    // Keeps a copy of the record under the light, unless the light already has one: then the
    // stored record stays and false is returned, and the caller still owns the new record's map.
    bool Store(const CachedShadowMap& record, int32_t lightInstanceID);
    // The light's stored record, or null.
    const CachedShadowMap* Find(int32_t lightInstanceID) const;
    size_t GetCount() const { return m_Entries.size(); }

private:
    std::map<int32_t, CachedShadowMap> m_Entries;
};
