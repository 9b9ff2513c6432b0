// The shader vocabulary's hot paths against what a user writes for the same job: interning a known
// property name against a string-keyed hash map under a shared read lock, a keyword string turned
// into a keyword set against the same split with hash-map lookups under that lock, and a property
// sheet's hash against the three chained XXH32 calls it is made of; the per-draw value and texture
// lookups (a miss in the material's sheet, a hit in the global one) against linear searches of
// plain vectors of (name, value) pairs.
#include <benchmark/benchmark.h>
#include <xxhash.h>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "bench/AllocationCounter.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"

// ratio-target: InternKnownName <= 1.6
// ratio-target: KeywordSetFromString <= 1.5
// ratio-target: SheetComputeHash <= 1.1
// ratio-target: LookupVectorValue <= 1.2
// ratio-target: LookupTextureBinding <= 1.2

namespace
{
// A multiple of 8, so each of the eight stems is used exactly 40 times.
constexpr int kNameCount = 320;
// The two spaces after FOG_LINEAR produce one empty token, which a splitter has to skip, and the
// last keyword ends at the terminator, not at a space. Four keywords remain.
const char* const kKeywordText = "FOG_LINEAR  INSTANCING_ON LIGHTMAP_ON _EMISSION";

// 320 property names as shaders name them, interned once into both tables.
struct NameTables
{
    std::vector<std::string> names;
    std::unordered_map<std::string, int> map;
    std::shared_mutex mutex;

    // Fills both tables from the same strings: Make interns the name, and the int it returns
    // becomes the map's value, so the engine lookup and the map lookup answer with the same index.
    NameTables()
    {
        const char* const stems[] = {"_MainTex", "_Color", "_BumpMap", "_Glossiness", "_Metallic", "_EmissionColor", "_DetailAlbedo",
                                     "_Parallax"};
        for (int i = 0; i < kNameCount; ++i)
        {
            // The running number makes each name unique although the stems repeat: i = 1 gives
            // _Color1 and i = 9 gives _Color9.
            names.push_back(std::string(stems[i % 8]) + std::to_string(i));
            map.emplace(names.back(), FastPropertyName::Make(names.back().c_str()));
        }
    }
};

// The tables are built on the first call and shared by both interning benchmarks. Each calls this
// before its timed loop, so the building is not measured.
NameTables& GetNameTables()
{
    static NameTables tables;
    return tables;
}

void BM_InternKnownName_Ours(benchmark::State& state)
{
    NameTables& tables = GetNameTables();
    size_t i = 0;
    for (auto _ : state)
    {
        FastPropertyName name;
        // The constructor has already interned all these names, so the loop times finding a known
        // name and not adding a new one.
        FastPropertyName::InitByName(name, tables.names[i].c_str());
        benchmark::DoNotOptimize(name.index);
        // Wraps from 319 to 0 with a comparison instead of a remainder, which keeps a division out
        // of the timed loop. The anchor steps the same way, so the index costs both sides the
        // same.
        i = i + 1 == tables.names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_InternKnownName_Ours);

void BM_InternKnownName_Anchor(benchmark::State& state)
{
    NameTables& tables = GetNameTables();
    size_t i = 0;
    for (auto _ : state)
    {
        int id = -1;
        {
            // The inner block ends the lock before the result is consumed. Nothing writes to the
            // map after construction, so readers never wait for a writer here. The map's key is a
            // std::string, so the find also pays for a temporary built from the C string.
            std::shared_lock<std::shared_mutex> read(tables.mutex);
            // The name comes as InitByName's does, as a C string.
            std::unordered_map<std::string, int>::const_iterator it = tables.map.find(tables.names[i].c_str());
            if (it != tables.map.end())
                id = it->second;
        }
        benchmark::DoNotOptimize(id);
        i = i + 1 == tables.names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_InternKnownName_Anchor);

void BM_KeywordSetFromString_Ours(benchmark::State& state)
{
    ShaderKeywordSet set;
    for (auto _ : state)
    {
        ShaderKeywordSet::SetFromString(kKeywordText, set);
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_KeywordSetFromString_Ours);

// The same split (single spaces, empty tokens skipped) with the user's thread-safe table.
void BM_KeywordSetFromString_Anchor(benchmark::State& state)
{
    // Filled before timing and only read inside the loop. The values are the engine's own keyword
    // indices, and they must lie in 0 to 255 because the loop uses them to pick one of four 64-bit
    // words.
    std::unordered_map<std::string, int> keywords;
    std::shared_mutex mutex;
    const char* const builtins[] = {"FOG_LINEAR", "INSTANCING_ON", "LIGHTMAP_ON", "_EMISSION"};
    for (const char* name : builtins)
        keywords.emplace(name, GetShaderKeywordIndex(name));
    for (auto _ : state)
    {
        uint64_t bits[4] = {0, 0, 0, 0};
        const char* text = kKeywordText;
        const char* token = text;
        // The loop has no end condition because the terminator must still close the last token;
        // the break at the bottom leaves only after that has happened.
        for (const char* p = text;; ++p)
        {
            if (*p != ' ' && *p != '\0')
                continue;
            // Equal pointers mean an empty token. After FOG_LINEAR the first space is at offset
            // 10, so token becomes 11; the second space is at 11 too, and nothing is looked up.
            if (p != token)
            {
                // The string is made before the lock is taken, so the copy does not lengthen the
                // time the lock is held. The lock is taken anew for each token, four times per
                // iteration with this text.
                std::string name(token, size_t(p - token));
                std::shared_lock<std::shared_mutex> read(mutex);
                std::unordered_map<std::string, int>::const_iterator it = keywords.find(name);
                // The upper bits of the index choose the word and the lower six the bit: index 70
                // sets bit 6 of word 1. A keyword missing from the table is dropped silently.
                if (it != keywords.end())
                    bits[it->second >> 6] |= uint64_t(1) << (it->second & 63);
            }
            if (*p == '\0')
                break;
            token = p + 1;
        }
        benchmark::DoNotOptimize(bits);
    }
}
BENCHMARK(BM_KeywordSetFromString_Anchor);

// 24 properties: 6 floats, 12 vectors, 4 matrices, 2 buffers.
void FillSheet(ShaderPropertySheet& sheet)
{
    // Names depend only on the loop counters, so the two hash benchmarks fill their separate
    // sheets with the same properties and values. Each temporary string lives until its full
    // statement ends, which keeps the c_str() pointer valid during Make.
    for (int i = 0; i < 6; ++i)
        sheet.SetFloat(FastPropertyName(FastPropertyName::Make(("_HashFloat" + std::to_string(i)).c_str())), 0, float(i));
    for (int i = 0; i < 12; ++i)
        sheet.SetVector(FastPropertyName(FastPropertyName::Make(("_HashVector" + std::to_string(i)).c_str())), Vector4f(float(i), 1, 2, 3), 0);
    Matrix4x4f m;
    m.SetIdentity();
    for (int i = 0; i < 4; ++i)
        sheet.SetMatrix(FastPropertyName(FastPropertyName::Make(("_HashMatrix" + std::to_string(i)).c_str())), m, 0);
    for (int i = 0; i < 2; ++i)
        sheet.SetBuffer(FastPropertyName(FastPropertyName::Make(("_HashBuffer" + std::to_string(i)).c_str())), uint32_t(i), 0);
}

void BM_SheetComputeHash_Ours(benchmark::State& state)
{
    ShaderPropertySheet sheet;
    FillSheet(sheet);
    for (auto _ : state)
        benchmark::DoNotOptimize(sheet.ComputeHash());
}
BENCHMARK(BM_SheetComputeHash_Ours);

void BM_SheetComputeHash_Anchor(benchmark::State& state)
{
    ShaderPropertySheet sheet;
    FillSheet(sheet);
    // Names, descriptors and values are copied into flat arrays before timing, so the loop below
    // measures hashing alone and not the gathering of its input.
    std::vector<int32_t> names;
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        names.push_back(sheet.GetName(i).index);
    // One 32-bit descriptor per property, so 24 properties give 96 bytes, the same size as the
    // name array.
    std::vector<uint32_t> descriptors(sheet.GetDescriptorData(), sheet.GetDescriptorData() + sheet.GetPropertyCount());
    std::vector<uint8_t> values(sheet.GetValueData(), sheet.GetValueData() + sheet.GetValueBytes());
    for (auto _ : state)
    {
        // Each result seeds the next call, so the order of names, descriptors and values is part
        // of the final hash. Only the last result is handed to DoNotOptimize, and it depends on
        // the two before it.
        uint32_t h = XXH32(names.data(), names.size() * 4, 0x8f37154bu);
        h = XXH32(descriptors.data(), descriptors.size() * 4, h);
        benchmark::DoNotOptimize(XXH32(values.data(), values.size(), h));
    }
}
BENCHMARK(BM_SheetComputeHash_Anchor);

// A material sheet of 24 and a global sheet of 64 properties of one type; the looked-up name is
// the global sheet's 41st, absent from the material's.
constexpr int kMaterialProperties = 24;
constexpr int kGlobalProperties = 64;
// Counted from zero. A linear search therefore compares 24 material entries and then 41 global
// ones, 65 in all, before it hits.
constexpr int kFoundAt = 40;

// Used both to fill the containers and to get the searched name afterwards. The hit relies on
// interning the same text twice giving the same index.
int LookupName(const char* prefix, int i)
{
    return FastPropertyName::Make((std::string(prefix) + std::to_string(i)).c_str());
}

// Call it after the timed loop, with StartCountingAllocations called just before that loop, so
// that setup allocations stay out of the count. The counter is an average: 0.5 would mean one heap
// call in every two iterations.
void ReportHeapCalls(benchmark::State& state)
{
    state.counters["heap_calls_per_iteration"] = double(StopCountingAllocations()) / double(state.iterations());
}

void BM_LookupVectorValue_Ours(benchmark::State& state)
{
    ShaderPropertySheet material;
    ShaderPropertySheet global;
    for (int i = 0; i < kMaterialProperties; ++i)
        material.SetVector(FastPropertyName(LookupName("_MaterialVector", i)), Vector4f(float(i), 0, 0, 0), 0);
    for (int i = 0; i < kGlobalProperties; ++i)
        global.SetVector(FastPropertyName(LookupName("_GlobalVector", i)), Vector4f(float(i), 0, 0, 0), 0);
    // Interned before counting starts, since building the name's string may itself allocate.
    const int name = LookupName("_GlobalVector", kFoundAt);
    StartCountingAllocations();
    for (auto _ : state)
    {
        const Tessik::PropertyValueRef found = Tessik::LookupVectorValue(&material, &global, name);
        benchmark::DoNotOptimize(found.value);
    }
    ReportHeapCalls(state);
}
BENCHMARK(BM_LookupVectorValue_Ours);

// Returns the first match, or null when the name is absent or the vector is empty. The pointer
// refers into the vector, so it is valid only while the vector is not resized.
template<class Value>
const Value* FindInPairs(const std::vector<std::pair<int, Value>>& pairs, int name)
{
    for (const std::pair<int, Value>& entry : pairs)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

void BM_LookupVectorValue_Anchor(benchmark::State& state)
{
    std::vector<std::pair<int, Vector4f>> material;
    std::vector<std::pair<int, Vector4f>> global;
    for (int i = 0; i < kMaterialProperties; ++i)
        material.emplace_back(LookupName("_MaterialVector", i), Vector4f(float(i), 0, 0, 0));
    for (int i = 0; i < kGlobalProperties; ++i)
        global.emplace_back(LookupName("_GlobalVector", i), Vector4f(float(i), 0, 0, 0));
    const int name = LookupName("_GlobalVector", kFoundAt);
    StartCountingAllocations();
    for (auto _ : state)
    {
        // The global list is scanned only after a miss in the material's, so a name present in
        // both would resolve to the material's value.
        const Vector4f* found = FindInPairs(material, name);
        if (found == nullptr)
            found = FindInPairs(global, name);
        benchmark::DoNotOptimize(found);
    }
    ReportHeapCalls(state);
}
BENCHMARK(BM_LookupVectorValue_Anchor);

void BM_LookupTextureBinding_Ours(benchmark::State& state)
{
    ShaderPropertySheet material;
    ShaderPropertySheet global;
    // IDs start at 1, so the searched entry, number 40, carries texture ID 41. The anchor numbers
    // its bindings the same way.
    for (int i = 0; i < kMaterialProperties; ++i)
        material.SetTextureWithID(FastPropertyName(LookupName("_MaterialTexture", i)), uint32_t(i + 1), kTexBind2D, 0);
    for (int i = 0; i < kGlobalProperties; ++i)
        global.SetTextureWithID(FastPropertyName(LookupName("_GlobalTexture", i)), uint32_t(i + 1), kTexBind2D, 0);
    const int name = LookupName("_GlobalTexture", kFoundAt);
    StartCountingAllocations();
    for (auto _ : state)
    {
        // The dimension asked for is the one all textures were stored with, so the name alone
        // decides where the search ends.
        const Tessik::TextureBindingRef found = Tessik::LookupTextureBinding(&material, &global, name, kTexBind2D, 0);
        benchmark::DoNotOptimize(found);
    }
    ReportHeapCalls(state);
}
BENCHMARK(BM_LookupTextureBinding_Ours);

void BM_LookupTextureBinding_Anchor(benchmark::State& state)
{
    std::vector<std::pair<int, Tessik::TextureBinding>> material;
    std::vector<std::pair<int, Tessik::TextureBinding>> global;
    // One binding serves as a template: emplace_back stores a copy, so changing textureID for the
    // next entry leaves the earlier ones as they were.
    Tessik::TextureBinding binding = Tessik::TextureBinding::MakeEmpty();
    binding.dimension = kTexBind2D;
    for (int i = 0; i < kMaterialProperties; ++i)
    {
        binding.textureID = uint32_t(i + 1);
        material.emplace_back(LookupName("_MaterialTexture", i), binding);
    }
    for (int i = 0; i < kGlobalProperties; ++i)
    {
        binding.textureID = uint32_t(i + 1);
        global.emplace_back(LookupName("_GlobalTexture", i), binding);
    }
    const int name = LookupName("_GlobalTexture", kFoundAt);
    StartCountingAllocations();
    for (auto _ : state)
    {
        const Tessik::TextureBinding* found = FindInPairs(material, name);
        if (found == nullptr)
            found = FindInPairs(global, name);
        benchmark::DoNotOptimize(found);
    }
    ReportHeapCalls(state);
}
BENCHMARK(BM_LookupTextureBinding_Anchor);
}
