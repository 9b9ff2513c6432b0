/*
 * Maps shader property names to fixed indices and back for four kinds of property, and gives a
 * device's value block its starting state. The init registry, or the first lookup that needs the
 * tables, calls Create, which builds them under a mutex and publishes them through an atomic
 * pointer; later lookups read them without a lock. A forward lookup is a binary search over the
 * sorted entries of one kind, a reverse lookup a plain array access. Names made at run time belong
 * to the tables, so Destroy also ends the life of pointers to them that the vector and matrix name
 * lookups returned.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include <algorithm>
#include <atomic>
#include <string>
#include <cstring>
#include <mutex>
#include <vector>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
const char* const kNoninit = "<noninit>";

// One name and the index it stands for. The name is not owned: it points to a literal or into
// Tables::madeNames.
struct NameEntry
{
    const char* name;
    int32_t index;
};

struct Table
{
    // Sorted by name once Build is done, as Find needs. Several names may share one index, such as
    // an alias and the name it stands for.
    std::vector<NameEntry> entries;
    // Element count by index, not by name. Stays empty for per-draw matrices and textures, which
    // have no count lookup.
    std::vector<uint16_t> counts;
};

struct Tables
{
    Table perDraw;
    Table vectors;
    Table matrices;
    Table textures;
    // Texts made from a base name and an element number live here for the tables' life.
    std::vector<std::string> madeNames;
};

const char* const kPerDrawNames[kBuiltinPerDrawMatrixCount] = {
    "zelko_ObjectToWorld", "zelko_WorldToObject", "zelko_MatrixV", "zelko_MatrixInvV", "glstate_matrix_projection", "zelko_MatrixVP"};

// Vector names by index; a null entry is filled from the numbered runs below.
const char* const kVectorNamesFrom32[] = {
    "zelko_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
    "zelko_WorldTransformParams", "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "zelko_OrthoParams", "_LightPositionRange",
    "_LightProjectionParams", "zelko_Ambient", "zelko_LightmapFade", "zelko_OcclusionMaskSelector", "zelko_ProbesOcclusion"};
const char* const kVectorNamesFrom52[] = {"_LightShadowData", "zelko_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar"};
const char* const kVectorNamesFrom60[] = {"zelko_ShadowSplitSqRadii", "zelko_ShadowCascadeScales", "zelko_ShadowFadeCenterAndType",
    "zelko_ShadowColor", "zelko_LODFade", "zelko_LightmapST", "zelko_DynamicLightmapST", "zelko_SHAr", "zelko_SHAg", "zelko_SHAb",
    "zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC", "_Time", "_LastTime", "_SinTime", "_CosTime", "_PiTime", "zelko_DeltaTime",
    "zelko_4LightPosX0", "zelko_4LightPosY0", "zelko_4LightPosZ0", "zelko_4LightAtten0", "zelko_FogStart", "zelko_FogEnd",
    "zelko_FogDensity", "zelko_FogColor", "zelko_FogParams"};
const char* const kVectorNamesFrom95[] = {"zelko_AmbientSky", "zelko_AmbientEquator", "zelko_AmbientGround", "zelko_IndirectSpecColor",
    "zelko_SpecCube0_HDR", "zelko_SpecCube0_BoxMax", "zelko_SpecCube0_BoxMin", "zelko_SpecCube0_ProbePosition", "zelko_SpecCube1_HDR",
    "zelko_SpecCube1_BoxMax", "zelko_SpecCube1_BoxMin", "zelko_SpecCube1_ProbePosition", "zelko_BillboardNormal",
    "zelko_BillboardTangent", "zelko_BillboardCameraParams", "zelko_ProbeVolumeMin", "zelko_ProbeVolumeSizeInv",
    "zelko_ProbeVolumeParams", "zelko_StereoEyeIndex", "zelko_LightIndicesOffsetAndCount", "zelko_4LightIndices0",
    "zelko_4LightIndices1", "zelko_ReflectionProbeIndicesOffsetAndCount", "zelko_MotionVectorsParams", "zelko_HalfStereoSeparation"};

struct Run
{
    const char* base;
    int first;
    // Also the element count that the array name's first index reports.
    int count;
};
// Numbered runs: base name + element number, at first + number; also the array names.
const Run kVectorRuns[] = {{"zelko_LightColor", 0, 8}, {"zelko_LightPosition", 8, 8}, {"zelko_SpotDirection", 16, 8},
    {"zelko_LightAtten", 24, 8}, {"_ShadowOffsets", 48, 4}, {"zelko_ShadowSplitSpheres", 56, 4}, {"zelko_CameraWorldClipPlanes", 89, 6}};

// Entries 6 to 9 are null here; Build fills them from kMatrixRuns before the names go into the
// table.
const char* const kMatrixNamesFixed[] = {"glstate_matrix_projection", "zelko_MatrixV", "zelko_MatrixInvV", "zelko_MatrixVP",
    "zelko_WorldToCamera", "zelko_CameraToWorld", nullptr, nullptr, nullptr, nullptr, "zelko_LightmapMatrix", "zelko_Projector",
    "zelko_ProjectorDistance", "zelko_ProjectorClip", "zelko_GUIClipTextureMatrix", "zelko_WorldToLight", "zelko_CameraProjection",
    "zelko_CameraInvProjection", "zelko_ProbeVolumeWorldToObject", "zelko_MatrixPreviousM", "zelko_MatrixPreviousMI"};
const Run kMatrixRuns[] = {{"zelko_WorldToShadow", 6, 4}};
// Further names for indices that already have one. They can be found by name, but the reverse
// lookup never returns them.
const NameEntry kMatrixAliases[] = {{"_World2Shadow", 6}, {"_World2Shadow0", 6}, {"_World2Shadow1", 7}, {"_World2Shadow2", 8},
    {"_World2Shadow3", 9}, {"zelko_World2Shadow", 6}, {"zelko_World2Shadow0", 6}, {"zelko_World2Shadow1", 7},
    {"zelko_World2Shadow2", 8}, {"zelko_World2Shadow3", 9}, {"_WorldToCamera", 4}, {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15}, {"_Projector", 11}, {"_ProjectorDistance", 12}, {"_ProjectorClip", 13}};

const char* const kTextureNames[kBuiltinTextureCount] = {"white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp",
    "bump", "blackCube", "lightmap", "zelko_Lightmap", "zelko_LightmapInd", "zelko_ShadowMask", "zelko_DynamicLightmap",
    "zelko_DynamicDirectionality", "zelko_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D", "zelko_RandomRotation16",
    "zelko_NHxRoughness", "zelko_SpecCube0", "zelko_SpecCube1", "zelko_ProbeVolumeSH"};

// Names by index, for the reverse lookups; filled with the tables.
const char* s_VectorByIndex[kBuiltinVectorCount];
// Points into madeNames for the numbered names, so a pointer here is valid only while the tables
// exist; the getters call GetParamTables before they read it.
const char* s_MatrixByIndex[kBuiltinMatrixCount];

// Null until Create has run and again after Destroy.
std::atomic<Tables*> s_Tables{nullptr};
std::mutex s_CreateMutex;

// Orders by strcmp, so case counts. The sort in Build and the search in Find must share this
// order.
bool EntryLess(const NameEntry& a, const NameEntry& b)
{
    return strcmp(a.name, b.name) < 0;
}

// Appends base + number for each element of each run, in run order; Build later takes the names
// back in that same order.
void AddNumbered(Tables& tables, const Run* runs, size_t runCount)
{
    for (size_t r = 0; r < runCount; ++r)
        for (int i = 0; i < runs[r].count; ++i)
            tables.madeNames.push_back(std::string(runs[r].base) + std::to_string(i));
}

Tables* Build()
{
    // Starts with all names that are made at run time. A push_back that reallocates madeNames can
    // move its strings and leave earlier c_str() pointers dangling.
    Tables* tables = new Tables();
    // Every made name is in place before any pointer into it is taken.
    AddNumbered(*tables, kVectorRuns, sizeof(kVectorRuns) / sizeof(kVectorRuns[0]));
    AddNumbered(*tables, kMatrixRuns, sizeof(kMatrixRuns) / sizeof(kMatrixRuns[0]));
    const char* const lightKinds[] = {"diffuse", "position", "attenuation", "spotDirection"};
    for (int light = 0; light < 4; ++light)
        for (const char* kind : lightKinds)
            tables->madeNames.push_back("glstate_light" + std::to_string(light) + "_" + kind);
    // Read position in madeNames. It advances over 46 vector names, then 4 matrix names, and then
    // stands at the 16 light names, so the blocks below must keep the order in which the names
    // were made.
    size_t made = 0;

    // Per-draw matrices.
    for (int i = 0; i < kBuiltinPerDrawMatrixCount; ++i)
        tables->perDraw.entries.push_back({kPerDrawNames[i], i});
    // Second names for indices 0 and 1.
    tables->perDraw.entries.push_back({"_Object2World", 0});
    tables->perDraw.entries.push_back({"_World2Object", 1});

    // Vectors: the numbered runs and the fixed names give every index its name.
    for (const Run& run : kVectorRuns)
        for (int i = 0; i < run.count; ++i)
            s_VectorByIndex[run.first + i] = tables->madeNames[made++].c_str();
    // The number in each array's name is its first index, and arrays and runs together must cover
    // 0 to 119 without a gap: 32-47 here, 48-51 from a run, 52-55, 56-59 from a run, 60-88, 89-94
    // from a run, 95-119. A gap would leave a null name for the sort to compare.
    for (size_t i = 0; i < sizeof(kVectorNamesFrom32) / sizeof(kVectorNamesFrom32[0]); ++i)
        s_VectorByIndex[32 + i] = kVectorNamesFrom32[i];
    for (size_t i = 0; i < sizeof(kVectorNamesFrom52) / sizeof(kVectorNamesFrom52[0]); ++i)
        s_VectorByIndex[52 + i] = kVectorNamesFrom52[i];
    for (size_t i = 0; i < sizeof(kVectorNamesFrom60) / sizeof(kVectorNamesFrom60[0]); ++i)
        s_VectorByIndex[60 + i] = kVectorNamesFrom60[i];
    for (size_t i = 0; i < sizeof(kVectorNamesFrom95) / sizeof(kVectorNamesFrom95[0]); ++i)
        s_VectorByIndex[95 + i] = kVectorNamesFrom95[i];
    tables->vectors.counts.assign(kBuiltinVectorCount, 1);
    for (int i = 0; i < kBuiltinVectorCount; ++i)
        tables->vectors.entries.push_back({s_VectorByIndex[i], i});

    // Matrices.
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        s_MatrixByIndex[i] = kMatrixNamesFixed[i];
    // Has to come before the entries are made, since it replaces the four null names:
    // zelko_WorldToShadow0 goes to index 6, zelko_WorldToShadow3 to index 9.
    for (const Run& run : kMatrixRuns)
        for (int i = 0; i < run.count; ++i)
            s_MatrixByIndex[run.first + i] = tables->madeNames[made++].c_str();
    tables->matrices.counts.assign(kBuiltinMatrixCount, 1);
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        tables->matrices.entries.push_back({s_MatrixByIndex[i], i});

    // Vector aliases: the first four lights' fixed-function names.
    const int aliasFirst[4] = {0, 8, 24, 16};
    // The first indices in aliasFirst follow the order of lightKinds, not that of the vector runs.
    // For light 2 and kind 2, the name is glstate_light2_attenuation and the index 24 + 2 = 26,
    // the same as zelko_LightAtten2.
    for (int light = 0; light < 4; ++light)
        for (int kind = 0; kind < 4; ++kind)
            tables->vectors.entries.push_back({tables->madeNames[made + light * 4 + kind].c_str(), aliasFirst[kind] + light});
    made += 16;
    for (const Run& run : kVectorRuns)
    {
        // The bare base name finds the first element, and the count is stored there:
        // _ShadowOffsets gives index 48 and count 4. As the count hangs on the index,
        // _ShadowOffsets0 reports 4 as well, while _ShadowOffsets1 reports 1.
        tables->vectors.entries.push_back({run.base, run.first});
        tables->vectors.counts[run.first] = uint16_t(run.count);
    }

    for (const NameEntry& alias : kMatrixAliases)
        tables->matrices.entries.push_back(alias);
    for (const Run& run : kMatrixRuns)
    {
        tables->matrices.entries.push_back({run.base, run.first});
        tables->matrices.counts[run.first] = uint16_t(run.count);
    }

    for (int i = 0; i < kBuiltinTextureCount; ++i)
        tables->textures.entries.push_back({kTextureNames[i], i});

    // Sorting comes last, after the aliases and array names were appended, because Find relies on
    // the order.
    for (Table* table : {&tables->perDraw, &tables->vectors, &tables->matrices, &tables->textures})
        std::sort(table->entries.begin(), table->entries.end(), EntryLess);
    return tables;
}

Tables& GetParamTables()
{
    // The acquire load pairs with the release store in Create, so a thread that sees the pointer
    // also sees the finished tables and the filled name arrays.
    Tables* tables = s_Tables.load(std::memory_order_acquire);
    if (tables == nullptr)
    {
        // Threads that arrive here together are sorted out by Create's mutex: one builds, the
        // others return and load the same pointer.
        BuiltinShaderParamNames::Create();
        tables = s_Tables.load(std::memory_order_acquire);
    }
    return *tables;
}

// Leaves index untouched when the name is null or unknown.
bool Find(const Table& table, const char* name, int& index)
{
    if (name == nullptr)
        return false;
    NameEntry key{name, 0};
    std::vector<NameEntry>::const_iterator it = std::lower_bound(table.entries.begin(), table.entries.end(), key, EntryLess);
    // lower_bound gives the first entry not less than the name, which may be a different name or
    // the end, so equality has to be tested.
    if (it == table.entries.end() || strcmp(it->name, name) != 0)
        return false;
    index = it->index;
    return true;
}

InitCleanupRegistry::Node s_NamesNode;
// Adapts Create to the registry's callback signature; the argument is not used.
void CreateNames(void*) { BuiltinShaderParamNames::Create(); }
void DestroyNames(void*) { BuiltinShaderParamNames::Destroy(); }
RegisterInitCleanup s_NamesRegistration(s_NamesNode, &CreateNames, &DestroyNames, 0);
}

void BuiltinShaderParamNames::Create()
{
    std::lock_guard<std::mutex> lock(s_CreateMutex);
    // Checked under the lock, so a second caller neither builds again nor leaks the first tables.
    // Relaxed is enough, as the mutex already orders the writers.
    if (s_Tables.load(std::memory_order_relaxed) != nullptr)
        return;
    s_Tables.store(Build(), std::memory_order_release);
}

void BuiltinShaderParamNames::Destroy()
{
    std::lock_guard<std::mutex> lock(s_CreateMutex);
    // The pointer is cleared before the delete, and a later lookup builds new tables. No thread
    // may still be using the old ones or a made name taken from them.
    delete s_Tables.exchange(nullptr, std::memory_order_acq_rel);
}

bool FindBuiltinPerDrawMatrix(const char* name, int& index)
{
    return Find(GetParamTables().perDraw, name, index);
}

bool FindBuiltinVector(const char* name, int& index)
{
    return Find(GetParamTables().vectors, name, index);
}

bool FindBuiltinMatrix(const char* name, int& index)
{
    return Find(GetParamTables().matrices, name, index);
}

bool FindBuiltinTexture(const char* name, int& index)
{
    return Find(GetParamTables().textures, name, index);
}

uint16_t GetBuiltinVectorCount(int index)
{
    // An index out of range gives 0, which no valid index does, and does not create the tables.
    return index >= 0 && index < kBuiltinVectorCount ? GetParamTables().vectors.counts[size_t(index)] : 0;
}

uint16_t GetBuiltinMatrixCount(int index)
{
    return index >= 0 && index < kBuiltinMatrixCount ? GetParamTables().matrices.counts[size_t(index)] : 0;
}

const char* GetBuiltinPerDrawMatrixName(int index)
{
    return index >= 0 && index < kBuiltinPerDrawMatrixCount ? kPerDrawNames[index] : kNoninit;
}

const char* GetBuiltinVectorName(int index)
{
    if (index < 0 || index >= kBuiltinVectorCount)
        return kNoninit;
    // Called only for its effect: it makes sure that s_VectorByIndex is filled, with pointers into
    // the current tables.
    GetParamTables();
    return s_VectorByIndex[index];
}

const char* GetBuiltinMatrixName(int index)
{
    if (index < 0 || index >= kBuiltinMatrixCount)
        return kNoninit;
    GetParamTables();
    return s_MatrixByIndex[index];
}

const char* GetBuiltinTextureName(int index)
{
    return index >= 0 && index < kBuiltinTextureCount ? kTextureNames[index] : kNoninit;
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
    : dirty(0), viewDirty(1)
{
    for (Matrix4x4f& m : matrices)
        m.SetZero();
    // Indices 8 to 15 are the zelko_LightPosition run.
    for (int i = 8; i < 16; ++i)
        vectors[i] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    for (BuiltinTextureSlot& slot : textures)
        slot = BuiltinTextureSlot{0, 0, {1, 0, 0, -1}};
}
