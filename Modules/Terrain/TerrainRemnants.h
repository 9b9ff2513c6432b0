#pragma once
#include <cstdint>
#include "Runtime/Shaders/FastPropertyName.h"

class MemoryPool;
struct MessageDefinition;

// The static set-up the engine keeps for terrain, grass and tree renderers that this program does
// not have: the "QuadTreeNodeRenderer" pool, a cache table of 16 records, the interned shader
// property names of those renderers, the "OnTerrainChanged" message and the hashes that tell the
// tree-wind property sheets apart. All of it is made by the registry's initializer pass (or, for
// the names, at program load) and freed by the cleanup pass. Main thread.

// One record of the cache table: a value and a buffer the record owns (none is ever made here).
struct TerrainCacheRecord
{
    uint32_t value;
    void* buffer;
};

constexpr int kTerrainCacheRecordCount = 16;
constexpr int kTreeWindVectorCount = 15;

// The pool; null outside the initialized span.
MemoryPool* GetQuadTreeNodeRendererPool();
// Record i of the cache table; null outside the initialized span or for i out of range.
TerrainCacheRecord* GetTerrainCacheRecord(int i);

// The fifteen wind vectors of the tree shaders, "_ST_WindVector" to "_ST_WindFrondRipple", in the
// order of the tree-wind output block.
const FastPropertyName* GetTreeWindVectorNames();
FastPropertyName GetWindEnabledName();

// The layout hashes of a sheet holding "_WindEnabled" and the fifteen wind vectors (full) and of
// one holding "_WindEnabled", "_ST_WindVector", "_ST_WindGlobal" and "_ST_WindBranchAdherences"
// (reduced), every value zero; computed once by the tree-wind manager's start-up.
void ComputeWindPropertySheetHashes();
uint32_t GetFullWindPropertySheetHash();
uint32_t GetReducedWindPropertySheetHash();

extern MessageDefinition kTerrainChanged;
