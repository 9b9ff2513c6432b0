#pragma once
// What the Mesa frame tests give the passes they draw: OpenGL ES program texts (the same text in
// the vertex and fragment slots, as the data builder stores them) and an opaque render state.
// Main thread, with the device current when the programs are first bound.
#include <initializer_list>
#include <string>
#include <utility>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"

// The type the data builder gives OpenGL ES 3 programs.
constexpr int kMesaGlslProgramType = 4;

// Vertex i of 0, 1, 2 at (-1, -1), (3, -1), (-1, 3): one triangle over the whole target.
inline const char* MesaFullScreenTriangleVertex()
{
    return "#ifdef VERTEX\n"
           "void main() {\n"
           "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
           "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
           "}\n"
           "#endif\n";
}

// Each variant's text in the vertex and the fragment slot of the pass.
inline void SetMesaStagePrograms(Tessik::Pass& pass, std::initializer_list<std::pair<ShaderKeywordSet, std::string>> variants)
{
    for (int stage : {1, 2})
    {
        Tessik::Program* program = ZELKO_NEW(Tessik::Program, kMemShader)(kMemShader, int(variants.size()), stage);
        program->SetGpuProgramID(0);
        for (const auto& [keywords, text] : variants)
            program->AddSubProgram(ZELKO_NEW(Tessik::SubProgram, kMemShader)(keywords, kMesaGlslProgramType,
                                                                             reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                                                             "Test/Mesa", nullptr, 0));
        pass.GetState().SetProgram(stage, program);
        program->Release();
    }
}

// Writes every channel, blends one and zero, no depth test or write, no culling.
inline void SetMesaOpaqueState(Tessik::ShaderState& state)
{
    Tessik::ShaderState::Values& v = state.GetValues();
    v.rtBlend[0].srcBlend = v.rtBlend[0].srcBlendAlpha = Tessik::ShaderFloatValue(1.0f);
    v.rtBlend[0].destBlend = v.rtBlend[0].destBlendAlpha = Tessik::ShaderFloatValue(0.0f);
    v.rtBlend[0].colMask = Tessik::ShaderFloatValue(15.0f);
    v.zTest = Tessik::ShaderFloatValue(8.0f);
    v.zWrite = Tessik::ShaderFloatValue(0.0f);
    v.culling = Tessik::ShaderFloatValue(0.0f);
}

// Pass 0 of the shader's first subshader drawn opaque with the program text, for every keyword set.
inline void SetMesaFirstPassProgram(Shader& shader, const std::string& program)
{
    Tessik::Pass& pass = *shader.GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
    SetMesaOpaqueState(pass.GetState());
    SetMesaStagePrograms(pass, {{ShaderKeywordSet(), program}});
}
