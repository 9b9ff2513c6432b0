#pragma once
// The script manager's records of the class-library and core-module classes that engine code
// uses by name. Filled on the main thread when scripting starts (SetUpScriptingClassRecords) and
// only read afterwards, from any attached thread; a class that could not be found is null.
#include "Runtime/Scripting/ScriptingClassLookup.h"

struct CoreScriptingClasses
{
    ScriptingImagePtr image;
    ScriptingClassPtr vector3, vector3Int, vector2, vector2Int, quaternion, color, bounds, boundsInt, vector4, rect,
        rectInt, matrix4x4, color32, layerMask, propertyName, animationCurve, gradient, rectOffset;
    ScriptingClassPtr object, monoBehaviour, scriptableObject;
    ScriptingClassPtr iSerializationCallbackReceiver;
    ScriptingMethodPtr onBeforeSerialize, onAfterDeserialize;
    ScriptingClassPtr serializeField, serializePrivateVariables;
    ScriptingClassPtr exposedReference;
};

const CommonScriptingClasses& GetCommonScriptingClasses();
const CoreScriptingClasses& GetCoreScriptingClasses();

// Looks the classes up once the assemblies exist; logs "Unable to find corlib type %s.%s" for a
// missing class-library class the serializer needs.
void SetUpScriptingClassRecords();
void CleanUpScriptingClassRecords();
