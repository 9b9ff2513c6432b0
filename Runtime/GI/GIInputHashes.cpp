/*
 * Condenses the environment settings, a material or a light into a 128-bit hash, and selects the
 * lights that take part in GI. Hashes are chained: each AddToGIHash call starts from the hash so
 * far, so the order and size of every added piece shape the result. Directions and light matrices
 * are quantised first, so that very small differences usually leave the hash alone. The
 * environment hash builds on the material hash when a skybox is in use. Light selection goes
 * through the light manager's list and can resolve a light's bake mode on the way.
 */
#include "Runtime/GI/GIInputHashes.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
constexpr uint32_t kEnvironmentHashConstant = 0x0C02D526u;

// Hashes the object's raw bytes, so T must have no padding, whose content is not defined. 0.0f and
// -0.0f hash differently.
template<class T>
void AddValue(Hash128& hash, const T& value)
{
    AddToGIHash(hash, &value, sizeof(T));
}

void AddName(Hash128& hash, int32_t nameID)
{
    // The text goes in and not the id, so the hash does not depend on which number a name was
    // given. A name that cannot be found adds nothing.
    const char* name = FastPropertyName::GetName(nameID);
    if (name != nullptr)
        AddToGIHash(hash, name, strlen(name));
}

void AddLinearColor(Hash128& hash, const ColorRGBAf& color)
{
    // Alpha is not a gamma-encoded channel and goes in unconverted.
    const float linear[4] = {ShaderPropertySheet::GammaToLinear(color.r), ShaderPropertySheet::GammaToLinear(color.g),
                             ShaderPropertySheet::GammaToLinear(color.b), color.a};
    AddToGIHash(hash, linear, sizeof(linear));
}

bool HashLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

Hash128 ComputeSkyboxMaterialHash(const Material& material, const RenderSettings& settings)
{
    // Local direction of the sun, turned into world space by its transform. Without a sun, game
    // object or transform it is used as it stands.
    Vector3f sun(0.0f, 0.0f, -1.0f);
    if (Light* light = settings.GetSun())
        if (Transform* transform = light->GetGameObjectPtr() != nullptr ? light->GetGameObjectPtr()->GetTransformPtr() : nullptr)
            sun = transform->TransformDirection(sun);
    Hash128 hash = ComputeMaterialHash(&material);
    // A default hash carries no information, but adding it still advances the chain; dropping it
    // would change every skybox hash.
    const Hash128 none;
    AddValue(hash, none);
    Hash128 direction;
    const int32_t quantized[3] = {QuantizeForGIHash(sun.x), QuantizeForGIHash(sun.y), QuantizeForGIHash(sun.z)};
    AddToGIHash(direction, quantized, sizeof(quantized));
    AddValue(hash, direction);
    return hash;
}
}

int32_t QuantizeForGIHash(float value)
{
    // In double: v x 1000 + 0.5 is exact enough for every float, and the limits are tested before
    // the conversion, which is undefined beyond them.
    const double scaled = double(value) * 1000.0 + 0.5;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

void AddToGIHash(Hash128& hash, const void* bytes, size_t size)
{
    // The two words are both seed and result of SpookyHash128, which is what chains successive
    // calls together.
    uint64_t first = hash.u64[0], second = hash.u64[1];
    SpookyHash128(bytes, size, &first, &second);
    hash.u64[0] = first;
    hash.u64[1] = second;
}

Hash128 ComputeEnvironmentHash()
{
    Hash128 hash;
    RenderSettings* settings = GetRenderSettings();
    // Without settings the result is the default hash, with neither the mode nor the constant
    // added.
    if (settings == nullptr)
        return hash;
    const int32_t mode = settings->GetAmbientMode();
    Material* skybox = dynamic_pptr_cast<Material>(Object::IDToPointer(settings->GetSkyboxMaterial().GetInstanceID()));
    // Mode 0 without a usable skybox material does not stop here: it falls through to the last
    // branch and is hashed by its sky colour.
    if (mode == 0 && skybox != nullptr)
    {
        hash = ComputeSkyboxMaterialHash(*skybox, *settings);
        AddValue(hash, settings->GetAmbientIntensity());
    }
    else if (mode == 1)
    {
        AddLinearColor(hash, settings->GetAmbientSkyColor());
        AddLinearColor(hash, settings->GetAmbientEquatorColor());
        AddLinearColor(hash, settings->GetAmbientGroundColor());
    }
    else
    {
        const ColorRGBAf& sky = settings->GetAmbientSkyColor();
        // A black sky adds nothing, whatever its alpha, and leaves only the mode and the constant
        // in the hash.
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            AddLinearColor(hash, sky);
    }
    AddValue(hash, mode);
    AddValue(hash, kEnvironmentHashConstant);
    return hash;
}

Hash128 ComputeMaterialHash(const Material* material)
{
    Hash128 hash;
    if (material == nullptr)
        return hash;
    const ZelkoPropertySheet& saved = material->GetSavedProperties();
    // Each property gets a hash of its own, and these are sorted before being added. The result
    // then depends on the set of properties and not on the order the containers give them in.
    std::vector<Hash128> entries;
    entries.reserve(saved.m_TexEnvs.size() + saved.m_Floats.size() + saved.m_Colors.size());
    for (const auto& [name, texEnv] : saved.m_TexEnvs)
    {
        Hash128 entry;
        AddName(entry, name.index);
        AddValue(entry, texEnv.m_Scale);
        AddValue(entry, texEnv.m_Offset);
        // Only the wrap and filter modes go in. Swapping in another texture with the same modes
        // leaves the entry as it was, and a slot without a texture adds no modes at all.
        if (const Texture* texture = dynamic_pptr_cast<Texture>(Object::IDToPointer(texEnv.m_Texture.GetInstanceID())))
        {
            const int32_t modes[4] = {texture->GetWrapModeU(), texture->GetWrapModeV(), texture->GetWrapModeW(), texture->GetFilterMode()};
            AddToGIHash(entry, modes, sizeof(modes));
        }
        entries.push_back(entry);
    }
    for (const auto& [name, value] : saved.m_Floats)
    {
        Hash128 entry;
        AddName(entry, name.index);
        AddValue(entry, value);
        entries.push_back(entry);
    }
    for (const auto& [name, value] : saved.m_Colors)
    {
        Hash128 entry;
        AddName(entry, name.index);
        AddValue(entry, value);
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), HashLess);
    if (!entries.empty())
        AddToGIHash(hash, entries.data(), entries.size() * sizeof(Hash128));
    AddValue(hash, material->GetLightmapFlags());
    const core::string& keywords = material->GetShaderKeywords();
    AddToGIHash(hash, keywords.c_str(), keywords.size());
    // Project-wide inputs: changing the colour space or the albedo boost changes the hash of every
    // material.
    AddValue(hash, int32_t(GetActiveColorSpace()));
    AddValue(hash, LightmapSettings::GetLightingSettings().m_AlbedoBoost);
    return hash;
}

Hash128 ComputeLightHash(Light& light)
{
    const SharedLightData& data = light.GetSharedLightData();
    Hash128 hash;
    AddValue(hash, data.m_Type);
    light.EnsureTransformUpToDate();
    // Fetched again after the transform was brought up to date, so the matrix and the values below
    // come from the refreshed data.
    const SharedLightData& placed = light.GetSharedLightData();
    Matrix4x4f matrix = placed.localToWorld;
    // For type 1 the translation is cleared, so moving such a light without turning it keeps its
    // hash.
    if (placed.m_Type == 1)
    {
        matrix.Get(0, 3) = 0.0f;
        matrix.Get(1, 3) = 0.0f;
        matrix.Get(2, 3) = 0.0f;
        matrix.Get(3, 3) = 1.0f;
    }
    int32_t quantized[16];
    for (int i = 0; i < 16; ++i)
        quantized[i] = QuantizeForGIHash(matrix[i]);
    Hash128 placement;
    AddToGIHash(placement, quantized, sizeof(quantized));
    AddValue(hash, placement);
    AddValue(hash, placed.m_Type == 3 ? placed.areaRange : placed.m_Range);
    AddValue(hash, placed.m_SpotAngle);
    AddValue(hash, placed.m_Color);
    AddValue(hash, placed.m_Intensity);
    AddValue(hash, placed.m_BounceIntensity);
    AddValue(hash, placed.m_Shadows.m_Type);
    AddValue(hash, placed.m_ColorTemperature);
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    // Missing graphics settings count as both options being off.
    const uint8_t conventions[2] = {uint8_t(graphics != nullptr && graphics->GetLightsUseLinearIntensity()),
                                    uint8_t(graphics != nullptr && graphics->GetLightsUseColorTemperature())};
    AddToGIHash(hash, &conventions[0], 1);
    AddToGIHash(hash, &conventions[1], 1);
    // Constant input that still advances the chain. Merging the three calls into one of 16 bytes
    // would give different hashes.
    const uint8_t zeros[8] = {};
    AddToGIHash(hash, zeros, 4);
    AddToGIHash(hash, zeros, 4);
    AddToGIHash(hash, zeros, 8);
    return hash;
}

GILightBakeMode GetGILightBakeMode(const SharedLightValues& light, int32_t shadowRequest)
{
    // Type 3 gets bake mode 2 whatever its own setting says. With shadowRequest 2, a light of
    // another type with m_Lightmapping 1 and no shadows ends with shadow mode 0, and with bake
    // mode 4 if type 1 is not supported. Other shadow requests pass through unchanged.
    GILightBakeMode mode{shadowRequest, light.m_Type == 3 ? 2 : light.m_Lightmapping};
    if (shadowRequest == 2)
        mode.shadowMode = light.m_Shadows.m_Type != 0 ? 2 : 0;
    if (mode.bakeMode == 1 && !LightmapSettings::IsLightmapBakeTypeSupported(1))
        mode.bakeMode = 4;
    return mode;
}

// Appends to out without clearing it and returns only the number added by this call. The pointers
// are borrowed, so the array must not outlive the lights.
int32_t CollectGILights(dynamic_array<Light*>& out, int32_t selection, bool requirePositiveIntensity, int32_t shadowRequest)
{
    LightManager* manager = LightManager::Get();
    if (manager == nullptr)
        return 0;
    int32_t appended = 0;
    List& lights = manager->GetLights();
    // The list is circular, and its head is the end marker and not a light.
    for (ListElement* element = lights.First(); element != lights.GetHead(); element = element->GetNext())
    {
        Light& light = LightManager::LightOf(*element);
        if (light.IsPersistent() || !light.GetEnabled() || light.GetGameObjectPtr() == nullptr || !light.GetGameObjectPtr()->IsActive())
            continue;
        if (requirePositiveIntensity && !(light.GetSharedLightData().m_Intensity > 0.0f))
            continue;
        // Selection 0 keeps lights whose bake type is 4, selection 1 those whose resolved mode is
        // not 4, and any other value keeps all that passed the tests above.
        bool selected = true;
        if (selection == 0)
            selected = light.GetSharedLightData().GetBakeMode().lightmapBakeType == 4;
        else if (selection == 1)
        {
            light.EnsureTransformUpToDate();
            selected = GetGILightBakeMode(light.GetSharedLightData(), shadowRequest).bakeMode != 4;
        }
        if (!selected)
            continue;
        out.push_back(&light);
        ++appended;
    }
    return appended;
}

int32_t CollectRealtimeGILights(dynamic_array<Light*>& out)
{
    // The last argument has no effect here, since only selection 1 reads the shadow request.
    return CollectGILights(out, 0, true, 0);
}

Light* FindLightByInstanceID(int32_t instanceID)
{
    Object* object = Object::FindObjectInMemory(instanceID);
    // The type must match exactly before the cast, so an id that belongs to another kind of object
    // gives null.
    return object != nullptr && object->GetType() == Light::GetTypeStatic() ? static_cast<Light*>(object) : nullptr;
}
