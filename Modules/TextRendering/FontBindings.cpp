// The internal calls of the managed font.
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"

namespace
{
bool Font_HasCharacter(ScriptingObjectPtr self, uint16_t character)
{
    // The character is a single 16-bit unit, so one call cannot ask about a code above 0xFFFF.
    return GetScriptingObjectSelf<TextRendering::Font>(self).HasCharacter(character);
}

void Font_Internal_CreateFont(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // A null name becomes an empty string, so CreateForScript gets a valid pointer either way. The
    // string has to stay a local: c_str() points into it for the whole call.
    const core::string utf8 = name != nullptr ? ScriptingStringToUtf8(name) : core::string();
    TextRendering::Font::CreateForScript(self, utf8.c_str());
}
}

void Register_Font_HasCharacter()
{
    RegisterInternalCall("ZelkoEngine.Font::HasCharacter", &Font_HasCharacter);
}

void Register_Font_Internal_CreateFont()
{
    RegisterInternalCall("ZelkoEngine.Font::Internal_CreateFont", &Font_Internal_CreateFont);
}
