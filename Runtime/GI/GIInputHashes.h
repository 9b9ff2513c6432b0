#pragma once
// What the realtime GI manager compares frame to frame before it sends inputs to the kit: the
// environment hash of the active render settings (with the skybox material's hash), a light's
// hash, and which lights take part. Hashes are chained SpookyHash128 steps started at (0, 0), each
// over the bytes of a value in memory order; floats that could jitter are quantized first. They
// live in memory only. Main thread.
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

class Light;
class Material;
struct SharedLightValues;

// truncate(v x 1000 + 0.5) toward zero as a 32-bit integer, saturated at the integer's limits;
// NaN gives 0.
int32_t QuantizeForGIHash(float value);

// Adds the bytes to the hash: one SpookyHash128 step seeded with the hash's two words.
void AddToGIHash(Hash128& hash, const void* bytes, size_t size);

// The environment hash of the active scene's RenderSettings ((0, 0) without any).
Hash128 ComputeEnvironmentHash();
// The hash of a material's saved properties (in any order), lightmap flags, keywords, the active
// colour space and the scene's albedo boost; (0, 0) for null.
Hash128 ComputeMaterialHash(const Material* material);
// The hash of the light's type, world placement (quantized; a directional light's position left
// out), range, cone, colour, intensities, shadow type, colour temperature and the graphics
// settings' two light conventions. Brings the light's transform up to date.
Hash128 ComputeLightHash(Light& light);

// The light's shadow mode for a shadow request (2: the light's own shadows, 2 or 0) and its bake
// mode (2 for an area light, else its lightmapping mode; mixed, 1, becomes realtime, 4, when the
// render pipeline does not support mixed lights).
struct GILightBakeMode
{
    int32_t shadowMode;
    int32_t bakeMode;
};
GILightBakeMode GetGILightBakeMode(const SharedLightValues& light, int32_t shadowRequest);

// Appends the light manager's lights that take part, in list order: not persistent, enabled with
// an active game object, of positive intensity when asked; selection 0 realtime lights, 1 the
// lights whose GI bake mode is not realtime, any other every such light. Returns how many.
int32_t CollectGILights(dynamic_array<Light*>& out, int32_t selection, bool requirePositiveIntensity, int32_t shadowRequest);
int32_t CollectRealtimeGILights(dynamic_array<Light*>& out);

// The loaded Light of that instance ID (exactly of class Light), never loading one; else null.
Light* FindLightByInstanceID(int32_t instanceID);
