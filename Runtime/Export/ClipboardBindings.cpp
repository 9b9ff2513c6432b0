// Internal calls behind GUIUtility.systemCopyBuffer: the system clipboard's text (through the
// platform's services table; "" without one). Any thread.
#include "Runtime/Interfaces/IPlatformServices.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"

namespace
{
ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    IPlatformServices* platform = GetIPlatformServices();
    const core::string text = platform != nullptr ? platform->GetPasteboardString() : core::string();
    return CreateScriptingStringWithLength(text.c_str(), text.size());
}

// A null string leaves the clipboard holding "".
void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->SetPasteboardString(value != nullptr ? ScriptingStringToUtf8(value) : core::string());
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
