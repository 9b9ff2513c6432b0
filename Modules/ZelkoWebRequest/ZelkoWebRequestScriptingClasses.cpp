/*
 * Defines the record of managed classes and methods listed in its header.
 */
#include "Modules/ZelkoWebRequest/ZelkoWebRequestScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(ZelkoWebRequestScriptingClasses, "ZelkoEngine.ZelkoWebRequestModule.dll", ZELKO_WEB_REQUEST_SCRIPTING_CLASSES)
