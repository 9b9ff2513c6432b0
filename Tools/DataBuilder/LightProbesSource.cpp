/*
 * Parses a probe grid from JSON, bakes its positions, hull rays, tetrahedral cells, matrices and
 * neighbour links, and writes the result as stored asset fields. The grid is read before the probe
 * values because its counts decide how many values must follow, and geometry comes last, so
 * TetrahedralizeProbeGrid relies on checked counts and has no failure path. Inner cells fill the
 * front of one array and outer cells are appended behind them, with neighbours linked by array
 * index. MakeLightProbesFields runs all this inside a temporary LightProbes object that lives only
 * until its fields are written.
 */
#include "Tools/DataBuilder/LightProbesSource.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/ClassLayouts.h"

namespace
{
// Corners stay in double so that positions are rounded to float once, after interpolation. Counts
// are 64-bit so that products of them can be formed before they are narrowed to cell and probe
// indices.
struct ProbeGridSource
{
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
    int64_t counts[3] = {0, 0, 0};
};

// The range is tested on the double, before narrowing: 1e39 is finite as a double but lies above
// the largest float, about 3.4e38. IsNumber comes first because GetDouble may only be called on a
// number.
bool IsFiniteFloat(const JSONValue& value)
{
    return value.IsNumber() && std::isfinite(value.GetDouble()) && std::fabs(value.GetDouble()) <= double(std::numeric_limits<float>::max());
}

// Elements are written as they are checked, so a false return can leave out partly filled.
// HasMember must precede grid[name], since looking up an absent member is an error in rapidjson.
bool ReadProbeGridCorner(const JSONValue& grid, const char* name, double out[3], core::string& error)
{
    if (!grid.HasMember(name) || !grid[name].IsArray() || grid[name].Size() != 3)
    {
        error = Format("\"grid\": \"%s\" must be an array of 3 finite numbers", name);
        return false;
    }
    for (rapidjson::SizeType i = 0; i < 3; ++i)
    {
        if (!IsFiniteFloat(grid[name][i]))
        {
            error = Format("\"grid\": \"%s\" must be an array of 3 finite numbers", name);
            return false;
        }
        out[i] = grid[name][i].GetDouble();
    }
    return true;
}

bool ReadProbeGrid(const JSONValue& description, ProbeGridSource& out, core::string& error)
{
    if (!description.HasMember("grid") || !description["grid"].IsObject())
    {
        error = "\"grid\" must be an object of \"min\", \"max\" and \"counts\"";
        return false;
    }
    const JSONValue& grid = description["grid"];
    for (JSONValue::ConstMemberIterator m = grid.MemberBegin(); m != grid.MemberEnd(); ++m)
        if (strcmp(m->name.GetString(), "min") != 0 && strcmp(m->name.GetString(), "max") != 0 && strcmp(m->name.GetString(), "counts") != 0)
        {
            error = Format("\"grid\": unknown member \"%s\" (a grid holds \"min\", \"max\" and \"counts\")", m->name.GetString());
            return false;
        }
    if (!ReadProbeGridCorner(grid, "min", out.min, error) || !ReadProbeGridCorner(grid, "max", out.max, error))
        return false;
    const char* const countsText = "\"grid\": \"counts\" must be an array of 3 integers of at least 2";
    if (!grid.HasMember("counts") || !grid["counts"].IsArray() || grid["counts"].Size() != 3)
    {
        error = countsText;
        return false;
    }
    // Running product over the axes. Both factors are at most 65536 when multiplied, so the
    // largest value formed is 2^32. For example, 64 x 64 x 16 gives exactly 65536 and passes,
    // while 64 x 64 x 17 gives 69632 and is refused at the third axis.
    int64_t probes = 1;
    for (rapidjson::SizeType i = 0; i < 3; ++i)
    {
        const JSONValue& count = grid["counts"][i];
        // Two probes an axis is the least that encloses a cell, and the later division by count -
        // 1 needs it. A count written as 2.0 is refused too, because rapidjson reads it as a
        // double.
        if (!count.IsInt64() || count.GetInt64() < 2)
        {
            error = countsText;
            return false;
        }
        out.counts[i] = count.GetInt64();
        // Each factor is checked before the product, so the product never overflows.
        if (out.counts[i] > kMaxLightProbeSourceProbes || (probes *= out.counts[i]) > kMaxLightProbeSourceProbes)
        {
            error = Format("\"grid\": a source holds at most %lld probes", (long long)kMaxLightProbeSourceProbes);
            return false;
        }
        // Equal corners are refused as well: an axis without extent would flatten every
        // tetrahedron.
        if (!(out.max[i] > out.min[i]))
        {
            error = Format("\"grid\": \"max\" must lie above \"min\" on every axis (axis %u)", unsigned(i));
            return false;
        }
    }
    return true;
}

// One value per probe from "ambient" ([r, g, b] each, added as the constant band) or
// "coefficients" (27 floats each, as stored).
bool ReadProbeValues(const JSONValue& description, size_t probes, dynamic_array<SphericalHarmonicsL2>& out, core::string& error)
{
    const bool ambient = description.HasMember("ambient");
    const bool given = description.HasMember("coefficients");
    // Equal flags mean both members or neither, so one test refuses both cases.
    if (ambient == given)
    {
        error = "a light-probe source gives either \"ambient\" or \"coefficients\"";
        return false;
    }
    const char* name = ambient ? "ambient" : "coefficients";
    const rapidjson::SizeType width = ambient ? 3 : SphericalHarmonicsL2::kFloatCount;
    const JSONValue& values = description[name];
    if (!values.IsArray() || values.Size() != probes)
    {
        error = Format("\"%s\" must be an array of one entry per probe (%zu, x fastest, then y, then z)", name, probes);
        return false;
    }
    // Entries hold no meaningful value until the loop below reaches them, so after a false return
    // the contents of out must not be used.
    out.resize_uninitialized(probes);
    for (rapidjson::SizeType p = 0; p < values.Size(); ++p)
    {
        const JSONValue& entry = values[p];
        // The length is checked before any element is read, and ok ends the loop at the first bad
        // number, so entry[k] stays in range.
        bool ok = entry.IsArray() && entry.Size() == width;
        for (rapidjson::SizeType k = 0; ok && k < width; ++k)
            ok = IsFiniteFloat(entry[k]);
        if (!ok)
        {
            error = Format("\"%s\": entry %u must be an array of %u finite numbers", name, unsigned(p), unsigned(width));
            return false;
        }
        SphericalHarmonicsL2& value = out[p];
        // Needed before AddAmbient, which adds to what is already there, and the storage was not
        // initialized.
        value.Clear();
        if (ambient)
            value.AddAmbient(ColorRGBAf(float(entry[0].GetDouble()), float(entry[1].GetDouble()), float(entry[2].GetDouble()), 1.0f));
        else
            for (rapidjson::SizeType k = 0; k < width; ++k)
                value.sh[k] = float(entry[k].GetDouble());
    }
    return true;
}

// Double precision for the cross and dot products, whose terms can nearly cancel; results are
// narrowed to float only when a matrix is stored.
struct Vector3d
{
    double x, y, z;
};
Vector3d ToDouble(const Vector3f& v)
{
    return Vector3d{v.x, v.y, v.z};
}
Vector3d Minus(const Vector3d& a, const Vector3d& b)
{
    return Vector3d{a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3d Plus(const Vector3d& a, const Vector3d& b)
{
    return Vector3d{a.x + b.x, a.y + b.y, a.z + b.z};
}
// Swapping the arguments flips the sign, which the winding test of the hull faces depends on.
Vector3d CrossOf(const Vector3d& a, const Vector3d& b)
{
    return Vector3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double DotOf(const Vector3d& a, const Vector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Below this the t^3 term of an outer cell counts as 0: the rays are unit vectors, so the term is
// the determinant of three unit vectors, and the grid's rays are coplanar or clearly not.
constexpr double kFlatRaysDeterminant = 1e-9;

// The matrix that maps (p, 1) to the coefficients in t of det(H1 - H0, H2 - H0, p - H0) with
// Hi = hi + t ri: rows t^2, t^1, t^0 divided by the t^3 term (a cubic cell, -1), or as they are
// when that term is 0 (a quadratic cell, -2). With A = h1 - h0, B = r1 - r0, C = h2 - h0,
// D = r2 - r0: (A + tB) x (C + tD) = AxC + t(AxD + BxC) + t^2 BxD, dotted with p - h0 - t r0.
int32_t MakeOuterCellMatrix(const Vector3f h[3], const Vector3f r[3], Matrix3x4f& out)
{
    const Vector3d h0 = ToDouble(h[0]), r0 = ToDouble(r[0]);
    const Vector3d a = Minus(ToDouble(h[1]), h0), b = Minus(ToDouble(r[1]), r0);
    const Vector3d c = Minus(ToDouble(h[2]), h0), d = Minus(ToDouble(r[2]), r0);
    const Vector3d axc = CrossOf(a, c);
    const Vector3d mixed = Plus(CrossOf(a, d), CrossOf(b, c));
    const Vector3d bxd = CrossOf(b, d);
    // Only t^2 BxD against -t r0 gives a t^3 term. It does not involve p, so it is one number for
    // the whole cell and can be divided out in advance.
    const double cubic = -DotOf(bxd, r0);
    const Vector3d normals[3] = {bxd, mixed, axc};
    const double offsets[3] = {-DotOf(bxd, h0) - DotOf(mixed, r0), -DotOf(mixed, h0) - DotOf(axc, r0), -DotOf(axc, h0)};
    // A triangle in the middle of a wall has three equal rays, so B = D = 0 and the t^2 row
    // vanishes too. With wall normal and rays (1, 0, 0) and triangle legs of 1, the t row is (0,
    // 0, 0, 1) and the last row gives -(p.x - h0.x), so a point 0.5 outside gets t = 0.5.
    const bool isCubic = std::fabs(cubic) > kFlatRaysDeterminant;
    // Dividing makes the t^3 coefficient 1, so it needs no storage in a matrix that has just three
    // rows.
    const double scale = isCubic ? 1.0 / cubic : 1.0;
    for (int row = 0; row < 3; ++row)
    {
        out.Get(row, 0) = float(normals[row].x * scale);
        out.Get(row, 1) = float(normals[row].y * scale);
        out.Get(row, 2) = float(normals[row].z * scale);
        out.Get(row, 3) = float(offsets[row] * scale);
    }
    return isCubic ? -1 : -2;
}

// A face as its three probe indices in ascending order, so that both cells sharing it produce the
// same map key: (7, 0, 3) and (3, 7, 0) both become (0, 3, 7).
typedef std::array<int32_t, 3> ProbeFace;
ProbeFace SortedFace(int32_t a, int32_t b, int32_t c)
{
    ProbeFace face = {a, b, c};
    std::sort(face.begin(), face.end());
    return face;
}

// Works in passes that depend on each other: probes, inner cells, links between inner cells, then
// outer cells on the faces left over. Expects counts of at least 2 and a product within the probe
// limit, which ReadProbeGrid ensures.
void TetrahedralizeProbeGrid(const ProbeGridSource& grid, LightProbeData& data)
{
    const int64_t nx = grid.counts[0], ny = grid.counts[1], nz = grid.counts[2];
    // Index of a probe, x fastest: with nx = 3 and ny = 2, probe (1, 1, 1) is (1 * 2 + 1) * 3 + 1
    // = 10. The loops below must append in this same order, and the probe values are listed in it
    // too.
    auto probe = [&](int64_t x, int64_t y, int64_t z) { return int32_t((z * ny + y) * nx + x); };
    dynamic_array<Vector3f>& positions = data.m_Positions;
    dynamic_array<Vector3f>& rays = data.m_Tetrahedralization.m_HullRays;
    positions.clear();
    rays.clear();
    positions.reserve(size_t(nx * ny * nz));
    rays.reserve(size_t(nx * ny * nz));
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t y = 0; y < ny; ++y)
            for (int64_t x = 0; x < nx; ++x)
            {
                const int64_t at[3] = {x, y, z};
                float position[3];
                float ray[3];
                double length = 0.0;
                for (int axis = 0; axis < 3; ++axis)
                {
                    const int64_t last = grid.counts[axis] - 1;
                    const double t = double(at[axis]) / double(last);
                    // The last probe takes max itself, so rounding in the interpolation cannot
                    // move it off the corner. With min 0, max 10 and 5 probes, probe 2 has t = 2 /
                    // 4 and lands on 5.
                    position[axis] = float(at[axis] == last ? grid.max[axis] : grid.min[axis] + (grid.max[axis] - grid.min[axis]) * t);
                    // Each axis adds -1 or 1 only at its ends. A corner probe gets three such
                    // parts, squared length 3, and is scaled by about 0.577; a probe inside a wall
                    // keeps a single unit part.
                    ray[axis] = at[axis] == 0 ? -1.0f : at[axis] == last ? 1.0f : 0.0f;
                    length += double(ray[axis]) * double(ray[axis]);
                }
                positions.push_back(Vector3f(position[0], position[1], position[2]));
                // Interior probes lie on no wall and have length 0; they get a zero ray instead of
                // a division by zero.
                const float inverse = length > 0.0 ? float(1.0 / std::sqrt(length)) : 0.0f;
                rays.push_back(Vector3f(ray[0] * inverse, ray[1] * inverse, ray[2] * inverse));
            }

    // Six tetrahedra a grid cell, from its minimum corner to its maximum one, one axis a step in
    // every order: neighbouring cells cut their shared faces along the same diagonal.
    const int kAxisOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    cells.clear();
    cells.reserve(size_t((nx - 1) * (ny - 1) * (nz - 1) * 6));
    for (int64_t z = 0; z + 1 < nz; ++z)
        for (int64_t y = 0; y + 1 < ny; ++y)
            for (int64_t x = 0; x + 1 < nx; ++x)
                for (const auto& order : kAxisOrders)
                {
                    // Walks one axis at a time to the opposite corner: order {1, 0, 2} from (0, 0,
                    // 0) visits (0, 1, 0), (1, 1, 0) and (1, 1, 1). Handedness differs between
                    // orders, so face windings cannot be assumed later.
                    int64_t corner[3] = {x, y, z};
                    Tetrahedron cell;
                    cell.indices[0] = probe(corner[0], corner[1], corner[2]);
                    for (int step = 0; step < 3; ++step)
                    {
                        ++corner[order[step]];
                        cell.indices[step + 1] = probe(corner[0], corner[1], corner[2]);
                    }
                    const Vector3f* p = positions.data();
                    ComputeTetrahedronMatrix(p[cell.indices[0]], p[cell.indices[1]], p[cell.indices[2]], p[cell.indices[3]], cell.matrix);
                    cells.push_back(cell);
                }
    // Taken before outer cells are appended; the face pass covers exactly these cells.
    const int32_t innerCount = int32_t(cells.size());

    // Inner neighbours across shared faces; a face met once lies on the hull.
    std::map<ProbeFace, std::pair<int32_t, int>> openFaces;
    // Face k is the one opposite vertex k, and neighbors[k] is the cell beyond it. The first visit
    // records the owner, the second links both cells and erases the entry, which leaves the hull.
    // A 2 x 2 x 2 grid makes 24 visits: 6 shared faces met twice and 12 hull triangles met once.
    for (int32_t c = 0; c < innerCount; ++c)
        for (int k = 0; k < 4; ++k)
        {
            const int32_t* v = cells[size_t(c)].indices;
            const ProbeFace face = SortedFace(v[(k + 1) % 4], v[(k + 2) % 4], v[(k + 3) % 4]);
            auto found = openFaces.find(face);
            if (found == openFaces.end())
                openFaces.emplace(face, std::make_pair(c, k));
            else
            {
                cells[size_t(c)].neighbors[k] = found->second.first;
                cells[size_t(found->second.first)].neighbors[found->second.second] = c;
                openFaces.erase(found);
            }
        }

    // One outer cell a hull face, in the faces' sorted order.
    std::map<std::array<int32_t, 2>, std::pair<int32_t, int>> openEdges;
    for (const auto& [face, owner] : openFaces)
    {
        (void)face;
        const int32_t innerIndex = owner.first;
        const int k = owner.second;
        // Copied rather than referenced, because the push_back below can move the array's storage.
        const Tetrahedron inner = cells[size_t(innerIndex)];
        int32_t v[3] = {inner.indices[(k + 1) % 4], inner.indices[(k + 2) % 4], inner.indices[(k + 3) % 4]};
        const Vector3d apex = ToDouble(positions[size_t(inner.indices[k])]);
        const Vector3d h0 = ToDouble(positions[size_t(v[0])]);
        const Vector3d outward = CrossOf(Minus(ToDouble(positions[size_t(v[2])]), h0), Minus(ToDouble(positions[size_t(v[1])]), h0));
        // The vector from the apex to the face points out of the grid, so a negative product means
        // the normal points in. For apex (0, 0, 0) and face (0, 0, 1), (1, 0, 1), (1, 1, 1) the
        // normal is (0, 0, -1), the product is -1 and the last two vertices swap. This must
        // precede gathering positions, rays and indices, which all follow the order of v.
        if (DotOf(outward, Minus(h0, apex)) < 0.0)
            std::swap(v[1], v[2]);
        Tetrahedron outer;
        const Vector3f hull[3] = {positions[size_t(v[0])], positions[size_t(v[1])], positions[size_t(v[2])]};
        const Vector3f hullRays[3] = {rays[size_t(v[0])], rays[size_t(v[1])], rays[size_t(v[2])]};
        for (int i = 0; i < 3; ++i)
            outer.indices[i] = v[i];
        // The fourth index holds the cell kind, -1 or -2, in place of a probe. Probe indices are
        // never negative, so the sign tells outer cells from inner ones.
        outer.indices[3] = MakeOuterCellMatrix(hull, hullRays, outer.matrix);
        outer.neighbors[3] = innerIndex;
        const int32_t outerIndex = int32_t(cells.size());
        cells[size_t(innerIndex)].neighbors[k] = outerIndex;
        // Appended before its sides are matched, since the loop below writes to cells[outerIndex].
        cells.push_back(outer);
        // Neighbour i lies beyond the side opposite vertex i; the hull is closed, so every side is
        // met twice.
        for (int i = 0; i < 3; ++i)
        {
            // Sorted so that the two triangles sharing a side find the same key whichever way each
            // runs along it. The 12 triangles of a 2 x 2 x 2 grid have 36 sides, paired into 18
            // edges.
            std::array<int32_t, 2> edge = {v[(i + 1) % 3], v[(i + 2) % 3]};
            if (edge[0] > edge[1])
                std::swap(edge[0], edge[1]);
            auto found = openEdges.find(edge);
            if (found == openEdges.end())
                openEdges.emplace(edge, std::make_pair(outerIndex, i));
            else
            {
                cells[size_t(outerIndex)].neighbors[i] = found->second.first;
                cells[size_t(found->second.first)].neighbors[found->second.second] = outerIndex;
                openEdges.erase(found);
            }
        }
    }
}
}

// On a false return data is untouched, because geometry is built only after all input has passed,
// but coefficients may already be resized and partly filled.
bool MakeLightProbes(const JSONValue& description, LightProbeData& data, dynamic_array<SphericalHarmonicsL2>& coefficients,
                     core::string& error)
{
    if (!description.IsObject())
    {
        error = "a light-probe source is an object of \"grid\" and \"ambient\" or \"coefficients\"";
        return false;
    }
    for (JSONValue::ConstMemberIterator m = description.MemberBegin(); m != description.MemberEnd(); ++m)
        if (strcmp(m->name.GetString(), "grid") != 0 && strcmp(m->name.GetString(), "ambient") != 0 &&
            strcmp(m->name.GetString(), "coefficients") != 0)
        {
            error = Format("unknown member \"%s\" (a light-probe source holds \"grid\" and \"ambient\" or \"coefficients\")",
                           m->name.GetString());
            return false;
        }
    ProbeGridSource grid;
    if (!ReadProbeGrid(description, grid, error))
        return false;
    // The product cannot overflow here: ReadProbeGrid has already held it to the probe limit.
    if (!ReadProbeValues(description, size_t(grid.counts[0] * grid.counts[1] * grid.counts[2]), coefficients, error))
        return false;
    TetrahedralizeProbeGrid(grid, data);
    return true;
}

bool MakeLightProbesFields(const JSONValue& description, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                           core::string& error)
{
    // Looked up before the object is created, so this early return has nothing to delete.
    const ClassLayout* layout = layouts.Of(LightProbes::GetTypeStatic());
    if (layout == nullptr)
    {
        error = "the light-probes class gives no stored layout";
        return false;
    }
    LightProbes* probes = CreateObject<LightProbes>();
    probes->SetName(name);
    bool made = MakeLightProbes(description, probes->GetData(), probes->GetBakedCoefficients(), error);
    if (made)
    {
        // One default occlusion entry per probe, sized from the coefficients just read so that the
        // two arrays match in length.
        probes->GetBakedLightOcclusion().resize_initialized(probes->GetBakedCoefficients().size(), LightProbeOcclusion());
        made = DecodeObjectFields(*probes, layout->tree, fields, allocator);
        if (!made)
            error = "the light probes' stored data does not fit their layout";
    }
    // Reached on success and failure alike; a return added between CreateObject and this line
    // would leak the object.
    DeleteObject(probes);
    return made;
}
