#pragma once
// The reflection probes of one frame as rendering reads them: one world box and one ProbeData
// record per cube probe (same index, the probe's data index), and the two default slots with their
// blend factor that a renderer without probes receives. The manager's block is rebuilt under its
// mutex once per frame and read under it by the probe-culling jobs; each camera's snapshot holds a
// copy (CopyProbeData, no lock) that render jobs only read.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"

// One cube probe's values for culling and shading.
struct ProbeData
{
    int32_t textureID = 0;
    Vector4f decode{1.0f, 1.0f, 0.0f, 0.0f};
    Vector3f boxOffset{0.0f, 0.0f, 0.0f};
    float blendDistance = 0.0f;
    Matrix4x4f probeMatrix;
    int32_t importance = 0;
    int32_t textureInstanceID = 0;
    uint8_t boxProjection = 0;
    uint8_t isAnchor = 0;
    int32_t probeInstanceID = 0;
    uint64_t sceneMask = 0;
    uint32_t cullingMask = 0;
};

// One probe as a renderer's shading receives it.
struct ProbeSlot
{
    Vector3f center{0.0f, 0.0f, 0.0f};
    Vector3f extents{0.0f, 0.0f, 0.0f};
    int32_t textureID = 0;
    Vector4f decode{1.0f, 1.0f, 0.0f, 0.0f};
    Vector3f position{0.0f, 0.0f, 0.0f};
    float boxProjection = 0.0f;
};
static_assert(sizeof(ProbeSlot) == 60, "fifteen 32-bit values");

// A renderer's two probes and the weight of the first (the second gets the rest): the 124-byte
// record the draw loops compare and write.
struct ReflectionProbeSlots
{
    ProbeSlot slots[2];
    float blendFactor = 0.0f;
};
static_assert(sizeof(ReflectionProbeSlots) == 124, "two slots and a float");

struct ReflectionProbesData
{
    explicit ReflectionProbesData(MemLabelId memLabel) : bounds(memLabel), data(memLabel), label(int32_t(memLabel.identifier)) {}
    ReflectionProbesData(const ReflectionProbesData&) = delete;
    ReflectionProbesData& operator=(const ReflectionProbesData&) = delete;

    dynamic_array<AABB> bounds;
    dynamic_array<ProbeData> data;
    int32_t label;
    ReflectionProbeSlots defaults;
    Mutex mutex;
};
