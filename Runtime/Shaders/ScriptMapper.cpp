#include "Runtime/Shaders/ScriptMapper.h"
#include <cstring>
#include "Runtime/Shaders/Shader.h"

ScriptMapper& ScriptMapper::Instance()
{
    // Stateless: every lookup asks the object registry.
    static ScriptMapper s_Mapper;
    return s_Mapper;
}

Shader* ScriptMapper::LookupShader(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(Shader::GetTypeStatic(), shaders, true);
    for (Object* shader : shaders)
        if (std::strcmp(shader->GetName(), name) == 0)
            return static_cast<Shader*>(shader);
    return nullptr;
}
