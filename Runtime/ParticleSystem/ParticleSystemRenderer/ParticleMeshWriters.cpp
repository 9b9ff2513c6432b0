/*
 * Turns a particle system's live particles into world-space mesh geometry, either one transformed
 * copy of the mesh per particle or one instance record per particle. WriteMeshParticleGeometry
 * picks a writer by render alignment and by whether there are several meshes, and that writer
 * computes a matrix per particle and hands it to a vertex copier chosen by the normal, tangent and
 * colour streams. Custom vertex streams go through a scratch table with one row per particle: the
 * general fill comes first, then the values that need the matrix, then the per-vertex ones just
 * before the row is copied out. The plan's vertex, index and instance totals bound what is
 * written, so they have to agree with the mesh picks made here.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleMeshWriters.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleVertexStreams.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// The values double as the column in kMeshWriters and as the result of SelectMeshParticleWriter's
// alignment mapping, so the three have to be changed together.
enum MeshBasis
{
    // The first three bases are the same for all particles of a call and are set up once; facing
    // and velocity are rebuilt per particle inside ComputeMeshParticleMatrix.
    kMeshBasisView = 0,
    kMeshBasisWorld = 1,
    kMeshBasisLocal = 2,
    kMeshBasisFacing = 3,
    kMeshBasisVelocity = 4
};

// The nearest integer by the float's own rounding: adding and taking away 2^23 with x's sign.
float NearestInteger(float x)
{
    // From 2^23 on, a float has no fraction bits, so the addition itself rounds: 0.7 becomes
    // 8388609 and then 1. Halves go to the even neighbour, so 0.5 gives 0. The sign is copied so
    // that negative values are pushed away from zero as well.
    const float shift = std::copysign(8388608.0f, x);
    // Volatile keeps the compiler from simplifying x + shift - shift back to x, which would remove
    // the rounding.
    volatile float sum = x + shift;
    return sum - shift;
}

// A quarter turn's polynomial of y in turns, grouped as the writers evaluate it.
float TurnPolynomial(float y)
{
    // The result approximates sin(2 * pi * y) for y from -0.25 to 0.25; outside that range the
    // polynomial drifts away. Regrouping the terms can change the last bits of the result.
    const float y2 = y * y;
    const float y4 = y2 * y2;
    const float y8 = y4 * y4;
    return y * ((6.283185f - 41.34166f * y2) + y4 * (81.60182f - 76.56862f * y2) + y8 * 39.657032f);
}

// Takes radians and works in turns (the factor is 1 / (2 * pi)). The distance to the nearest whole
// turn is 0 to 0.5, so a quarter minus it stays within the polynomial's range. For an angle of pi,
// t is 0.5, the argument is -0.25 and the cosine comes out near -1. The sine is the cosine a
// quarter turn earlier.
void MeshSinCos(float angle, float& s, float& c)
{
    const float t = angle * 0.15915494f;
    const float u = t - 0.25f;
    c = TurnPolynomial(0.25f - std::fabs(t - NearestInteger(t)));
    s = TurnPolynomial(0.25f - std::fabs(u - NearestInteger(u)));
}

// Unit length, or the fallback when the squared length is at most 1e-30.
Vector3f NormalizeOr(const Vector3f& v, const Vector3f& fallback)
{
    // A NaN fails the comparison too, so it also ends in the fallback instead of spreading into
    // the matrix.
    const float squared = Dot(v, v);
    return squared > 1e-30f ? v / std::sqrt(squared) : fallback;
}

// Positions use the scaled axes, while normals, tangents and the velocity stream use the unscaled
// orientation, so a particle's size does not change their length.
struct MeshParticleMatrix
{
    // The orientation's axes before and after the size scale, and the translation.
    Vector3f orientation[3];
    Vector3f axes[3];
    Vector3f translation;
};

// What one call reads of the particles, looked up once.
struct MeshParticleInputs
{
    const ParticleSystemParticles* particles = nullptr;
    // With a single size, entry 0 is read for all three axes; the other two are read when
    // threeSizes is set.
    const float* sizes[3] = {};
    bool threeSizes = false;
    bool threeAngles = false;
    bool negateAngles = false;
    bool hasAxes = false;
    bool hasAnimatedVelocity = false;
    // Read by the row fill of the copied meshes; instance records are written without the
    // modifier.
    bool hasSpeedModifier = false;
};

Vector3f ParticlePosition(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}

// The simulated velocity plus the animated one when that array is filled. The speed modifier is
// left to the caller, because the velocity basis needs the direction without it.
Vector3f ParticleVelocity(const MeshParticleInputs& in, size_t i)
{
    const ParticleSystemParticles& p = *in.particles;
    Vector3f v(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
    if (in.hasAnimatedVelocity)
        v += Vector3f(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]);
    return v;
}

// Combines size, rotation and basis into one particle's matrix. basisIn is used as it is for view,
// world and local; for facing and velocity it is replaced by a basis built from this particle's
// position or motion. The choice is a template argument, so it is settled at compile time and not
// per particle.
template<int Basis>
MeshParticleMatrix ComputeMeshParticleMatrix(const MeshParticleInputs& in, size_t i, const Vector3f basisIn[3], const ParticleGeometryJobData& data,
                                             const Vector3f& pivotOffset)
{
    const ParticleSystemParticles& p = *in.particles;
    const Vector3f& scale = data.emitterScale;
    Vector3f size(in.sizes[0][i], in.threeSizes ? in.sizes[1][i] : in.sizes[0][i], in.threeSizes ? in.sizes[2][i] : in.sizes[0][i]);
    size = Vector3f(size.x * scale.x, size.y * scale.y, size.z * scale.z);
    // A dead particle is still written, collapsed to its centre.
    if (p.agePercent[i] >= 100.0f)
        size = Vector3f(0.0f, 0.0f, 0.0f);
    // The position is moved to world space first, because the facing basis below is measured from
    // the camera to this point.
    const Vector3f position = data.simulationToWorld.MultiplyPoint3(ParticlePosition(p, i));

    // Both branches end in a quaternion, which is why they halve their angles.
    float qx, qy, qz, qw;
    if (in.threeAngles)
    {
        float angles[3] = {p.rotation[0][i], p.rotation[1][i], p.rotation[2][i]};
        // Negation applies in this branch; the single-angle branch below uses the stored angle as
        // it is.
        if (in.negateAngles)
            for (float& angle : angles)
                angle = -angle;
        float sx, cx, sy, cy, sz, cz;
        MeshSinCos(0.5f * angles[0], sx, cx);
        MeshSinCos(0.5f * angles[1], sy, cy);
        MeshSinCos(0.5f * angles[2], sz, cz);
        // About z first, then x, then y.
        qx = cy * cz * sx + sy * cx * sz;
        qy = sy * cx * cz - cy * sx * sz;
        qz = cy * cx * sz - sy * sx * cz;
        qw = cy * cx * cz + sy * sx * sz;
    }
    else
    {
        // Without stored axes, or with one too short to normalize, the particle turns about y.
        const Vector3f axis = in.hasAxes ? NormalizeOr(Vector3f(p.axisOfRotation[0][i], p.axisOfRotation[1][i], p.axisOfRotation[2][i]), Vector3f(0.0f, 1.0f, 0.0f))
                                         : Vector3f(0.0f, 1.0f, 0.0f);
        float s, c;
        MeshSinCos(0.5f * p.rotation[2][i], s, c);
        qx = axis.x * s;
        qy = axis.y * s;
        qz = axis.z * s;
        qw = c;
    }
    // r[k] is where the rotation takes axis k. For 90 degrees about z, qz and qw are both about
    // 0.707, so r[0] becomes (0, 1, 0): x turns into y.
    const Vector3f r[3] = {Vector3f(1.0f - 2.0f * qy * qy - 2.0f * qz * qz, 2.0f * qx * qy + 2.0f * qz * qw, 2.0f * qx * qz - 2.0f * qy * qw),
                           Vector3f(2.0f * qx * qy - 2.0f * qz * qw, 1.0f - 2.0f * qx * qx - 2.0f * qz * qz, 2.0f * qy * qz + 2.0f * qx * qw),
                           Vector3f(2.0f * qx * qz + 2.0f * qy * qw, 2.0f * qy * qz - 2.0f * qx * qw, 1.0f - 2.0f * qx * qx - 2.0f * qy * qy)};

    Vector3f basis[3] = {basisIn[0], basisIn[1], basisIn[2]};
    if (Basis == kMeshBasisFacing || Basis == kMeshBasisVelocity)
    {
        Vector3f n, up;
        if (Basis == kMeshBasisFacing)
        {
            // Points from the camera to the particle, so particles at the edge of the view are
            // turned differently from those in the middle. A particle exactly at the camera uses
            // z.
            n = NormalizeOr(position - data.cameraToWorld.GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
            up = data.cameraToWorld.GetAxisY();
        }
        else
        {
            // The speed modifier is not applied to the direction.
            n = NormalizeOr(data.simulationToWorld.MultiplyVector3(ParticleVelocity(in, i)), Vector3f(0.0f, 0.0f, 1.0f));
            up = Vector3f(0.0f, 1.0f, 0.0f);
        }
        // When up and n are parallel the cross product vanishes and x stands in. For a particle
        // moving straight up, n is (0, 1, 0), right becomes (1, 0, 0) and the second axis (0, 0,
        // -1), which is still a right-angled frame.
        const Vector3f right = NormalizeOr(Cross(up, n), Vector3f(1.0f, 0.0f, 0.0f));
        basis[0] = right;
        basis[1] = Cross(n, right);
        basis[2] = n;
    }
    MeshParticleMatrix m;
    // The particle's own rotation acts first, in the mesh's space, and the basis then carries the
    // result into the world.
    for (int k = 0; k < 3; ++k)
        m.orientation[k] = basis[0] * r[k].x + basis[1] * r[k].y + basis[2] * r[k].z;
    // The offset grows with the particle's size and is applied along the rotated axes, so the mesh
    // turns about its pivot. A dead particle has size zero, hence no offset, and all its vertices
    // land on its position.
    const Vector3f offset(pivotOffset.x * size.x, pivotOffset.y * size.y, pivotOffset.z * size.z);
    m.translation = position + m.orientation[0] * offset.x + m.orientation[1] * offset.y + m.orientation[2] * offset.z;
    m.axes[0] = m.orientation[0] * size.x;
    m.axes[1] = m.orientation[1] * size.y;
    m.axes[2] = m.orientation[2] * size.z;
    return m;
}

// A mesh channel as a pointer and a stride; a channel that is missing or not of the expected
// format reads the constant at stride 0.
struct ChannelCursor
{
    const uint8_t* at = nullptr;
    size_t stride = 0;
};

// The constant has to outlive the cursor, which keeps a pointer to it, and has to hold as many
// bytes as the caller reads per vertex. More components than asked for are accepted; the reader
// takes the leading ones.
ChannelCursor MeshChannel(const VertexData& vertices, int channel, int format, int dimension, const void* constant)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (vertices.GetData() == nullptr || !info.IsPresent() || info.format != format || info.GetDimension() < dimension)
        return ChannelCursor{static_cast<const uint8_t*>(constant), 0};
    return ChannelCursor{vertices.GetChannelPointer(channel, 0), vertices.GetChannelStride(channel)};
}

template<class T>
T ReadAt(const ChannelCursor& cursor, uint32_t k)
{
    // Copied byte by byte because interleaved vertex data need not be aligned for T.
    T value;
    std::memcpy(&value, cursor.at + cursor.stride * k, sizeof(T));
    return value;
}

// Returns the place just after the value, so the order of the calls is the layout of the vertex or
// instance record.
template<class T>
uint8_t* Put(uint8_t* out, const T& value)
{
    std::memcpy(out, &value, sizeof(T));
    return out + sizeof(T);
}

// The particle's part of a call: its row, colour, frame and the streams the writer fills.
struct MeshCopyContext
{
    bool custom = false;
    size_t rowStride = 0;
    const ParticleVertexStreamPointers* pointers = nullptr;
    // How many UV sets the copier visits, from set 0 upward; at most four, the size of its cursor
    // array.
    int uvSets = 0;
    bool sheetAnimated = false;
    // Bit j set means that UV set j follows the texture sheet.
    uint32_t uvChannels = 0;
    const ParticleGeometryJobData* data = nullptr;
    const UVModule* uv = nullptr;
    // Particle 0's row, which the slot pointers point into.
    const uint8_t* recordBase = nullptr;
};

// Stream id's place in a particle's row; null when the list does not hold it in the row.
uint8_t* RowSlot(const MeshCopyContext& c, uint8_t* row, int id)
{
    // The pointers lead into particle 0's row, so the distance from recordBase is the offset in
    // any row. With 32-byte rows, a stream 12 bytes into row 0 is found at byte 76 for particle 2.
    const uint8_t* slot = c.pointers->stream[id];
    return slot != nullptr ? row + (slot - c.recordBase) : nullptr;
}

// The texture-sheet coordinates of set j for the particle's frame value.
Vector2f AnimateUV(const MeshCopyContext& c, int set, float frameValue, Vector2f uv)
{
    const ParticleGeometryJobData& data = *c.data;
    // With 16 cells and a frame value of 0.3, f is 4.8: set 0 shows cell 4 and the later sets cell
    // 5, the one to blend towards.
    const float f = data.cellCount * frameValue;
    // Converting a negative float to an unsigned integer is undefined, so zero, negative and NaN
    // values are sent to frame 0.
    const uint32_t frame = f > 0.0f ? uint32_t(f) : 0u;
    const uint32_t fj = set == 0 ? frame : frame + 1;
    if (c.uv->mode == 1)
    {
        // An empty sprite table keeps the mesh's coordinates.
        if (c.uv->runtimeSprites.empty())
            return uv;
        // The index is held to the last sprite that both the cell count and the table allow, so
        // the following frame of the last sprite is that sprite again. The work is signed so that
        // a cell count of zero gives -1, which the outer maximum lifts to 0.
        const int64_t last = std::min<int64_t>(int64_t(data.cellCount), int64_t(c.uv->runtimeSprites.size())) - 1;
        const UVModuleSpriteRecord& sprite = c.uv->runtimeSprites[size_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(fj), last)))];
        return Vector2f(sprite.uMin + (sprite.uMax - sprite.uMin) * uv.x, sprite.vMin + (sprite.vMax - sprite.vMin) * uv.y);
    }
    const uint32_t tilesX = data.sheetFlags & kParticleSheetTilesXMask;
    // Cells are numbered along a row, and row 0 is at the top of the texture. On a 4 by 4 sheet
    // cell 5 is row 1, column 1: u becomes u / 4 + 0.25 and v becomes v / 4 + 0.75 - 0.25. The
    // test avoids dividing by zero when no tile count is set.
    const uint32_t row = tilesX != 0 ? fj / tilesX : 0;
    const uint32_t column = fj - row * tilesX;
    return Vector2f(uv.x * data.invTilesX + float(column) * data.invTilesX,
                    uv.y * data.invTilesY + (1.0f - data.invTilesY) - float(row) * data.invTilesY);
}

// One mesh copy: every vertex of the mesh under the particle's matrix.
template<bool HasNormal, bool HasTangent, bool HasColor>
uint8_t* WriteMeshParticleVertices(const VertexData& mesh, uint32_t color, const MeshParticleMatrix& m, const MeshCopyContext& c,
                                   uint8_t* row, float frameValue, uint8_t* out)
{
    // Static because the cursors point at these constants; four floats are enough for the widest
    // read, a tangent.
    static const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const uint32_t kWhite = 0xFFFFFFFFu;
    const ChannelCursor position = MeshChannel(mesh, kShaderChannelVertex, kVertexFormatFloat, 3, kZero);
    const ChannelCursor normal = MeshChannel(mesh, kShaderChannelNormal, kVertexFormatFloat, 3, kZero);
    const ChannelCursor tangent = MeshChannel(mesh, kShaderChannelTangent, kVertexFormatFloat, 4, kZero);
    const ChannelCursor colors = MeshChannel(mesh, kShaderChannelColor, kVertexFormatColor, 4, &kWhite);
    ChannelCursor uvs[4];
    for (int j = 0; j < 4; ++j)
    {
        const ChannelInfo& info = mesh.GetChannel(kShaderChannelTexCoord0 + j);
        if (mesh.GetData() != nullptr && info.IsPresent() && info.format == kVertexFormatFloat && info.GetDimension() >= 2)
            uvs[j] = ChannelCursor{mesh.GetChannelPointer(kShaderChannelTexCoord0 + j, 0), mesh.GetChannelStride(kShaderChannelTexCoord0 + j)};
        else
            // A missing set repeats the set before it; a missing first set reads (0, 0).
            uvs[j] = j == 0 ? ChannelCursor{reinterpret_cast<const uint8_t*>(kZero), 0} : uvs[j - 1];
    }
    const uint8_t* particleColor = reinterpret_cast<const uint8_t*>(&color);
    const uint32_t vertexCount = mesh.GetVertexCount();
    for (uint32_t k = 0; k < vertexCount; ++k)
    {
        const Vector3f v = ReadAt<Vector3f>(position, k);
        out = Put(out, m.translation + m.axes[0] * v.x + m.axes[1] * v.y + m.axes[2] * v.z);
        if (HasNormal)
        {
            const Vector3f n = ReadAt<Vector3f>(normal, k);
            out = Put(out, m.orientation[0] * n.x + m.orientation[1] * n.y + m.orientation[2] * n.z);
        }
        if (HasTangent)
        {
            const Vector4f t = ReadAt<Vector4f>(tangent, k);
            // The direction is rotated but w is passed through, since it holds the sign of the
            // bitangent and not a coordinate.
            out = Put(out, m.orientation[0] * t.x + m.orientation[1] * t.y + m.orientation[2] * t.z);
            out = Put(out, t.w);
        }
        if (HasColor)
        {
            const uint32_t meshColor = ReadAt<uint32_t>(colors, k);
            const uint8_t* mc = reinterpret_cast<const uint8_t*>(&meshColor);
            uint8_t mixed[4];
            // Adding one to the mesh byte makes 255 an exact identity: 256 * c >> 8 is c. A mesh
            // byte of 128 with a particle byte of 200 gives 129 * 200 >> 8 = 100. A mesh without
            // colours reads white and so shows the particle's colour unchanged.
            for (int b = 0; b < 4; ++b)
                mixed[b] = uint8_t(((uint32_t(mc[b]) + 1) * particleColor[b]) >> 8);
            out = Put(out, mixed);
        }
        const float f = c.data->cellCount * frameValue;
        const float whole = f > 0.0f ? float(uint32_t(f)) : 0.0f;
        for (int j = 0; j < c.uvSets; ++j)
        {
            // With custom streams the coordinates go into the particle's row and leave with it;
            // otherwise they are written straight to the output. A set that has no place in the
            // row is skipped.
            uint8_t* slot = c.custom ? RowSlot(c, row, kParticleVertexStreamTexCoord0 + j) : nullptr;
            if (c.custom && slot == nullptr)
                continue;
            Vector2f uv = ReadAt<Vector2f>(uvs[j], k);
            const bool animated = c.sheetAnimated && (c.uvChannels & (1u << j)) != 0;
            if (animated)
                uv = AnimateUV(c, j, frameValue, uv);
            if (c.custom)
            {
                std::memcpy(slot, &uv, sizeof(uv));
                continue;
            }
            out = Put(out, uv);
            // The second set carries the blend fraction and the frame when animated.
            if (j == 1)
                out = Put(out, animated ? Vector2f(f - whole, f) : Vector2f(0.0f, 0.0f));
        }
        // The row is reused for all vertices of the copy: the UV and corner slots are overwritten
        // each time, while the particle's own values stay. The copy therefore has to come after
        // those writes.
        if (c.custom)
        {
            if (uint8_t* slot = RowSlot(c, row, kParticleVertexStreamCornerIndex))
            {
                const float vertexNumber = float(k);
                std::memcpy(slot, &vertexNumber, sizeof(vertexNumber));
            }
            std::memcpy(out, row, c.rowStride);
            out += c.rowStride;
        }
    }
    return out;
}

// Has to match the signature of WriteMeshParticleVertices, whose instances fill the table below.
typedef uint8_t* (*MeshCopyWriter)(const VertexData&, uint32_t, const MeshParticleMatrix&, const MeshCopyContext&, uint8_t*, float, uint8_t*);

// The eight forms by the presence of the normal, tangent and colour streams.
constexpr MeshCopyWriter kMeshCopyWriters[8] = {
    &WriteMeshParticleVertices<false, false, false>, &WriteMeshParticleVertices<true, false, false>,
    &WriteMeshParticleVertices<false, true, false>,  &WriteMeshParticleVertices<true, true, false>,
    &WriteMeshParticleVertices<false, false, true>,  &WriteMeshParticleVertices<true, false, true>,
    &WriteMeshParticleVertices<false, true, true>,   &WriteMeshParticleVertices<true, true, true>,
};

// A list ends at the entry kParticleVertexStreamCount, or after that many entries when it is full.
bool ListHolds(const uint8_t* list, int wanted)
{
    for (int i = 0; i < kParticleVertexStreamCount && list[i] != kParticleVertexStreamCount; ++i)
        if (list[i] == wanted)
            return true;
    return false;
}

int CountUVStreams(const uint8_t* list)
{
    int count = 0;
    for (int i = 0; i < kParticleVertexStreamCount && list[i] != kParticleVertexStreamCount; ++i)
        count += list[i] >= kParticleVertexStreamTexCoord0 && list[i] <= kParticleVertexStreamTexCoord3 ? 1 : 0;
    return std::min(count, 4);
}

// Selects the overload for the mesh's own index width. Passing and returning void* lets the caller
// keep one cursor for both output widths.
template<class Destination>
void* CopyIndicesOf(void* destination, const MeshParticleList::Entry& entry, uint32_t base)
{
    Destination* out = static_cast<Destination*>(destination);
    if (entry.sourceIndexFormat == kIndexFormat32)
        return CopyMeshParticleIndices(out, static_cast<const uint32_t*>(entry.indices), entry.indexCount, base);
    return CopyMeshParticleIndices(out, static_cast<const uint16_t*>(entry.indices), entry.indexCount, base);
}

// Basis fixes the orientation rule and Several whether a mesh is picked per particle. The
// instanced path writes one record per particle in storage order and returns early; the other path
// writes whole mesh copies in draw order until the particles or the reserved space run out.
template<int Basis, bool Several>
void WriteMeshParticles(const MeshParticleList& plan, const ParticleGeometryJobData& data, const ParticleSystemParticles& particles,
                        const ParticleRenderScratch& scratch, const ParticleRenderSettings& settings, const ParticleSystemModuleSet& modules,
                        uint8_t* vertices, void* indices)
{
    const size_t count = particles.array_size();
    if (count == 0 || vertices == nullptr || plan.meshCount <= 0)
        return;
    // Rounds the row count up to a multiple of four, so 5 particles get 8 rows.
    const size_t padded = (count + 3) & ~size_t(3);
    const bool custom = settings.m_UseCustomVertexStreams;
    const size_t rowStride = custom ? settings.streamRecordStride : 0;
    // Without custom streams the stride is 0; counting at least one byte per row keeps the size
    // above zero.
    const size_t rowBytes = std::max<size_t>(rowStride, 1) * padded;
    alignas(16) uint8_t stackRows[1984];
    uint8_t* heapRows = nullptr;
    uint8_t* rows = stackRows;
    // True from 1985 bytes on, one more than the stack buffer holds. With 32-byte rows, 60 rows
    // (1920 bytes) stay on the stack and 64 rows (2048 bytes) are allocated. heapRows stays null
    // for the stack case, and both exits test it before freeing.
    if (rowBytes + 15 > 1999)
        rows = heapRows = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, rowBytes, 16));
    ParticleVertexStreamPointers pointers;
    // A null entry means that the stream is not in the row; RowSlot and the row fill rely on this.
    std::memset(&pointers, 0, sizeof(pointers));
    if (custom)
        FillParticleVertexStreams(settings.activeVertexStreams, rows, rowStride, particles.uses3DRotation ? 1 : 0, data, particles, scratch, pointers,
                                  plan.instanced ? 1 : 0);

    MeshParticleInputs in;
    in.particles = &particles;
    for (int axis = 0; axis < 3; ++axis)
        in.sizes[axis] = GetParticleRenderSizes(particles, axis);
    in.threeSizes = particles.uses3DSize;
    // The usage flags alone are not enough: the array lengths are checked too, so a flag without
    // filled arrays falls back to the single angle.
    in.threeAngles = particles.uses3DRotation && particles.rotation[0].size() >= count && particles.rotation[1].size() >= count;
    in.negateAngles = modules.shape.GetEnabled() && modules.shape.alignToDirection;
    in.hasAxes = particles.usesAxisOfRotation && particles.axisOfRotation[0].size() >= count;
    in.hasAnimatedVelocity = particles.animatedVelocity[0].size() >= count;
    in.hasSpeedModifier = particles.usesSpeedModifier && particles.speedModifier.size() >= count;

    // The pivot is given in units of the mesh's bounds, with z reversed. A pivot of 0.5 on bounds
    // 2 wide is an offset of 1, which a particle of size 3 stretches to 3.
    const Vector3f pivotOffset(settings.m_Pivot.x * plan.boundsSize.x, settings.m_Pivot.y * plan.boundsSize.y, -settings.m_Pivot.z * plan.boundsSize.z);
    // The world basis; the facing and velocity writers start from it too but replace it per
    // particle.
    Vector3f basis[3] = {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    if (Basis == kMeshBasisView)
    {
        basis[0] = data.cameraToWorld.GetAxisX();
        basis[1] = data.cameraToWorld.GetAxisY();
        basis[2] = -data.cameraToWorld.GetAxisZ();
    }
    else if (Basis == kMeshBasisLocal)
    {
        basis[0] = data.localAlignment.GetAxisX();
        basis[1] = data.localAlignment.GetAxisY();
        basis[2] = data.localAlignment.GetAxisZ();
    }

    // The streams the particle's row holds that need its geometry.
    const auto fillRow = [&](size_t p, const MeshParticleMatrix& m, bool withSpeedModifier) {
        // Without custom streams the stride is 0 and there is no row content to complete.
        if (!custom)
            return;
        uint8_t* row = rows + p * rowStride;
        Vector3f v = ParticleVelocity(in, p);
        if (withSpeedModifier && in.hasSpeedModifier)
            v = v * particles.speedModifier[p];
        const Vector3f velocity = m.orientation[0] * v.x + m.orientation[1] * v.y + m.orientation[2] * v.z;
        const float squared = Dot(velocity, velocity);
        // The length of the velocity as written to the row, so the two streams agree.
        const float speed = squared > 0.0f ? std::sqrt(squared) : 0.0f;
        if (const uint8_t* slot = pointers.stream[kParticleVertexStreamVelocity])
            std::memcpy(row + (slot - rows), &velocity, sizeof(velocity));
        if (const uint8_t* slot = pointers.stream[kParticleVertexStreamSpeed])
            std::memcpy(row + (slot - rows), &speed, sizeof(speed));
        // The centre includes the pivot offset, as it is the matrix's translation.
        if (const uint8_t* slot = pointers.stream[kParticleVertexStreamCenter])
            std::memcpy(row + (slot - rows), &m.translation, sizeof(m.translation));
    };
    // The pick depends on the particle's seed and the mesh count, so asking again gives the same
    // mesh.
    const auto meshOf = [&](size_t p) { return Several ? PickParticleMesh(particles.randomSeed[p], plan.meshCount) : 0; };
    const float* frames = scratch.frames;

    if (plan.instanced)
    {
        // Storage order, each mesh's instances together; only the whole records the output holds.
        const size_t stride = plan.instanceStride;
        // A stride of zero leaves no room, and then nothing is written.
        const size_t capacity = stride != 0 ? size_t(plan.instanceBytes / stride) : 0;
        uint32_t next[4] = {};
        // Running sums give each mesh its first slot: counts of 3, 2 and 4 start at 0, 3 and 5.
        // The counts have to come from the same picks as meshOf, or one mesh's records would run
        // into the next one's. The array limits a plan to four meshes.
        for (int m = 1; m < plan.meshCount; ++m)
            next[m] = next[m - 1] + plan.meshes[m - 1].instanceCount;
        const bool writeColor = !custom || ListHolds(settings.activeVertexStreams, kParticleVertexStreamColor);
        for (size_t p = 0; p < count; ++p)
        {
            const size_t slot = Several ? next[meshOf(p)]++ : p;
            // Skips instead of stopping, because a later particle of an earlier mesh can still
            // have a slot that fits.
            if (slot >= capacity)
                continue;
            const MeshParticleMatrix m = ComputeMeshParticleMatrix<Basis>(in, p, basis, data, pivotOffset);
            uint8_t* out = vertices + slot * stride;
            // The record is the three scaled axes and the translation, then the colour if wanted,
            // then either the custom row or the frame number as a float. The stride has to cover
            // all of it.
            for (int k = 0; k < 3; ++k)
                out = Put(out, m.axes[k]);
            out = Put(out, m.translation);
            if (writeColor)
                out = Put(out, scratch.colors != nullptr ? scratch.colors[p] : 0xFFFFFFFFu);
            if (custom)
            {
                fillRow(p, m, false);
                std::memcpy(out, rows + p * rowStride, rowStride);
            }
            else
                Put(out, frames != nullptr ? frames[p] * data.cellCount : 0.0f);
        }
        if (heapRows != nullptr)
            ZELKO_FREE(kMemTempAlloc, heapRows);
        return;
    }

    const uint8_t* list = settings.activeVertexStreams;
    // One bit each for normal, tangent and colour gives the table index: normal with colour is 1 +
    // 4 = 5, the <true, false, true> form.
    const int form = (ListHolds(list, kParticleVertexStreamNormal) ? 1 : 0) | (ListHolds(list, kParticleVertexStreamTangent) ? 2 : 0) |
                     (ListHolds(list, kParticleVertexStreamColor) ? 4 : 0);
    const MeshCopyWriter writeCopy = kMeshCopyWriters[form];
    MeshCopyContext context;
    context.custom = custom;
    context.rowStride = rowStride;
    context.pointers = &pointers;
    context.uvSets = CountUVStreams(list);
    // Without frame values the mesh's own coordinates are kept, even if the sheet is active.
    context.sheetAnimated = (data.sheetFlags & kParticleSheetFlipbookActive) != 0 && frames != nullptr;
    context.uvChannels = (data.sheetFlags & kParticleSheetChannelMask) >> kParticleSheetChannelShift;
    context.data = &data;
    context.uv = &modules.uv;
    context.recordBase = rows;

    // The test below stops when the running total reaches this value, so without 32-bit indices at
    // most 65534 vertices are written. The totals are 64-bit so that adding a mesh cannot wrap
    // around.
    const uint64_t limit = GraphicsCaps::Instance().has32BitIndices ? 4294967295ull : 65535ull;
    const bool wideIndices = plan.indexFormat == kIndexFormat32;
    uint64_t vertexBase = 0, indicesWritten = 0;
    uint8_t* out = vertices;
    void* indexOut = indices;
    for (size_t i = 0; i < count; ++i)
    {
        // The low 32 bits of a sort record are the particle's index; the cast drops the key above
        // them.
        const size_t p = scratch.sortPairs != nullptr ? size_t(uint32_t(scratch.sortPairs[i])) : i;
        const MeshParticleList::Entry& entry = plan.meshes[meshOf(p)];
        // An entry without geometry ends the whole loop; the copies already written stay.
        if (entry.sharedMesh == nullptr)
            break;
        const VertexData& mesh = entry.sharedMesh->m_VertexData;
        const uint64_t meshVertices = mesh.GetVertexCount();
        // The vertex numbers run out, or the copy would pass what was reserved (a draw order can
        // fit particles other than those counted in storage order).
        if (vertexBase + meshVertices >= limit || vertexBase + meshVertices > plan.totalVertexCount ||
            indicesWritten + entry.indexCount > plan.totalIndexCount)
            break;
        const MeshParticleMatrix m = ComputeMeshParticleMatrix<Basis>(in, p, basis, data, pivotOffset);
        // Has to run before writeCopy, which copies the row once per vertex.
        fillRow(p, m, true);
        out = writeCopy(mesh, scratch.colors != nullptr ? scratch.colors[p] : 0xFFFFFFFFu, m, context, rows + p * rowStride,
                        frames != nullptr ? frames[p] : 0.0f, out);
        // Indices are shifted by the vertices written before this copy: with a 24-vertex mesh, the
        // second copy starts at 24. vertexBase may therefore only advance afterwards. Without an
        // index buffer just the vertices are written.
        if (indexOut != nullptr)
            indexOut = wideIndices ? CopyIndicesOf<uint32_t>(indexOut, entry, uint32_t(vertexBase)) : CopyIndicesOf<uint16_t>(indexOut, entry, uint32_t(vertexBase));
        indicesWritten += entry.indexCount;
        vertexBase += meshVertices;
    }
    if (heapRows != nullptr)
        ZELKO_FREE(kMemTempAlloc, heapRows);
}

// Indexed by basis, plus 5 for several meshes; the order has to follow MeshBasis.
constexpr MeshParticleWriter kMeshWriters[10] = {
    &WriteMeshParticles<kMeshBasisView, false>,    &WriteMeshParticles<kMeshBasisWorld, false>,    &WriteMeshParticles<kMeshBasisLocal, false>,
    &WriteMeshParticles<kMeshBasisFacing, false>,  &WriteMeshParticles<kMeshBasisVelocity, false>, &WriteMeshParticles<kMeshBasisView, true>,
    &WriteMeshParticles<kMeshBasisWorld, true>,    &WriteMeshParticles<kMeshBasisLocal, true>,     &WriteMeshParticles<kMeshBasisFacing, true>,
    &WriteMeshParticles<kMeshBasisVelocity, true>,
};

// Copies whole triangles, but moves on by the full count, in step with the caller's index total: a
// count of 7 writes 6 indices and returns destination + 7. Testing i + 2 < count also keeps counts
// below 3 from writing.
template<class Destination, class Source>
Destination* CopyTriangles(Destination* destination, const Source* source, size_t count, uint32_t base)
{
    for (size_t i = 0; i + 2 < count; i += 3)
        for (size_t k = 0; k < 3; ++k)
            destination[i + k] = Destination(uint32_t(source[i + k]) + base);
    return destination + count;
}
}

// Alignments 0 to 3 map to themselves and any other value to 4, the velocity basis. Alignment 3
// with two meshes gives 5 + 3 = 8, the facing writer for several meshes. No meshes gives -1.
int SelectMeshParticleWriter(int32_t renderAlignment, int meshCount)
{
    if (meshCount <= 0)
        return -1;
    const int alignment = renderAlignment >= 0 && renderAlignment < 4 ? int(renderAlignment) : 4;
    return (meshCount > 1 ? 5 : 0) + alignment;
}

// Any number outside the table, including the -1 for no meshes, gives null.
MeshParticleWriter GetMeshParticleWriter(int member)
{
    return member >= 0 && member < 10 ? kMeshWriters[member] : nullptr;
}

// Writes nothing when the plan has no meshes, as no writer is found then.
void WriteMeshParticleGeometry(const MeshParticleList& plan, const ParticleGeometryJobData& data, const ParticleSystemParticles& particles,
                               const ParticleRenderScratch& scratch, const ParticleRenderSettings& settings, const ParticleSystemModuleSet& modules,
                               uint8_t* vertices, void* indices)
{
    if (MeshParticleWriter writer = GetMeshParticleWriter(SelectMeshParticleWriter(settings.m_RenderAlignment, plan.meshCount)))
        writer(plan, data, particles, scratch, settings, modules, vertices, indices);
}

// A fresh generator per call makes the pick repeatable from the seed, with no state shared between
// jobs. Changing the constant or the number of draws would move particles to other meshes and
// break the match with instance counts made by the earlier picks.
int PickParticleMesh(uint32_t seed, int meshCount)
{
    Rand rand(seed + 0xBC524E5Fu);
    return rand.RangeInt(0, meshCount);
}

// The overloads cover the four pairings of 16-bit and 32-bit source and destination; CopyIndicesOf
// reaches them through the pointer types.
uint32_t* CopyMeshParticleIndices(uint32_t* destination, const uint32_t* source, size_t count, uint32_t base)
{
    return CopyTriangles(destination, source, count, base);
}

uint16_t* CopyMeshParticleIndices(uint16_t* destination, const uint32_t* source, size_t count, uint32_t base)
{
    return CopyTriangles(destination, source, count, base);
}

uint32_t* CopyMeshParticleIndices(uint32_t* destination, const uint16_t* source, size_t count, uint32_t base)
{
    return CopyTriangles(destination, source, count, base);
}

uint16_t* CopyMeshParticleIndices(uint16_t* destination, const uint16_t* source, size_t count, uint32_t base)
{
    return CopyTriangles(destination, source, count, base);
}
