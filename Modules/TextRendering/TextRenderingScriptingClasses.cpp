/*
 * Defines the scripting class record declared in the header, from the same entry list.
 */
#include "Modules/TextRendering/TextRenderingScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(TextRenderingScriptingClasses, "ZelkoEngine.TextRenderingModule.dll", TEXT_RENDERING_SCRIPTING_CLASSES)
