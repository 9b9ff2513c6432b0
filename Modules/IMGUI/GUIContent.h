#pragma once
// A GUI content converted for native drawing and measuring: its text and tooltip as UTF-16 and
// its image as a texture instance ID. Conversions fill four rotating slots, so a converted
// content stays valid during the next three conversions. Main thread only.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/UTF16String.h"

struct GUIContent
{
    GUIContent();

    UTF16String m_Text;
    UTF16String m_Tooltip;
    int32_t m_Image;
};

// Reads the managed content's "m_Text", "m_Image" and "m_Tooltip"; a null content logs the warning
// "GUIContent is null. Use GUIContent.none." and gives an empty content.
GUIContent& MakeTempGUIContent(ScriptingObjectPtr managedContent);
