// Warming up a collection on the OpenGL ES device on Mesa: the GPU programs of every listed
// variant exist once it is done, before any frame of the test draws with them.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
// Builds one GLSL text per variant, holding the vertex part and a fragment part under FRAGMENT.
// The second variant differs by a single define, which turns the output from red to green.
std::string WarmProgramText(bool second)
{
    // GLSL ES requires the #version line to come first, so the define can only follow it.
    return std::string("#version 300 es\n") + (second ? "#define SECOND_COLOR 1\n" : "") + MesaFullScreenTriangleVertex() +
           "#ifdef FRAGMENT\n"
           "precision highp float;\n"
           "layout(location = 0) out highp vec4 SV_Target0;\n"
           "void main() {\n"
           "#ifdef SECOND_COLOR\n"
           "    SV_Target0 = vec4(0.0, 1.0, 0.0, 1.0);\n"
           "#else\n"
           "    SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0);\n"
           "#endif\n"
           "}\n"
           "#endif\n";
}
}

TEST(ShaderVariantCollectionOnMesa, WarmingUpCreatesTheProgramsOfEveryListedVariant)
{
    // The model is made before the device, so its codeless programs stay untouched; the pass gets
    // programs of two variants once it exists.
    Shader::CleanupBuiltinShaders();
    Shader* error = CreateShaderWithPasses("Hidden/Test Warm Error", 1);
    Shader::SetErrorShader(error);
    Shader* shader = CreateShaderWithPasses("Test/Warm On Mesa", 1);
    auto mesa = std::make_unique<MesaDevice>();
    if (mesa->device == nullptr)
    {
        // GTEST_SKIP returns from the test at once, so everything made so far has to be released
        // before it.
        mesa.reset();
        DeleteObject(shader);
        Shader::CleanupBuiltinShaders();
        DeleteObject(error);
        GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa";
    }
    ShaderKeywordSet second;
    // The keyword must be spelled as in the collection's second variant below, which names it by
    // text while the pass programs hold it as a set.
    second.Enable(GetShaderKeywordIndex("_WARM_SECOND"));
    Tessik::Pass& pass = *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
    SetMesaOpaqueState(pass.GetState());
    // The list order gives the subprogram indices used below: 0 has no keywords, 1 has
    // _WARM_SECOND.
    SetMesaStagePrograms(pass, {{ShaderKeywordSet(), WarmProgramText(false)}, {second, WarmProgramText(true)}});
    ASSERT_TRUE(pass.GetState().AddStateObjects(0, nullptr, nullptr));
    // Looks the program up anew on each call, so the same check can expect null before the warm-up
    // and a program after it.
    auto gpuProgram = [&](int stage, int variant) { return pass.GetState().GetProgram(stage)->GetSubProgram(variant)->GetGpuProgram(); };
    for (int stage : {1, 2})
        for (int variant : {0, 1})
            ASSERT_EQ(gpuProgram(stage, variant), nullptr) << "nothing made before the warm-up";

    ShaderVariantCollection* collection = CreateObject<ShaderVariantCollection>();
    // Takes the pass type from the pass itself, because a variant whose type matches no pass would
    // draw nothing and create no programs.
    collection->AddVariant(PPtr<Shader>(shader->GetInstanceID()), "", pass.GetPassType());
    collection->AddVariant(PPtr<Shader>(shader->GetInstanceID()), "_WARM_SECOND", pass.GetPassType());
    collection->WarmUp();
    EXPECT_FALSE(mesa->device->IsInsideFrame()) << "the frame it began is ended";
    for (int stage : {1, 2})
        for (int variant : {0, 1})
            EXPECT_NE(gpuProgram(stage, variant), nullptr) << "stage " << stage << " variant " << variant;
    // Searching for "rror" matches both "Error" and "error" in the device's log.
    EXPECT_EQ(mesa->log.Text().find("rror"), std::string::npos) << mesa->log.Text();

    DeleteObject(collection);
    Shader::ProcessQueuedShaders();
    // Programs the device made go while it exists.
    DeleteObject(shader);
    Shader::CleanupBuiltinShaders();
    DeleteObject(error);
    // The device goes last, after the shader whose programs it created.
    mesa.reset();
}
