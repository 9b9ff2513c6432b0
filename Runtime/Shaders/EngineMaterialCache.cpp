/*
 * Resolves the instance ID in the caller's slot to a material, and creates and records a new one
 * when that fails.
 */
#include "Runtime/Shaders/EngineMaterialCache.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Shaders/Material.h"

namespace
{
constexpr uint32_t kCachedEngineMaterialHideFlags = 61;
}

Material* GetCachedEngineMaterial(int32_t& slot, Shader* shader)
{
    if (Material* cached = dynamic_pptr_cast<Material>(Object::IDToPointer(slot)))
    {
        if (shader != nullptr && cached->GetShader() != shader)
            cached->SetShader(shader);
        return cached;
    }
    // Clearing first leaves 0 instead of a stale ID when no material can be made.
    slot = 0;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateFromShader(shader, kCachedEngineMaterialHideFlags);
    if (material != nullptr)
        slot = material->GetInstanceID();
    return material;
}
