#pragma once
// How a light reaches the realtime GI kit: its key, its kit structure and the command that
// carries it, and the falloff table all such lights share. Main thread.
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Utilities/Hash128.h"

class HLRTManager;
class Light;
struct RealtimeLightRecord;
struct SharedLightValues;

// The light's hash chained with its bake output (effective bake type, then mixed lighting mode).
Hash128 ComputeLightKey(Light& light);
// 2 atan(0.71875 tan(half the cone)) in radians for a spot light, else 0.
float GetSpotInnerAngle(const SharedLightValues& light);
// The colour the light bounces with: its final colour (linear intensity) or its gamma colour times
// the intensities made linear, times the bounce intensity.
void GetLightBounceColor(const SharedLightValues& light, float out[4]);

// The kit structure of a spot (type 0), directional (1) or point light (2).
union GILightStructure
{
    gikit::Enlighten::Spotlight spot;
    gikit::Enlighten::DirectionalLight directional;
    gikit::Enlighten::PointLight point;
    GILightStructure() : spot() {}
};
// False (nothing meaningful written) for an area light or any other type.
bool FillGILightStructure(const SharedLightValues& light, const float* falloffTable, GILightStructure& out);
// Sends the light under the record's key; false without an update manager, for bounce intensity 0
// or a type the kit has no structure for.
bool SendLightUpdate(const RealtimeLightRecord& record, const SharedLightValues& light, const float* falloffTable, HLRTManager* manager);
// Everything a light's key is computed from, as words compared whole (bit for bit).
struct GILightInputs
{
    uint32_t words[33];
};
void GatherGILightInputs(const SharedLightValues& light, GILightInputs& out);
// A light's key with the inputs and light it was computed for.
struct GILightKeyCacheEntry
{
    int32_t instanceID = 0;
    GILightInputs inputs{};
    Hash128 key;
};

// The kit's defaults with entries 0 and 1 zero and entries 2 to 14 from the light falloff curve.
void FillGILightFalloffTable(float table[16]);
