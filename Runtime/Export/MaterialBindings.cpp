// Internal calls of script-made materials and their properties: a material made from a shader, a
// copy of another, one from a string of shader code (no longer read: it gets the error shader),
// the colour and the texture offset by property id. Main thread.
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace
{
// A run-time object: the material exists from this call until it is destroyed.
void BindNewMaterial(ScriptingObjectPtr self, Material* material)
{
    if (material == nullptr)
        return;
    if (self != nullptr)
        ConnectScriptingWrapperToObject(self, material);
    material->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Material_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Shader* native = GetScriptingObjectArgument<Shader>(shader);
    if (native == nullptr)
        RaiseArgumentNullException("shader");
    BindNewMaterial(self, Material::CreateFromShader(native, 0));
}

void Material_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    const Material* original = GetScriptingObjectArgument<Material>(source);
    if (original == nullptr)
        RaiseArgumentNullException("source");
    BindNewMaterial(self, Material::CreateFromMaterial(*original, 0));
}

void Material_CreateWithString(ScriptingObjectPtr self)
{
    ErrorString("Trying to create a material from string - this is no longer supported.");
    BindNewMaterial(self, Material::CreateFromShader(Shader::GetErrorShader(), 0));
}

void Material_GetColorImpl_Injected(ScriptingObjectPtr self, int32_t nameID, ZelkoEngine::Color* ret)
{
    const ColorRGBAf c = GetScriptingObjectSelf<Material>(self).GetColor(FastPropertyName(nameID));
    *ret = ZelkoEngine::Color{c.r, c.g, c.b, c.a};
}

void Material_SetColorImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const ZelkoEngine::Color* value)
{
    GetScriptingObjectSelf<Material>(self).SetColor(FastPropertyName(nameID), ColorRGBAf(value->r, value->g, value->b, value->a));
}

void Material_SetTextureOffsetImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const ZelkoEngine::Vector2* value)
{
    GetScriptingObjectSelf<Material>(self).SetTextureOffset(FastPropertyName(nameID), Vector2f(value->x, value->y));
}
}

ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Material, CreateWithShader)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Material, CreateWithMaterial)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Material, CreateWithString)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Material, GetColorImpl_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Material, SetColorImpl_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Material, SetTextureOffsetImpl_Injected)
