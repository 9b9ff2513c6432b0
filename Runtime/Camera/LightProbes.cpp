/*
 * Finds which cell of a scene's light-probe tetrahedralization holds a point and what its probes
 * weigh there; also transfers the asset and indexes its realtime probe sets. GetTetrahedronWeights
 * walks from cell to cell: inner cells apply their matrix, outer ones go through
 * GetOuterCellWeights, which solves a polynomial for a ray parameter and weighs the swept hull
 * triangle. The smallest weight picks the next neighbour, and the caller's start cell moves along,
 * so handing it back shortens a later nearby lookup. BuildProbeSetIndexMap must fill a map before
 * FindProbeSetOffset searches it, because the search relies on its order.
 */
#include "Runtime/Camera/LightProbes.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeHash128.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/StaticArrayRef.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI LightProbes::s_TypeRecord;

// ---- Stored forms -------------------------------------------------------------------------------

template<class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    static const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    // Four indices, four neighbours and twelve matrix floats take 16 + 16 + 48 = 80 bytes, which
    // is kMinimumStoredSize. A field added here changes that sum.
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndexNames[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighborNames[i]);
    transfer.Transfer(matrix, "matrix");
}

template<class TransferFunction>
void LightProbeOcclusion::Transfer(TransferFunction& transfer)
{
    // A slot is spread over three parallel arrays that are transferred one whole array after
    // another, so a slot being read is complete only after the last call.
    TransferStaticArray(transfer, m_ProbeOcclusionLightIndex, "m_ProbeOcclusionLightIndex");
    TransferStaticArray(transfer, m_Occlusion, "m_Occlusion");
    TransferStaticArray(transfer, m_OcclusionMaskChannel, "m_OcclusionMaskChannel");
}

template<class TransferFunction>
void ProbeSetIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

template<class TransferFunction>
void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    // The order of fields and the places of the Align calls are part of the stored layout. The
    // same function serves every transfer kind, so moving a line changes reading and writing
    // together and no longer fits data stored before.
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Align();
    transfer.Transfer(m_HullRays, "m_HullRays");
    transfer.Align();
}

template<class TransferFunction>
void LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Align();
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Align();
    transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
}

LightProbes::LightProbes(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BakedCoefficients(kMemDynamicArray), m_BakedLightOcclusion(kMemDynamicArray)
{
}

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The asset holds no object reference: the reference walk needs only the named part.
    if constexpr (TransferFunction::kTransferKind != kTransferKindPPtrRemap)
    {
        // The realtime coefficients are not transferred: they are a borrowed pointer, attached at
        // run time through SetRealtimeCoefficients.
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
        transfer.Align();
        transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
        transfer.Align();
    }
    // This stands outside the branch above, so listeners are called for each transfer kind, the
    // reference walk included, and after the fields have been transferred.
    GetGlobalCallbacks().lightProbesChanged.Invoke();
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(LightProbes)

void LightProbes::RegisterClass()
{
    RegisterObjectClassOf<LightProbes>("LightProbes", "", "Core", 258, kClassFlagNone);
}

void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    // Readers use one probe index for all per-probe arrays, so the length has to match the
    // positions. A mismatch leaves the earlier array attached and notifies nobody; null skips the
    // test and detaches.
    if (coefficients != nullptr && int64_t(coefficients->size()) != int64_t(m_Data.GetNumProbes()))
        return;
    // Render jobs read the previous array through the frame's copied pointers.
    SyncGfxDeviceAsyncJobs();
    // The pointer changes before the listeners run, so one that asks for the realtime coefficients
    // already gets the new array. The caller keeps ownership and must keep the array alive until
    // it is replaced or detached.
    m_RealtimeCoefficients = coefficients;
    GetGlobalCallbacks().lightProbesChanged.Invoke();
}

LightProbes* GetLightProbes()
{
    // Looked up on each call and not cached, so the result follows whatever the settings reference
    // at that moment.
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

// ---- Probe-set index --------------------------------------------------------------------------

namespace
{
uint64_t HashHalf(const Hash128& hash, int half)
{
    uint64_t value = 0;
    // Byte 7 of the half goes in first and ends up highest, whatever the machine's byte order:
    // bytes 1, 2 and then six zeros give 0x0201, which is 513.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | hash.bytes[half * 8 + i];
    return value;
}

bool HashLess(const Hash128& a, const Hash128& b)
{
    const uint64_t a0 = HashHalf(a, 0);
    const uint64_t b0 = HashHalf(b, 0);
    if (a0 != b0)
        return a0 < b0;
    return HashHalf(a, 1) < HashHalf(b, 1);
}
}

void BuildProbeSetIndexMap(const LightProbeData& data, ProbeSetIndexMap& map)
{
    // Emptied first, so that a rebuild does not append to the entries of an earlier one.
    map.resize_uninitialized(0);
    // Held in 64 bits like the sum compared with it: offset 2147483647 and size 1 add up to
    // 2147483648 and are rejected, where a 32-bit sum would overflow.
    const int64_t probeCount = data.GetNumProbes();
    for (const ProbeSetIndex& set : data.m_ProbeSets)
    {
        // A set whose probes lie outside the asset would have the GI manager write past them.
        if (set.m_Offset < 0 || set.m_Size < 0 || int64_t(set.m_Offset) + int64_t(set.m_Size) > probeCount)
        {
            ErrorString(Format("Light probe set %s (offset %d, size %d) lies outside the %d probes; it is left out",
                               Hash128ToString(set.m_Hash).c_str(), set.m_Offset, set.m_Size, int(probeCount))
                            .c_str());
            continue;
        }
        map.push_back(ProbeSetIndexMapEntry{set.m_Hash, set});
    }
    // FindProbeSetOffset's binary search must use this same HashLess order. The sort is not
    // stable, so among sets with equal hashes it is unspecified which one a lookup returns.
    std::sort(map.begin(), map.end(), [](const ProbeSetIndexMapEntry& a, const ProbeSetIndexMapEntry& b) { return HashLess(a.key, b.key); });
}

int32_t FindProbeSetOffset(const ProbeSetIndexMap& map, const Hash128& hash)
{
    const ProbeSetIndexMapEntry* found =
        std::lower_bound(map.begin(), map.end(), hash, [](const ProbeSetIndexMapEntry& entry, const Hash128& key) { return HashLess(entry.key, key); });
    // lower_bound gives the first entry not less than the hash, which may be a different, larger
    // one or the end, hence both tests.
    return found != map.end() && found->key == hash ? found->value.m_Offset : -1;
}

// ---- Interpolation ------------------------------------------------------------------------------

bool ComputeTriangleBarycentrics(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float out[3])
{
    // The largest component of the normal names the axis to drop. Projecting along it keeps the
    // most area, and so the best precision in the divisions below.
    const Vector3f m = Cross(b - a, c - a);
    const float ax = std::fabs(m.x);
    const float ay = std::fabs(m.y);
    const float az = std::fabs(m.z);
    int first;
    int second;
    float divisor;
    if (ax >= ay && ax >= az)
    {
        first = 1;
        second = 2;
        divisor = m.x;
    }
    else if (ay >= ax && ay >= az)
    {
        first = 0;
        second = 2;
        // The area taken over x and z has the opposite sign of the normal's y component; without
        // the minus, u and v would change sign for triangles facing this way.
        divisor = -m.y;
    }
    else
    {
        first = 0;
        second = 1;
        divisor = m.z;
    }
    // The divisor is the largest component, so zero here means the whole normal is zero. Only an
    // exact zero is refused; out is then left unwritten.
    if (divisor == 0.0f)
        return false;
    auto area = [first, second](const Vector3f& q0, const Vector3f& q1, const Vector3f& q2) {
        return (q0[first] - q1[first]) * (q1[second] - q2[second]) - (q1[first] - q2[first]) * (q0[second] - q1[second]);
    };
    // Each weight is the area of the triangle that p forms with the other two corners, over the
    // whole area. For a (0,0,0), b (1,0,0), c (0,1,0) and p (0.25,0.25,0) the divisor is 1, u is
    // 0.75 - 0.25 = 0.5, v is 0.25 and the third weight is 0.25.
    const float u = area(p, b, c) / divisor;
    const float v = area(p, c, a) / divisor;
    out[0] = u;
    out[1] = v;
    out[2] = 1.0f - u - v;
    return true;
}

bool ComputeTetrahedronMatrix(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, Matrix3x4f& out)
{
    const Vector3f e[3] = {p0 - p3, p1 - p3, p2 - p3};
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = e[c][r];
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (det == 0.0 || !std::isfinite(det))
        return false;
    // The inverse as the transposed cofactors over the determinant.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Row and column are swapped here, which does the transposing, and the cyclic indices
            // already carry the alternating cofactor signs, so no sign factor is needed.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out.Get(r, c) = float((m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det);
        }
    // An inner cell has no use for the fourth column: the walk subtracts the position of probe
    // indices[3] before it applies the 3x3 part.
    out.Get(0, 3) = 0.0f;
    out.Get(1, 3) = 0.0f;
    out.Get(2, 3) = 0.0f;
    return true;
}

namespace
{
// The ray parameter of a cubic cell: the smallest non-negative real root of
// t^3 + a t^2 + b t + c, or the largest root when none is non-negative.
double SolveOuterCellCubic(double a, double b, double c)
{
    // Substituting t = s - A removes the square term and leaves s^3 + 3Bs + 2D = 0. The sign of
    // delta then tells one real root (positive) from three, counted with multiplicity.
    const double third = 1.0 / 3.0;
    const double A = a * third;
    const double B = b * third - A * A;
    const double D = A * A * A - A * b / 2.0 + c / 2.0;
    const double delta = B * B * B + D * D;
    if (delta > 0.0)
    {
        const double r = std::sqrt(delta) - D;
        // std::pow gives NaN for a negative base with a fractional exponent, so the cube root is
        // taken of the magnitude and the sign put back.
        const double E = r > 0.0 ? std::pow(r, third) : -std::pow(-r, third);
        return E == 0.0 ? -A : E - A - B / E;
    }
    // Delta is not positive here, so B is not either and the square root is real. A zero C is the
    // triple root -A, and returning at once avoids the divisions by C and R.
    const double C = std::sqrt(-B * B * B);
    if (C == 0.0)
        return -A;
    // Rounding can push the ratio slightly past 1 or -1, where acos would return NaN.
    const double theta = std::acos(std::clamp(-D / C, -1.0, 1.0));
    const double R = std::pow(C, third);
    const double K = R - B / R;
    const double twoPi = double(6.2831854820251465f);
    const double fourPi = double(12.566370964050293f);
    // For t^3 - 6t^2 + 11t - 6, A is -2, B is -1/3 and D is 0, so theta is a quarter turn and the
    // roots come out as 3, 1 and 2.
    const double roots[3] = {K * std::cos(theta / 3.0) - A, K * std::cos((theta + twoPi) / 3.0) - A, K * std::cos((theta + fourPi) / 3.0) - A};
    double choice = roots[0] >= roots[1] ? roots[0] : roots[1];
    choice = choice >= roots[2] ? choice : roots[2];
    // Starting from the largest root, each smaller one that is not negative replaces it: 3, 1, 2
    // ends at 1, while -3, -1, -2 stays at -1.
    for (double root : roots)
        if (root >= 0.0 && root < choice)
            choice = root;
    return choice;
}

float SolveOuterCellQuadratic(float a, float b, float c)
{
    const float epsilon = 1e-5f;
    // With almost no square term the equation is treated as linear, which avoids dividing by a
    // tiny a. If b is tiny too, the result is 0, which leaves the hull triangle unswept.
    if (std::fabs(a) < epsilon)
        return std::fabs(b) > epsilon ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0.0f;
    // For a = 1, b = -1, c = -2 the discriminant is 9 and the result 0.5 * (3 + 1) = 2, not the
    // other root -1. With a positive a this is the larger root.
    return (0.5f / a) * (std::sqrt(discriminant) - b);
}

bool ValidProbe(int32_t index, int32_t count)
{
    return index >= 0 && index < count;
}
}

bool LightProbes::GetOuterCellWeights(const Vector3f hull[3], const Vector3f rays[3], const Vector3f& p, const Tetrahedron& cell, float weights[4])
{
    // The -1 in the last place makes the walk choose neighbors[3], the inner tetrahedron behind
    // the triangle. A point exactly on the plane counts as outside.
    if (Dot(p - hull[0], Cross(hull[2] - hull[0], hull[1] - hull[0])) < 0.0f)
    {
        weights[0] = 0.0f;
        weights[1] = 0.0f;
        weights[2] = 0.0f;
        weights[3] = -1.0f;
        return true;
    }
    const Matrix3x4f& m = cell.matrix;
    float coefficients[3];
    for (int row = 0; row < 3; ++row)
        coefficients[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    const float t = cell.indices[3] == -1 ? float(SolveOuterCellCubic(coefficients[0], coefficients[1], coefficients[2]))
                                          : SolveOuterCellQuadratic(coefficients[0], coefficients[1], coefficients[2]);
    float barycentrics[3];
    // At parameter t the three corners, each moved along its own ray, lie in one plane with p, so
    // p can be weighed within that triangle.
    if (!ComputeTriangleBarycentrics(hull[0] + rays[0] * t, hull[1] + rays[1] * t, hull[2] + rays[2] * t, p, barycentrics))
        return false;
    weights[0] = barycentrics[0];
    weights[1] = barycentrics[1];
    weights[2] = barycentrics[2];
    weights[3] = 0.0f;
    return true;
}

bool LightProbes::GetTetrahedronWeights(const LightProbeData& data, const Vector3f& p, int32_t& startCell, float weights[4])
{
    const ProbeSetTetrahedralization& cells = data.m_Tetrahedralization;
    return GetTetrahedronWeights(cells.m_Tetrahedra.data(), int32_t(cells.m_Tetrahedra.size()), data.m_Positions.data(), data.GetNumProbes(),
                                 cells.m_HullRays.data(), int32_t(cells.m_HullRays.size()), p, startCell, weights);
}

bool LightProbes::GetTetrahedronWeights(const Tetrahedron* cells, int32_t cellCount, const Vector3f* positions, int32_t probeCount,
                                        const Vector3f* hullRays, int32_t hullRayCount, const Vector3f& p, int32_t& startCell, float weights[4])
{
    // Done before the test for no cells, so a bad start cell comes back as 0 even when the call
    // fails.
    if (startCell < 0 || startCell >= cellCount)
        startCell = 0;
    if (cellCount <= 0 || cells == nullptr)
        return false;
    // A null array is treated as empty, so ValidProbe refuses every index into it and nothing is
    // read through the null pointer.
    if (positions == nullptr)
        probeCount = 0;
    if (hullRays == nullptr)
        hullRayCount = 0;
    int32_t previous = -1;
    int32_t beforePrevious = -1;
    // The bound on steps makes the walk end even if the neighbour links form a longer loop, which
    // the two-cell test below does not notice.
    for (int32_t step = 0; step < cellCount; ++step)
    {
        const Tetrahedron& cell = cells[startCell];
        bool computed = false;
        if (cell.indices[3] >= 0)
        {
            // Only indices[3] is tested, since no other position is read here. Whoever uses the
            // weights must test the other three indices against the arrays they read.
            if (ValidProbe(cell.indices[3], probeCount))
            {
                const Matrix3x4f& m = cell.matrix;
                const Vector3f d = p - positions[cell.indices[3]];
                weights[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
                weights[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
                weights[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
                weights[3] = ((1.0f - weights[0]) - weights[1]) - weights[2];
                computed = true;
            }
        }
        else
        {
            bool valid = true;
            // Positions and hull rays are separate arrays that may differ in length, so each index
            // has to fit both.
            for (int i = 0; i < 3; ++i)
                valid = valid && ValidProbe(cell.indices[i], probeCount) && ValidProbe(cell.indices[i], hullRayCount);
            if (valid)
            {
                // The local array below takes the parameter's name, and that name is already in
                // scope within its own initializer, so the parameter needs this alias.
                const Vector3f* rays = hullRays;
                const Vector3f hull[3] = {positions[cell.indices[0]], positions[cell.indices[1]], positions[cell.indices[2]]};
                const Vector3f hullRays[3] = {rays[cell.indices[0]], rays[cell.indices[1]], rays[cell.indices[2]]};
                computed = GetOuterCellWeights(hull, hullRays, p, cell, weights);
            }
        }
        if (!computed)
            break;
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            return true;
        // Going back and forth between two cells: keep this one.
        if (startCell == beforePrevious)
            return true;
        int k;
        // The smallest weight belongs to the face that p lies furthest beyond in weight terms:
        // (-0.2, 0.5, 0.4, 0.3) leads to neighbors[0]. The comparisons are strict, so a tie goes
        // to the later index.
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            k = 0;
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            k = 1;
        else if (weights[2] < weights[3])
            k = 2;
        else
            k = 3;
        const int32_t next = cell.neighbors[k];
        if (next < 0 || next >= cellCount)
            break;
        beforePrevious = previous;
        previous = startCell;
        startCell = next;
        if (step + 1 == cellCount)
            return true;
    }
    // Every failure inside the loop ends here, so weights from a cell that was left do not reach
    // the caller. The start cell keeps the last cell reached.
    weights[0] = 0.0f;
    weights[1] = 0.0f;
    weights[2] = 0.0f;
    weights[3] = 0.0f;
    return false;
}
