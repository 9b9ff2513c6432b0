/*
 * Keeps the static state for terrain, grass and tree rendering: a node pool, a table of cache
 * records, interned shader property names and two wind sheet hashes. The pool and the table are
 * made and freed by functions registered with the init and cleanup registry, while the names are
 * interned through a RunBeforeMain object. The hashes are computed on request from those names, so
 * the names must be interned before ComputeWindPropertySheetHashes runs. The accessors at the end
 * only read this state.
 */
#include "Modules/Terrain/TerrainRemnants.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RunBeforeMain.h"

MessageDefinition kTerrainChanged("OnTerrainChanged", kMessageSendToScripts, &GetSimpleTypeRecord(kSimpleTypeInt), "TerrainChangedFlags");

namespace
{
// ---- The quad-tree node pool, made first of all (order -1).
MemoryPool* s_QuadTreeNodeRendererPool = nullptr;

void CreateQuadTreeNodeRendererPool(void*)
{
    s_QuadTreeNodeRendererPool = ZELKO_NEW(MemoryPool, kMemTerrain)(kMemTerrain, false, "QuadTreeNodeRenderer", 288, 3600, 16);
}

void DestroyQuadTreeNodeRendererPool(void*)
{
    ZELKO_DELETE(s_QuadTreeNodeRendererPool, kMemTerrain);
}

InitCleanupRegistry::Node s_QuadTreePoolNode;
RegisterInitCleanup s_QuadTreePoolRegistration(s_QuadTreePoolNode, &CreateQuadTreeNodeRendererPool, &DestroyQuadTreeNodeRendererPool, -1);

// ---- The cache table (order 0).
TerrainCacheRecord* s_TerrainCacheRecords[kTerrainCacheRecordCount] = {};

void CreateTerrainCacheTable(void*)
{
    // The empty parentheses value-initialize the record, so buffer starts out null and the
    // teardown can tell whether there is one to free.
    for (TerrainCacheRecord*& record : s_TerrainCacheRecords)
        record = ZELKO_NEW(TerrainCacheRecord, kMemDefault)();
}

void DestroyTerrainCacheTable(void*)
{
    // Iterates by reference so that the delete acts on the table's own slot. GetTerrainCacheRecord
    // reads that slot and is expected to give null after cleanup.
    for (TerrainCacheRecord*& record : s_TerrainCacheRecords)
    {
        if (record == nullptr)
            continue;
        // The buffer goes before its record, which holds the only pointer to it here, and under
        // its own label, which differs from the record's.
        if (record->buffer != nullptr)
            FreeWithLabel(record->buffer, kMemVertexData);
        ZELKO_DELETE(record, kMemDefault);
    }
}

InitCleanupRegistry::Node s_TerrainCacheNode;
RegisterInitCleanup s_TerrainCacheRegistration(s_TerrainCacheNode, &CreateTerrainCacheTable, &DestroyTerrainCacheTable, 0);

// ---- Interned shader property names, queued at load and numbered at start-up.
const char* const kGrassNames[] = {"_MainTex", "_Cutoff", "_maxDistanceSqr", "_CameraPosition",
                                   "_WaveAndDistance", "_WavingTint", "_CameraRight", "_CameraUp"};
// The order is part of the contract: callers get the interned array as a bare pointer and index it
// by position, and the reduced wind sheet picks entries 0, 1 and 6.
const char* const kTreeWindVectorNameTexts[kTreeWindVectorCount] = {
    "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip",
    "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple",
    "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble",
    "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple"};
// GetWindEnabledName returns entry 1, so "_WindEnabled" has to stay in second place.
const char* const kTreeWindOtherNames[] = {"_ST_WindAnimation", "_WindEnabled", "_Wind", "_WindQuality"};
const char* const kSplatNames[] = {
    "_Control",    "_SpecColor",  "_Shininess",  "_SpecularTex", "_MetallicTex", "_Splat0",      "_Splat1",
    "_Splat2",     "_Splat3",     "_Normal0",    "_Normal1",     "_Normal2",     "_Normal3",     "_Specular0",
    "_Specular1",  "_Specular2",  "_Specular3",  "_Metallic0",   "_Metallic1",   "_Metallic2",   "_Metallic3",
    "_Smoothness0", "_Smoothness1", "_Smoothness2", "_Smoothness3"};
const char* const kTreeLightingNames[] = {"_TerrainTreeLightDirections", "_TerrainTreeLightColors", "_TreeBillboardCameraRight",
                                          "_TreeBillboardCameraUp",      "_TreeBillboardCameraFront", "_TreeBillboardCameraPos",
                                          "_TreeBillboardDistances"};

FastPropertyName s_GrassNames[std::size(kGrassNames)];
FastPropertyName s_TreeWindVectorNames[kTreeWindVectorCount];
FastPropertyName s_TreeWindOtherNames[std::size(kTreeWindOtherNames)];
FastPropertyName s_SplatNames[std::size(kSplatNames)];
FastPropertyName s_TreeLightingNames[std::size(kTreeLightingNames)];

// N is deduced from both arrays, so a name array and a text array of different lengths do not
// compile. Name i always belongs to text i.
template<size_t N>
void InternAll(FastPropertyName (&names)[N], const char* const (&texts)[N])
{
    for (size_t i = 0; i < N; ++i)
        FastPropertyName::InitByName(names[i], texts[i]);
}

void InternTerrainNames()
{
    InternAll(s_GrassNames, kGrassNames);
    InternAll(s_TreeWindVectorNames, kTreeWindVectorNameTexts);
    InternAll(s_TreeWindOtherNames, kTreeWindOtherNames);
    InternAll(s_SplatNames, kSplatNames);
    InternAll(s_TreeLightingNames, kTreeLightingNames);
}

// Declared below the name arrays because objects in one source file are constructed from top to
// bottom, so the arrays exist before anything can fill them.
RunBeforeMain s_InternTerrainNames(&InternTerrainNames);

uint32_t s_FullWindSheetHash = 0, s_ReducedWindSheetHash = 0;

// Builds a temporary sheet with "_WindEnabled" first and the vectors after it, all zero, and
// returns its hash. Both wind hashes come through here, so they differ only by the vectors passed
// in and the reserved size.
uint32_t HashOfZeroSheet(int reserved, const FastPropertyName* vectors, int vectorCount)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.Reserve(reserved);
    sheet.SetFloat(GetWindEnabledName(), 0, 0.0f);
    for (int i = 0; i < vectorCount; ++i)
        sheet.SetVector(vectors[i], Vector4f(), 0);
    return sheet.ComputeHash();
}
}

MemoryPool* GetQuadTreeNodeRendererPool()
{
    return s_QuadTreeNodeRendererPool;
}

TerrainCacheRecord* GetTerrainCacheRecord(int i)
{
    return i >= 0 && i < kTerrainCacheRecordCount ? s_TerrainCacheRecords[i] : nullptr;
}

const FastPropertyName* GetTreeWindVectorNames()
{
    return s_TreeWindVectorNames;
}

FastPropertyName GetWindEnabledName()
{
    return s_TreeWindOtherNames[1];
}

void ComputeWindPropertySheetHashes()
{
    // The reserved 16 is the float plus the 15 vectors; the reduced sheet below reserves 4 for the
    // float plus 3.
    s_FullWindSheetHash = HashOfZeroSheet(16, s_TreeWindVectorNames, kTreeWindVectorCount);
    // Entries 0, 1 and 6 are "_ST_WindVector", "_ST_WindGlobal" and "_ST_WindBranchAdherences";
    // reordering the text table would silently change this hash.
    const FastPropertyName reduced[3] = {s_TreeWindVectorNames[0], s_TreeWindVectorNames[1], s_TreeWindVectorNames[6]};
    s_ReducedWindSheetHash = HashOfZeroSheet(4, reduced, 3);
}

// Gives 0 until ComputeWindPropertySheetHashes has run, as does the reduced getter, so a caller
// must not compare against it earlier.
uint32_t GetFullWindPropertySheetHash()
{
    return s_FullWindSheetHash;
}

uint32_t GetReducedWindPropertySheetHash()
{
    return s_ReducedWindSheetHash;
}
