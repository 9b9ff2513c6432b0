#pragma once
// The fixture of the runtime-model and shader-asset tests: an error shader of its own (one pass)
// whose model is the error model while the test runs, parsed forms built in code, and shaders
// made from them and registered by name. Everything it made goes at the end. Main thread.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

class ShaderModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Shader::CleanupBuiltinShaders();
        m_Error = CreateShaderWithPasses("Hidden/Test Error", 1);
        Shader::SetErrorShader(m_Error);
        ASSERT_NE(Shader::GetErrorRuntimeShader(), nullptr);
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
        Shader::CleanupBuiltinShaders();
        DeleteObject(m_Error);
    }

    static SerializedPass Pass(const char* name, std::initializer_list<std::pair<const char*, const char*>> tags = {})
    {
        SerializedPass pass;
        pass.m_State.m_Name = name;
        MakeDrawablePass(pass);
        for (const auto& [key, value] : tags)
            pass.m_State.m_Tags.tags[GetShaderTagID(key)] = GetShaderTagID(value);
        return pass;
    }
    static SerializedPass UsePass(const char* useName)
    {
        SerializedPass pass;
        pass.m_Type = kSerializedPassUse;
        pass.m_UseName = useName;
        return pass;
    }
    static SerializedSubShader SubShader(std::initializer_list<SerializedPass> passes,
                                         std::initializer_list<std::pair<const char*, const char*>> tags = {}, int lod = 0)
    {
        SerializedSubShader subShader;
        subShader.m_Passes.assign(passes.begin(), passes.end());
        for (const auto& [key, value] : tags)
            subShader.m_Tags.tags[GetShaderTagID(key)] = GetShaderTagID(value);
        subShader.m_LOD = lod;
        return subShader;
    }
    static SerializedShader Form(const char* name, std::initializer_list<SerializedSubShader> subShaders, const char* fallback = "")
    {
        SerializedShader form;
        form.m_Name = name;
        form.m_SubShaders.assign(subShaders.begin(), subShaders.end());
        form.m_FallbackName = fallback;
        return form;
    }

    // A shader holding the form, as read and not yet built; registered by name when asked.
    Shader* Read(const SerializedShader& form, bool registered = true)
    {
        Shader* shader = CreateObject<Shader>();
        *shader->GetParsedForm() = form;
        shader->SetName(form.m_Name.c_str());
        // What a read does: the model is made at the next after-load step.
        shader->OnAfterLoadThreaded();
        m_Objects.push_back(shader);
        if (registered)
            EnsureScriptMapper().GetShaders().Add(PPtr<Shader>(shader->GetInstanceID()), form.m_Name);
        return shader;
    }
    Shader* Built(const SerializedShader& form, bool registered = true)
    {
        Shader* shader = Read(form, registered);
        shader->OnAfterLoad(kDefaultAwakeFromLoad);
        return shader;
    }

    Shader* m_Error = nullptr;
    std::vector<Object*> m_Objects;
};
