// Internal call of the managed TextAsset class: the asset's text. Main thread.
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
// The stored bytes decoded from UTF-8; a null or destroyed asset raises the null-reference exception.
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    const core::string& text = GetScriptingObjectSelf<TextAsset>(self).GetScript();
    return CreateScriptingStringWithLength(text.c_str(), text.size());
}
}

void Register_TextAsset_get_text()
{
    RegisterInternalCall("ZelkoEngine.TextAsset::get_text", &TextAsset_get_text);
}
