#pragma once
// The baked light probes of a scene: probe positions, their tetrahedralization (each cell with its
// neighbours and a precomputed matrix, so that point location walks from cell to cell without a
// search structure), per-probe second-order harmonics and shadowmask occlusion. Loaded and changed
// on the main thread; render jobs and proxy-volume jobs read the arrays while the asset does not
// change (an attach of realtime coefficients first waits for the device's jobs).
#include <cstdint>
#include <utility>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Matrix3x4.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

// One cell of the tetrahedralization. An inner tetrahedron holds four probe indices and a matrix
// whose 3x3 part maps (p - position of probe indices[3]) to the weights of vertices 0-2. An outer
// cell (beyond one hull triangle) holds the triangle's three probes and a negative indices[3]: -1
// when its ray parameter solves a cubic, any other negative value a quadratic; its whole matrix
// maps (p, 1) to that polynomial's coefficients. neighbors[k] is the cell across the face opposite
// vertex k; an outer cell's neighbors[3] is the inner tetrahedron behind its hull triangle.
struct Tetrahedron
{
    static constexpr int kMinimumStoredSize = 80;

    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {0, 0, 0, 0};
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What one probe knows of up to four shadowmask lights: slot s names a light's probe-occlusion
// index (-1 for an empty slot), the fraction of that light reaching the probe and its shadowmask
// channel (-1 for none). New records hold the empty slot in all four.
struct LightProbeOcclusion
{
    static constexpr int kSlotCount = 4;

    int32_t m_ProbeOcclusionLightIndex[kSlotCount] = {-1, -1, -1, -1};
    float m_Occlusion[kSlotCount] = {1.0f, 1.0f, 1.0f, 1.0f};
    int8_t m_OcclusionMaskChannel[kSlotCount] = {-1, -1, -1, -1};

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Where a realtime-GI probe set's probes lie among the asset's probes.
struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The cells and, per probe, the ray along which a hull probe sweeps its outer cells.
struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{kMemDynamicArray};
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A hash-keyed list kept in stored order and stored as a map (nothing looks values up in it).
struct HashToIndexList
{
    typedef Hash128 key_type;
    typedef int32_t mapped_type;
    typedef std::pair<Hash128, int32_t> value_type;

    dynamic_array<value_type> entries{kMemGI};

    size_t size() const { return entries.size(); }
    void clear() { entries.clear(); }
    void emplace(const Hash128& key, int32_t value) { entries.push_back(value_type(key, value)); }
    value_type* begin() { return entries.begin(); }
    value_type* end() { return entries.end(); }
    const value_type* begin() const { return entries.begin(); }
    const value_type* end() const { return entries.end(); }
};

// The probes' geometry. The probe count is the length of m_Positions; every per-probe array is
// indexed by the same probe index, and readers test an index against the array they read.
struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{kMemGI};
    dynamic_array<Vector3f> m_Positions{kMemGI};
    HashToIndexList m_NonTetrahedralizedProbeSetIndexMap;

    int32_t GetNumProbes() const { return int32_t(m_Positions.size()); }

    static const char* GetTypeString() { return "LightProbeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The realtime-GI manager's index of the probe sets: entries sorted by hash (bytes 0-7 as a
// little-endian 64-bit number first, then bytes 8-15).
struct ProbeSetIndexMapEntry
{
    Hash128 key;
    ProbeSetIndex value;
};
typedef dynamic_array<ProbeSetIndexMapEntry> ProbeSetIndexMap;

// Fills the map from the data's probe sets, sorted by hash; a set whose range does not lie inside
// the probes is left out with an error.
void BuildProbeSetIndexMap(const LightProbeData& data, ProbeSetIndexMap& map);
// The first probe index of the set with that hash, -1 when the map has none.
int32_t FindProbeSetOffset(const ProbeSetIndexMap& map, const Hash128& hash);

class LightProbes : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    LightProbes(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    LightProbeData& GetData() { return m_Data; }
    const LightProbeData& GetData() const { return m_Data; }
    dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() { return m_BakedCoefficients; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() { return m_BakedLightOcclusion; }
    const dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    // Attaches (or, with null, detaches) the realtime lighting of every probe, owned by the
    // caller. An array whose length is not the probe count is ignored; otherwise the device's
    // jobs finish first and the listeners of lightProbesChanged hear of it.
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);

    // Walks from the start cell (replaced by 0 when out of range, and updated as the walk
    // moves) to the cell holding p and writes its four probe weights (the fourth 0 in an outer
    // cell); true when they were written. False without cells, and when data that break the
    // asset's invariants (an index outside its array, a zero divisor) end the walk: then the
    // weights are all 0. No allocation; any thread while the data do not change.
    static bool GetTetrahedronWeights(const LightProbeData& data, const Vector3f& p, int32_t& startCell, float weights[4]);
    // The same walk over borrowed arrays (a render loop's copy of the asset's).
    static bool GetTetrahedronWeights(const Tetrahedron* cells, int32_t cellCount, const Vector3f* positions, int32_t probeCount,
                                      const Vector3f* hullRays, int32_t hullRayCount, const Vector3f& p, int32_t& startCell, float weights[4]);
    // An outer cell's weights: (0, 0, 0, -1) on the inner side of its hull triangle, else the
    // barycentric weights of the triangle swept along the rays to p, and 0. False when the
    // weights cannot be computed (a zero divisor).
    static bool GetOuterCellWeights(const Vector3f hull[3], const Vector3f rays[3], const Vector3f& p, const Tetrahedron& cell,
                                    float weights[4]);

private:
    LightProbeData m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion;
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};

// The 3x3 part of an inner cell's matrix for probes at p0..p3 (the inverse of the columns
// p0 - p3, p1 - p3, p2 - p3, computed in double precision); false for a flat cell.
bool ComputeTetrahedronMatrix(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, Matrix3x4f& out);

// The weights of A, B and C at p in the plane of the triangle (projection onto the two axes the
// triangle spans most); false for a degenerate triangle.
bool ComputeTriangleBarycentrics(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float out[3]);

// The light probes the lightmap settings reference, null when there are none.
LightProbes* GetLightProbes();
