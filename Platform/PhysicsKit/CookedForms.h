#pragma once
// The stored forms of the kit's meshes and height fields, and the streams they pass through. A
// form is a magic word, a version, its counts and its arrays; a reader takes the whole stream
// and accepts only a form that is complete, ends where its counts say, stays under the kit's
// limits and holds finite values and valid indices, so any bytes are safe to hand it. Pure data,
// any thread.
#include "Platform/PhysicsKit/KitArray.h"
#include "Platform/PhysicsKit/MeshBase.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>

namespace physkit
{
namespace internal
{
class HeightFieldImpl;

// Writes the values to the stream; false when it took fewer bytes.
class CookedWriter
{
public:
    explicit CookedWriter(PxOutputStream& stream) : m_Stream(stream) {}
    void Write(const void* data, PxU32 size)
    {
        if (m_Good && size != 0)
            m_Good = m_Stream.write(data, size) == size;
    }
    void Word(PxU32 value) { Write(&value, sizeof(value)); }
    bool Good() const { return m_Good; }

private:
    PxOutputStream& m_Stream;
    bool m_Good = true;
};

// Reads a whole cooked form off a stream and hands out its parts; every read is checked against
// the length.
class CookedReader
{
public:
    explicit CookedReader(PxInputStream& stream);
    bool Word(PxU32& value) { return Read(&value, sizeof(value)); }
    bool Read(void* data, size_t size);
    // Whether count values of the size are left.
    bool Holds(PxU32 count, size_t size) const { return uint64_t(count) * size <= uint64_t(m_Bytes.Size() - m_Position); }
    bool AtEnd() const { return m_Position == m_Bytes.Size(); }

private:
    KitArray<uint8_t> m_Bytes;
    PxU32 m_Position = 0;
};

// A memory stream for the cooked form handed over without a caller's stream.
class KitBufferStream final : public PxOutputStream
{
public:
    PxU32 write(const void* src, PxU32 count) override;
    KitArray<uint8_t> m_Bytes;
};

// Reads the bytes it is given.
class BytesInput final : public PxInputStream
{
public:
    BytesInput(const void* data, PxU32 length) : m_Data(static_cast<const uint8_t*>(data)), m_Length(length) {}
    PxU32 read(void* dest, PxU32 count) override;

private:
    const uint8_t* m_Data;
    PxU32 m_Length;
    PxU32 m_Position = 0;
};

bool WriteConvex(CookedWriter& writer, const KitArray<PxVec3>& vertices, const KitArray<ConvexMeshImpl::Plane>& planes);
bool WriteTriangles(CookedWriter& writer, const KitArray<PxVec3>& vertices, const KitArray<PxU32>& indices, const KitArray<PxU32>& remap);
// A new mesh or height field of the form the reader holds (the triangle mesh with its tree built),
// counted as a live kit object; null when the bytes are not that form whole.
ConvexMeshImpl* ReadConvex(CookedReader& reader);
TriangleMeshImpl* ReadTriangles(CookedReader& reader);
HeightFieldImpl* ReadHeightField(CookedReader& reader);
}
}
