#include "Runtime/Utilities/CellDirectionCache.h"
#include "Runtime/Utilities/CityHash.h"

int CellDirectionCache::DirectionCode(const Vector3f& n)
{
    const float ax = Abs(n.x), ay = Abs(n.y), az = Abs(n.z);
    int axis;
    if (ax >= ay && ax >= az)
        axis = 0;
    else if (ay >= az)
        axis = 1;
    else
        axis = 2;
    return 2 * axis + (n[axis] > 0.0f ? 0 : 1);
}

uint64_t CellDirectionCache::MakeKey(const Vector3f& p, const Vector3f& direction, float cellSize)
{
    const int32_t cell[3] = {
        static_cast<int32_t>(std::floor(p.x / cellSize)),
        static_cast<int32_t>(std::floor(p.y / (4.0f * cellSize))),
        static_cast<int32_t>(std::floor(p.z / cellSize))};
    return CityHash64(cell, sizeof(cell)) ^ static_cast<uint64_t>(DirectionCode(direction));
}

bool CellDirectionCache::Store(CellDirectionCacheMap& cache, const Vector3f& position, const Vector3f& direction,
    const Vector3f& valueA, const Vector3f& valueB, int32_t valueC, int32_t valueD, float cellSize)
{
    const CellDirectionCacheEntry entry = {valueA, valueB, valueC, valueD};
    std::pair<CellDirectionCacheMap::iterator, bool> inserted = cache.Insert(MakeKey(position, direction, cellSize), entry);
    if (!inserted.second)
        inserted.first->second = entry;
    return true;
}

bool CellDirectionCache::Lookup(const CellDirectionCacheMap& cache, const Vector3f& position, const Vector3f& direction,
    Vector3f& valueA, Vector3f& valueB, int32_t& valueC, int32_t& valueD, float cellSize)
{
    CellDirectionCacheMap::const_iterator found = cache.Find(MakeKey(position, direction, cellSize));
    if (found == cache.end())
        return false;
    valueA = found->second.valueA;
    valueB = found->second.valueB;
    valueC = found->second.valueC;
    valueD = found->second.valueD;
    return true;
}
