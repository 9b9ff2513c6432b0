#pragma once
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/OpenHashMap.h"

// The four values cached for one cell and direction, as the caller supplies them.
struct CellDirectionCacheEntry
{
    Vector3f valueA;
    Vector3f valueB;
    int32_t valueC;
    int32_t valueD;
};

// Keys are CityHash64 of the grid cell XOR a direction code, so their upper word is the bucket hash.
typedef OpenHashMap<uint64_t, CellDirectionCacheEntry, OpenHashHighWordHash> CellDirectionCacheMap;

// Results of world queries cached per grid cell (four times taller than wide) and per dominant
// axis direction of travel. The map follows the open hash map's rules: no lock, one thread
// changes it at a time, and a new map allocates nothing until the first store.
struct CellDirectionCache
{
    // Direction code: 2 × dominant axis (ties go to x, then y) + 1 unless that component is > 0.
    static int DirectionCode(const Vector3f& direction);
    static uint64_t MakeKey(const Vector3f& position, const Vector3f& direction, float cellSize);

    // Inserts, or overwrites the values of a present key; true.
    static bool Store(CellDirectionCacheMap& cache, const Vector3f& position, const Vector3f& direction,
        const Vector3f& valueA, const Vector3f& valueB, int32_t valueC, int32_t valueD, float cellSize);
    // False when the cell and direction have no entry; the outputs are then untouched.
    static bool Lookup(const CellDirectionCacheMap& cache, const Vector3f& position, const Vector3f& direction,
        Vector3f& valueA, Vector3f& valueB, int32_t& valueC, int32_t& valueD, float cellSize);
};
