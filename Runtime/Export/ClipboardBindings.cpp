// Internal calls behind GUIUtility.systemCopyBuffer: the system clipboard's text. Any thread.
#include "PlatformDependent/dEviruVuzido/AssetCatalogFileSystem.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"

namespace
{
ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    const core::string text = GetPasteboardString();
    return CreateScriptingStringWithLength(text.c_str(), text.size());
}

// A null string leaves the clipboard holding "".
void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value)
{
    SetPasteboardString(value != nullptr ? ScriptingStringToUtf8(value) : core::string());
}
}

void Register_GUIUtility_get_systemCopyBuffer()
{
    RegisterInternalCall("ZelkoEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_get_systemCopyBuffer);
}

void Register_GUIUtility_set_systemCopyBuffer()
{
    RegisterInternalCall("ZelkoEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_set_systemCopyBuffer);
}
