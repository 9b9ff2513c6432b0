#pragma once
// Managed classes and methods of the text rendering module ("ZelkoEngine.TextRenderingModule.dll"): the font's rebuild
// notification and the text value types.
// Looked up by name once per scripting start (see ScriptingClassRecord.h); entries in this order,
// a null entry is a failed lookup.
#include "Runtime/Scripting/ScriptingClassRecord.h"

#define TEXT_RENDERING_SCRIPTING_CLASSES(ENTRY) \
    ENTRY(characterInfo, ClassQuiet, "ZelkoEngine", "CharacterInfo", nullptr) \
    ENTRY(font_InvokeTextureRebuilt_Internal, MethodLogged, "ZelkoEngine", "Font", "InvokeTextureRebuilt_Internal") \
    ENTRY(textGenerator, ClassQuiet, "ZelkoEngine", "TextGenerator", nullptr) \
    ENTRY(uICharInfo, ClassQuiet, "ZelkoEngine", "UICharInfo", nullptr) \
    ENTRY(uILineInfo, ClassQuiet, "ZelkoEngine", "UILineInfo", nullptr) \
    ENTRY(uIVertex, ClassQuiet, "ZelkoEngine", "UIVertex", nullptr)

ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(TextRenderingScriptingClasses, TEXT_RENDERING_SCRIPTING_CLASSES)
