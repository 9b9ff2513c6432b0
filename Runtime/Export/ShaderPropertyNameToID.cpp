#include "Runtime/Export/ShaderPropertyNameToID.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Shaders/FastPropertyName.h"

int ShaderPropertyNameToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    core::string text = ScriptingStringToUtf8(name);
    FastPropertyName id;
    FastPropertyName::InitByName(id, text.c_str());
    return id.index;
}
