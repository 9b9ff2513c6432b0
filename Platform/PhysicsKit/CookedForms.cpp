/*
 * Writes meshes out as stored forms and rebuilds mesh and height field objects from them. A writer
 * puts out magic, version and two counts before its arrays, and CookedWriter remembers the first
 * failed write, so the result is asked for once at the end. A reader takes the same fields in the
 * same order from a CookedReader, which has already buffered the whole stream. It checks the
 * header and the remaining length before it creates an object, and deletes that object again if a
 * later step fails, so a caller gets a finished object or null.
 */
#include "Platform/PhysicsKit/CookedForms.h"
#include "Platform/PhysicsKit/HeightFieldImpl.h"

#include <cmath>
#include <cstring>

namespace physkit
{
namespace internal
{
namespace
{
// Words go out in the machine's byte order; lowest byte first, this one puts the letters in the
// stream in the order quoted.
constexpr PxU32 kConvexMagic = 0x4D434B5A;   // "ZKCM"
constexpr PxU32 kTriangleMagic = 0x4D544B5A; // "ZKTM"
constexpr PxU32 kCookedVersion = 1;
// Keeps the 32-bit products of the readers from wrapping: 3 * 2^26 indices is 201,326,592.
constexpr PxU32 kMaxCookedCount = 1u << 26;
constexpr PxU32 kHeightFieldMagic = 0x46484B5A; // "ZKHF"
constexpr PxU32 kHeightFieldVersion = 1;
constexpr PxU32 kMaxHeightFieldSamples = 1u << 26;

// The length is checked against the whole count first, so a huge count in a short stream is
// refused before the array grows at all. On a later failure the values already appended stay, and
// the caller drops the array with its object.
template<class T>
bool ReadArray(CookedReader& reader, KitArray<T>& array, PxU32 count)
{
    if (!reader.Holds(count, sizeof(T)))
        return false;
    for (PxU32 i = 0; i < count; ++i)
    {
        T value;
        if (!reader.Read(&value, sizeof(T)) || !array.PushBack(value))
            return false;
    }
    return true;
}
}

// Drains the stream in chunks and takes a short read as its end, so a stream must fill each chunk
// until it runs out. One of exactly 4096 bytes costs a second read that returns 0. If the buffer
// cannot grow, it keeps the bytes taken so far.
CookedReader::CookedReader(PxInputStream& stream)
{
    uint8_t chunk[4096];
    for (;;)
    {
        const PxU32 got = stream.read(chunk, sizeof(chunk));
        for (PxU32 i = 0; i < got; ++i)
            if (!m_Bytes.PushBack(chunk[i]))
                return;
        if (got < sizeof(chunk))
            break;
    }
}

bool CookedReader::Read(void* data, size_t size)
{
    // Compares with what is left instead of adding size to the position, a sum that could wrap.
    // The position never passes the buffer's size, so the subtraction cannot go below zero.
    if (size > size_t(m_Bytes.Size() - m_Position))
        return false;
    if (size != 0)
        std::memcpy(data, m_Bytes.begin() + m_Position, size);
    m_Position += PxU32(size);
    return true;
}

// Returns how many bytes were kept when the buffer cannot grow; CookedWriter sees a count below
// the one it asked for and stops writing.
PxU32 KitBufferStream::write(const void* src, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
        if (!m_Bytes.PushBack(static_cast<const uint8_t*>(src)[i]))
            return i;
    return count;
}

PxU32 BytesInput::read(void* dest, PxU32 count)
{
    // With 10 bytes, position 8 and a request for 4, this copies 2, which CookedReader takes as
    // the end of the stream.
    const PxU32 copied = count < m_Length - m_Position ? count : m_Length - m_Position;
    std::memcpy(dest, m_Data + m_Position, copied);
    m_Position += copied;
    return copied;
}

bool WriteConvex(CookedWriter& writer, const KitArray<PxVec3>& vertices, const KitArray<ConvexMeshImpl::Plane>& planes)
{
    writer.Word(kConvexMagic);
    writer.Word(kCookedVersion);
    writer.Word(vertices.Size());
    writer.Word(planes.Size());
    // The arrays go out as they lie in memory, so a change to the layout of PxVec3 or Plane
    // changes the stored form, and ReadConvex would misread data of the same version.
    writer.Write(vertices.begin(), vertices.Size() * PxU32(sizeof(PxVec3)));
    writer.Write(planes.begin(), planes.Size() * PxU32(sizeof(ConvexMeshImpl::Plane)));
    return writer.Good();
}

bool WriteTriangles(CookedWriter& writer, const KitArray<PxVec3>& vertices, const KitArray<PxU32>& indices, const KitArray<PxU32>& remap)
{
    writer.Word(kTriangleMagic);
    writer.Word(kCookedVersion);
    writer.Word(vertices.Size());
    // The triangle count is the size of remap, and the index count is not stored: ReadTriangles
    // derives it as three times this. Callers must keep indices at three per remap entry, such as
    // 6 indices for 2 entries.
    writer.Word(remap.Size());
    writer.Write(vertices.begin(), vertices.Size() * PxU32(sizeof(PxVec3)));
    writer.Write(indices.begin(), indices.Size() * PxU32(sizeof(PxU32)));
    writer.Write(remap.begin(), remap.Size() * PxU32(sizeof(PxU32)));
    return writer.Good();
}

ConvexMeshImpl* ReadConvex(CookedReader& reader)
{
    PxU32 magic = 0, version = 0, vertexCount = 0, planeCount = 0;
    if (!reader.Word(magic) || magic != kConvexMagic || !reader.Word(version) || version != kCookedVersion || !reader.Word(vertexCount) ||
        !reader.Word(planeCount) || vertexCount < 4 || planeCount < 4 || vertexCount > kMaxCookedCount || planeCount > kMaxCookedCount)
        return nullptr;
    if (!reader.Holds(vertexCount, sizeof(PxVec3)))
        return nullptr;
    ConvexMeshImpl* mesh = NewObject<ConvexMeshImpl>("PxConvexMesh");
    if (mesh == nullptr)
        return nullptr;
    // The chain stops at the first failure, and AtEnd refuses bytes left over after the counted
    // arrays.
    bool good = ReadArray(reader, mesh->m_Vertices, vertexCount) && ReadArray(reader, mesh->m_Planes, planeCount) && reader.AtEnd();
    for (PxU32 i = 0; good && i < vertexCount; ++i)
        good = IsFinite(mesh->m_Vertices[i]);
    for (PxU32 i = 0; good && i < planeCount; ++i)
        good = IsFinite(mesh->m_Planes[i].normal) && std::isfinite(mesh->m_Planes[i].distance);
    if (!good)
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}

TriangleMeshImpl* ReadTriangles(CookedReader& reader)
{
    PxU32 magic = 0, version = 0, vertexCount = 0, triangleCount = 0;
    if (!reader.Word(magic) || magic != kTriangleMagic || !reader.Word(version) || version != kCookedVersion ||
        !reader.Word(vertexCount) || !reader.Word(triangleCount) || vertexCount < 3 || triangleCount < 1 || vertexCount > kMaxCookedCount ||
        triangleCount > kMaxCookedCount)
        return nullptr;
    if (!reader.Holds(vertexCount, sizeof(PxVec3)))
        return nullptr;
    TriangleMeshImpl* mesh = NewObject<TriangleMeshImpl>("PxTriangleMesh");
    if (mesh == nullptr)
        return nullptr;
    // Four words a triangle are three indices and one remap entry, so 10 triangles need 160 bytes.
    // Both arrays are checked together before either grows.
    bool good = ReadArray(reader, mesh->m_Vertices, vertexCount) && reader.Holds(triangleCount, 4 * sizeof(PxU32)) &&
                ReadArray(reader, mesh->m_Indices, 3 * triangleCount) && ReadArray(reader, mesh->m_Remap, triangleCount) && reader.AtEnd();
    for (PxU32 i = 0; good && i < vertexCount; ++i)
        good = IsFinite(mesh->m_Vertices[i]);
    for (PxU32 i = 0; good && i < 3 * triangleCount; ++i)
        good = mesh->m_Indices[i] < vertexCount;
    // Build runs only once the values and indices have passed, so it never meets an index past the
    // vertices.
    if (!good || !mesh->Build())
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}

HeightFieldImpl* ReadHeightField(CookedReader& reader)
{
    PxU32 magic = 0, version = 0, rows = 0, columns = 0;
    // The product is taken in 64 bits because 65536 rows by 65536 columns would wrap to 0 in 32
    // and pass the limit. Once past this test, the 32-bit product below is exact.
    if (!reader.Word(magic) || magic != kHeightFieldMagic || !reader.Word(version) || version != kHeightFieldVersion ||
        !reader.Word(rows) || !reader.Word(columns) || rows < 2 || columns < 2 || uint64_t(rows) * columns > kMaxHeightFieldSamples)
        return nullptr;
    const PxU32 samples = rows * columns;
    if (!reader.Holds(samples, sizeof(int16_t)))
        return nullptr;
    HeightFieldImpl* field = NewObject<HeightFieldImpl>("PxHeightField");
    if (field == nullptr)
        return nullptr;
    field->m_Rows = rows;
    field->m_Columns = columns;
    if (!ReadArray(reader, field->m_Heights, samples) || !reader.AtEnd())
    {
        DeleteObject(field);
        return nullptr;
    }
    return field;
}
}
}
