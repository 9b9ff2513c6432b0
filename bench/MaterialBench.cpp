// A material's two per-frame costs. Retaining: Material::RetainSharedData plus
// SharedMaterialData::Release on an unchanged, built material, against copying and resetting a
// std::shared_ptr (one atomic increment and one decrement). Setting a float: Material::SetFloat on
// an unshared material whose saved form has the name and whose render state reads it (the built
// check, the unshare check, the saved entry, the live sheet, then the change check with its two
// searches: the shadow caster's sorted ids, the state's ids), against the same steps in standard
// containers (std::map::find on the saved floats, a store into a flat sorted std::vector of
// (id, value) pairs found with std::lower_bound that reads the value's gamma mark, the shader
// pointer checked against the material's shader ID, std::binary_search over the sorted
// shadow-caster ids, std::find over the state ids).

// ratio-target: MaterialRetain <= 1.5
// ratio-target: MaterialSetFloat <= 1.5

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "bench/AllocationReport.h"

#include <benchmark/benchmark.h>

namespace
{
const char* const kFloats[] = {"_Alpha", "_Beta", "_Value", "_Gamma", "_CasterValue"};

// A shader of a main pass whose depth writes read "_Value" and a shadow caster whose stencil
// reference reads "_CasterValue", declaring the five floats.
Shader* MakeBenchShader()
{
    Shader* shader = CreateObject<Shader>();
    shader->SetName("Bench/Material");
    SerializedShader& form = *shader->GetParsedForm();
    FillShaderFormWithPasses(form, "Bench/Material", 2, {"_MainTex"});
    for (const char* name : kFloats)
    {
        SerializedProperty property;
        property.m_Name = property.m_Description = name;
        property.m_Type = kSerializedPropertyFloat;
        form.m_PropInfo.m_Props.push_back(property);
    }
    SerializedSubShader& subShader = form.m_SubShaders[0];
    FastPropertyName::InitByName(subShader.m_Passes[0].m_State.zWrite.name, "_Value");
    subShader.m_Passes[1].m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SHADOWCASTER");
    FastPropertyName::InitByName(subShader.m_Passes[1].m_State.stencilRef.name, "_CasterValue");
    BuildRuntimeModel(*shader);
    return shader;
}

struct BenchMaterial
{
    Shader* shader = MakeBenchShader();
    Material* material = Material::CreateFromShader(shader, 0);
    ~BenchMaterial()
    {
        DeleteObject(material);
        DeleteObject(shader);
    }
};

void BM_MaterialRetain_Ours(benchmark::State& state)
{
    BenchMaterial bench;
    AllocationReport counters;
    for (auto _ : state)
    {
        SharedMaterialData* data = bench.material->RetainSharedData();
        benchmark::DoNotOptimize(data);
        data->Release();
    }
    counters.Report(state);
}
BENCHMARK(BM_MaterialRetain_Ours);

void BM_MaterialRetain_Anchor(benchmark::State& state)
{
    const std::shared_ptr<int> source = std::make_shared<int>(1);
    AllocationReport counters;
    for (auto _ : state)
    {
        std::shared_ptr<int> copy = source;
        benchmark::DoNotOptimize(copy);
        copy.reset();
    }
    counters.Report(state);
}
BENCHMARK(BM_MaterialRetain_Anchor);

void BM_MaterialSetFloat_Ours(benchmark::State& state)
{
    BenchMaterial bench;
    const FastPropertyName name(FastPropertyName::Make("_Value"));
    float value = 0.0f;
    AllocationReport counters;
    for (auto _ : state)
    {
        bench.material->SetFloat(name, value);
        value += 1.0f;
    }
    counters.Report(state);
    if (!bench.material->GetSharedData()->HashesNeedUpdate())
        state.SkipWithError("the state does not read the name");
}
BENCHMARK(BM_MaterialSetFloat_Ours);

void BM_MaterialSetFloat_Anchor(benchmark::State& state)
{
    BenchMaterial bench;
    // The same names and values in standard containers.
    std::map<int32_t, float> saved;
    std::vector<std::pair<int32_t, float> > sheet;
    for (const char* name : kFloats)
    {
        saved[FastPropertyName::Make(name)] = 0.0f;
        sheet.emplace_back(FastPropertyName::Make(name), 0.0f);
    }
    std::sort(sheet.begin(), sheet.end());
    // The sheet keeps a gamma mark per value: a marked float is stored linear (none is marked
    // here, so the mark is only read).
    const std::vector<uint8_t> gammaMarks(sheet.size(), 0);
    // The material names its shader by instance ID; its record keeps the resolved pointer, which
    // the change check verifies against the ID before it searches.
    const int32_t shaderID = bench.shader->GetInstanceID();
    Shader* recordShader = bench.shader;
    int passIndex = 0;
    std::vector<int32_t> casterIds = bench.shader->GetShadowCasterPass(0, passIndex)->GetUsedPropertyIds();
    std::sort(casterIds.begin(), casterIds.end());
    const dynamic_array<int32_t>& stateIds = bench.shader->GetRuntimeShader()->GetStatePropertyIds();
    const std::vector<int32_t> state_(stateIds.begin(), stateIds.end());
    const int32_t name = FastPropertyName::Make("_Value");
    bool built = true, shared = false, dirty = false;
    float value = 0.0f;
    AllocationReport counters;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(built);
        benchmark::DoNotOptimize(shared);
        auto entry = saved.find(name);
        if (entry != saved.end())
            entry->second = value;
        auto slot = std::lower_bound(sheet.begin(), sheet.end(), name, [](const auto& e, int32_t key) { return e.first < key; });
        if (slot != sheet.end() && slot->first == name)
            slot->second = gammaMarks[size_t(slot - sheet.begin())] != 0 ? ShaderPropertySheet::GammaToLinear(value) : value;
        benchmark::DoNotOptimize(recordShader);
        if (recordShader != nullptr && recordShader->GetInstanceID() == shaderID)
        {
            if (std::binary_search(casterIds.begin(), casterIds.end(), name) || std::find(state_.begin(), state_.end(), name) != state_.end())
                dirty = true;
        }
        benchmark::DoNotOptimize(dirty);
        benchmark::ClobberMemory();
        value += 1.0f;
    }
    counters.Report(state);
}
BENCHMARK(BM_MaterialSetFloat_Anchor);
}
