// Internal calls of the managed Object class: destruction, finding, cloning, names and hide
// flags of any engine object a wrapper stands for. Static calls take the object as their first
// argument. Main thread only.
#include "Runtime/Export/BindingValues.h"
#include "Runtime/GameCode/CloneObject/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace
{
// A null or destroyed object is not an error here: there is nothing left to destroy.
void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    DestroyObjectFromScripting(GetInstanceIDFromScriptingWrapper(object), delay);
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    GetSceneManager().DontDestroyOnLoad(&GetScriptingObjectSelf<Object>(target));
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t value)
{
    GetScriptingObjectSelf<Object>(self).SetHideFlags(uint32_t(value));
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr data)
{
    return GetOrCreateScriptingWrapper(CloneObject(&GetScriptingObjectSelf<Object>(data)));
}

ScriptingObjectPtr Object_Internal_InstantiateSingle_Injected(ScriptingObjectPtr data, const ZelkoEngine::Vector3* pos,
                                                              const ZelkoEngine::Quaternion* rot)
{
    Object& source = GetScriptingObjectSelf<Object>(data);
    const Vector3f position = ToNative(ReadBindingValue(pos, "pos"));
    Quaternionf rotation = ToNative(ReadBindingValue(rot, "rot"));
    // Scripts pass the all-zero quaternion for "no particular turn"; as a pose it would scale the
    // clone to nothing, so a rotation of (near) zero length places the clone unturned.
    if (rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w < 1e-12f)
        rotation = Quaternionf::identity();
    return GetOrCreateScriptingWrapper(InstantiateObject(&source, position, rotation));
}

ScriptingStringPtr Object_ToString(ScriptingObjectPtr object)
{
    const core::string description = GetObjectDescription(GetScriptingObjectArgument<Object>(object));
    return CreateScriptingStringWithLength(description.c_str(), description.size());
}

ScriptingStringPtr Object_GetName(ScriptingObjectPtr object)
{
    return CreateScriptingString(GetScriptingObjectSelf<Object>(object).GetName());
}

void Object_SetName(ScriptingObjectPtr object, ScriptingStringPtr name)
{
    Object& target = GetScriptingObjectSelf<Object>(object);
    target.SetName(ScriptingStringToUtf8(name).c_str());
}
}

void Register_Object_Destroy()
{
    RegisterInternalCall("ZelkoEngine.Object::Destroy", &Object_Destroy);
}

void Register_Object_FindObjectsOfType()
{
    RegisterInternalCall("ZelkoEngine.Object::FindObjectsOfType", &Object_FindObjectsOfType);
}

void Register_Object_DontDestroyOnLoad()
{
    RegisterInternalCall("ZelkoEngine.Object::DontDestroyOnLoad", &Object_DontDestroyOnLoad);
}

void Register_Object_set_hideFlags()
{
    RegisterInternalCall("ZelkoEngine.Object::set_hideFlags", &Object_set_hideFlags);
}

void Register_Object_Internal_CloneSingle()
{
    RegisterInternalCall("ZelkoEngine.Object::Internal_CloneSingle", &Object_Internal_CloneSingle);
}

void Register_Object_Internal_InstantiateSingle_Injected()
{
    RegisterInternalCall("ZelkoEngine.Object::Internal_InstantiateSingle_Injected", &Object_Internal_InstantiateSingle_Injected);
}

void Register_Object_ToString()
{
    RegisterInternalCall("ZelkoEngine.Object::ToString", &Object_ToString);
}

void Register_Object_GetName()
{
    RegisterInternalCall("ZelkoEngine.Object::GetName", &Object_GetName);
}

void Register_Object_SetName()
{
    RegisterInternalCall("ZelkoEngine.Object::SetName", &Object_SetName);
}
