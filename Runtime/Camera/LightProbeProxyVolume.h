#pragma once
#include <cstdint>
#include <limits>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
class Texture3D;

// One light-probe proxy volume as the manager reads and writes it: where it lies (its owner's
// transform, a box mode, a custom box), how finely it samples (a resolution mode, a density, a
// custom resolution) and when (a refresh mode), with what the manager keeps of it: the box, the
// last world box, the grid of 1..32 cells per axis, the list index of this frame, and the two
// buffers of each of its textures (owned by the manager, destroyed with the volume's release).
// Filled by whoever owns the volume; the manager changes only its own fields. Main thread.
struct LightProbeProxyVolume
{
    enum BoundingBoxMode : int32_t { kBoundsAutomaticLocal = 0, kBoundsAutomaticWorld = 1, kBoundsCustom = 2 };
    enum ResolutionMode : int32_t { kResolutionAutomatic = 0, kResolutionCustom = 1 };
    enum RefreshMode : int32_t { kRefreshAutomatic = 0, kRefreshEveryFrame = 1, kRefreshViaScripting = 2 };

    GameObject* owner = nullptr;
    int32_t boundingBoxMode = kBoundsAutomaticLocal;
    int32_t resolutionMode = kResolutionAutomatic;
    int32_t refreshMode = kRefreshAutomatic;
    int32_t probeSHMode = 0;
    int32_t customResolution[3] = {4, 4, 4};
    float density = 1.0f;
    Vector3f boxSize{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    Vector3f boxOrigin{0.0f, 0.0f, 0.0f};
    bool cellCentrePlacement = false;

    AABB box;
    AABB worldBounds;
    uint32_t resolution[3] = {1, 1, 1};
    int16_t index = -1;
    // Combined SH (two buffers), then realtime SH (two buffers).
    Texture3D* textures[4] = {};
    uint32_t bufferIndex = 0;
    bool dirty = true;
    // The resolution whose textures could not be made: their error is logged once until it changes.
    uint32_t failedResolution[3] = {0, 0, 0};
};
