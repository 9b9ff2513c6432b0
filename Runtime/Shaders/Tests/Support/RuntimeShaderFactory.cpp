/*
 * Fills a parsed shader form in memory, builds the runtime model from it and adds the shader to
 * the name registry. Both Create functions take the same path: the form is filled, further
 * properties are appended, and only then is the model built, since it is made from what the form
 * holds at that moment. The registry sits in a manager slot and is shared by the shaders made
 * here.
 */
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include <string>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"

void MakeDrawablePass(SerializedPass& pass)
{
    SerializedShaderState& state = pass.m_State;
    state.zTest.val = 4;
    state.zWrite.val = 1;
    state.culling.val = 2;
    state.zClip.val = 1;
    state.stencilReadMask.val = 255;
    state.stencilWriteMask.val = 255;
    for (SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
        op->comp.val = 8;
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        // Mask bit and program slot go by the same stage number and are set together; assign
        // replaces any variants already there with one default variant.
        pass.m_ProgramMask |= 1u << stage;
        pass.m_Programs[stage].m_SubPrograms.assign(1, SerializedSubProgram());
    }
}

void ReadPositionsAndNormals(SerializedPass& pass)
{
    // Needs a first vertex variant, which MakeDrawablePass supplies; without one this index would
    // be out of range.
    SerializedSubProgram& vertex = pass.m_Programs[kShaderStageVertex].m_SubPrograms[0];
    // The two low bits must agree with the two channels listed below, of which the first keeps its
    // default source and target.
    vertex.m_Channels.m_SourceMap = 0x3;
    vertex.m_Channels.m_Channels = {ShaderBindChannel(), ShaderBindChannel()};
    vertex.m_Channels.m_Channels[1].source = 1;
    vertex.m_Channels.m_Channels[1].target = 1;
}

void FillShaderFormWithPasses(SerializedShader& form, const char* name, int passCount, std::initializer_list<const char*> textures)
{
    // Starting from an empty form drops all earlier contents, so properties other than textures
    // have to be appended after this call.
    form = SerializedShader();
    form.m_Name = name;
    for (const char* texture : textures)
    {
        SerializedProperty property;
        property.m_Name = texture;
        property.m_Description = texture;
        property.m_Type = kSerializedPropertyTexture;
        property.m_DefTexture.m_DefaultName = "white";
        property.m_DefTexture.m_TexDim = kShaderTexDim2D;
        form.m_PropInfo.m_Props.push_back(property);
    }
    SerializedSubShader subShader;
    // With a passCount of 0 the subshader is still added, just without passes.
    for (int i = 0; i < passCount; ++i)
    {
        SerializedPass pass;
        pass.m_Type = kSerializedPassNormal;
        pass.m_State.m_Name = ("P" + std::to_string(i)).c_str();
        MakeDrawablePass(pass);
        subShader.m_Passes.push_back(pass);
    }
    form.m_SubShaders.push_back(subShader);
}

void BuildRuntimeModel(Shader& shader)
{
    shader.CreateFromParsedForm();
    shader.UpdateDerivedState();
}

ScriptMapper& EnsureScriptMapper()
{
    // A registry already in place is reused, so names added earlier stay in it.
    if (ScriptMapper* mapper = ScriptMapper::Instance())
        return *mapper;
    ScriptMapper* mapper = CreateObject<ScriptMapper>();
    SetManagerInTable(kScriptMapperSlot, mapper);
    return *mapper;
}

Shader* CreateShaderWithPasses(const char* name, int passCount, std::initializer_list<const char*> textures)
{
    Shader* shader = CreateObject<Shader>();
    shader->SetName(name);
    FillShaderFormWithPasses(*shader->GetParsedForm(), name, passCount, textures);
    BuildRuntimeModel(*shader);
    // The entry refers to the shader by instance ID, under the same name that the object and its
    // form carry.
    EnsureScriptMapper().GetShaders().Add(PPtr<Shader>(shader->GetInstanceID()), core::string(name));
    return shader;
}

Shader* CreateShaderWithProperties(const char* name, int passCount, std::initializer_list<const char*> textures,
                                   std::initializer_list<const char*> floats, std::initializer_list<const char*> colors, bool gammaColors)
{
    Shader* shader = CreateObject<Shader>();
    shader->SetName(name);
    SerializedShader& form = *shader->GetParsedForm();
    FillShaderFormWithPasses(form, name, passCount, textures);
    for (const char* property : floats)
    {
        SerializedProperty declared;
        declared.m_Name = declared.m_Description = property;
        declared.m_Type = kSerializedPropertyFloat;
        form.m_PropInfo.m_Props.push_back(declared);
    }
    for (const char* property : colors)
    {
        SerializedProperty declared;
        declared.m_Name = declared.m_Description = property;
        declared.m_Type = kSerializedPropertyColor;
        declared.m_Flags = gammaColors ? 0u : uint32_t(kSerializedPropertyFlagLinear);
        for (float& component : declared.m_DefValue)
            component = 1.0f;
        form.m_PropInfo.m_Props.push_back(declared);
    }
    BuildRuntimeModel(*shader);
    EnsureScriptMapper().GetShaders().Add(PPtr<Shader>(shader->GetInstanceID()), core::string(name));
    return shader;
}
