#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Utilities/CoreString.h"
#include <cstdio>

namespace
{
CommonScriptingClasses s_Common;
CoreScriptingClasses s_Core;

ScriptingClassPtr Corlib(const char* namespaze, const char* name)
{
    ScriptingClassPtr klass = GetScriptingClassFromImage(GetScriptingCorlibImage(), namespaze, name);
    if (klass == nullptr)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "Unable to find corlib type %s.%s", namespaze, name);
        ErrorString(message);
    }
    return klass;
}

ScriptingClassPtr Core(const char* name)
{
    return s_Core.image != nullptr ? GetScriptingClassFromImage(s_Core.image, "ZelkoEngine", name) : nullptr;
}
}

const CommonScriptingClasses& GetCommonScriptingClasses() { return s_Common; }
const CoreScriptingClasses& GetCoreScriptingClasses() { return s_Core; }

void SetUpScriptingClassRecords()
{
    s_Common = CommonScriptingClasses();
    s_Common.image = GetScriptingCorlibImage();
    s_Common.int32Class = Corlib("System", "Int32");
    s_Common.booleanClass = Corlib("System", "Boolean");
    s_Common.singleClass = Corlib("System", "Single");
    s_Common.stringClass = Corlib("System", "String");
    s_Common.byteClass = Corlib("System", "Byte");
    s_Common.int16Class = Corlib("System", "Int16");
    s_Common.int64Class = Corlib("System", "Int64");
    s_Common.charClass = Corlib("System", "Char");
    s_Common.sbyteClass = Corlib("System", "SByte");
    s_Common.uint16Class = Corlib("System", "UInt16");
    s_Common.uint32Class = Corlib("System", "UInt32");
    s_Common.uint64Class = Corlib("System", "UInt64");
    s_Common.doubleClass = Corlib("System", "Double");
    s_Common.objectClass = Corlib("System", "Object");
    s_Common.multicastDelegateClass = Corlib("System", "MulticastDelegate");
    s_Common.fixedBufferAttributeClass = Corlib("System.Runtime.CompilerServices", "FixedBufferAttribute");

    s_Core = CoreScriptingClasses();
    ScriptingAssemblyPtr assembly = OpenScriptingAssembly("ZelkoEngine.CoreModule.dll");
    s_Core.image = assembly != nullptr ? GetScriptingAssemblyImage(assembly) : nullptr;
    s_Core.vector3 = Core("Vector3");
    s_Core.vector3Int = Core("Vector3Int");
    s_Core.vector2 = Core("Vector2");
    s_Core.vector2Int = Core("Vector2Int");
    s_Core.quaternion = Core("Quaternion");
    s_Core.color = Core("Color");
    s_Core.bounds = Core("Bounds");
    s_Core.boundsInt = Core("BoundsInt");
    s_Core.vector4 = Core("Vector4");
    s_Core.rect = Core("Rect");
    s_Core.rectInt = Core("RectInt");
    s_Core.matrix4x4 = Core("Matrix4x4");
    s_Core.color32 = Core("Color32");
    s_Core.layerMask = Core("LayerMask");
    s_Core.propertyName = Core("PropertyName");
    s_Core.animationCurve = Core("AnimationCurve");
    s_Core.gradient = Core("Gradient");
    s_Core.rectOffset = Core("RectOffset");
    s_Core.object = Core("Object");
    s_Core.monoBehaviour = Core("MonoBehaviour");
    s_Core.scriptableObject = Core("ScriptableObject");
    s_Core.iSerializationCallbackReceiver = Core("ISerializationCallbackReceiver");
    if (s_Core.iSerializationCallbackReceiver != nullptr)
    {
        s_Core.onBeforeSerialize = FindScriptingMethodByName(s_Core.iSerializationCallbackReceiver, "OnBeforeSerialize", 0);
        s_Core.onAfterDeserialize = FindScriptingMethodByName(s_Core.iSerializationCallbackReceiver, "OnAfterDeserialize", 0);
    }
    s_Core.serializeField = Core("SerializeField");
    s_Core.serializePrivateVariables = Core("SerializePrivateVariables");
    s_Core.exposedReference = Core("ExposedReference`1");
}

void CleanUpScriptingClassRecords()
{
    s_Common = CommonScriptingClasses();
    s_Core = CoreScriptingClasses();
}
