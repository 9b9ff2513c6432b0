// The mesh's readers over any stored bytes. Input: a mode byte (bit 0: the version-tolerant reader
// over the mesh's own type tree instead of the binary reader; bit 1, with bit 0: the data is in
// the other byte order), then the mesh's data. Whatever is read must be a mesh whose channels all
// have one entry per vertex and whose triangles name only its vertices, and writing it and reading
// that again must give the same geometry.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
void ReadBinary(Mesh& mesh, uint8_t* bytes, size_t size)
{
    MemoryCacherReadBlocks reader(&bytes, int32_t(size), size > 0 ? size : 1);
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetCache().Init(reader, 0, size);
    mesh.VirtualTransferRead(transfer);
    transfer.GetCache().End();
}

void ReadTolerantly(Mesh& mesh, uint8_t* bytes, size_t size, bool swap)
{
    TypeTree tree(kMemTypeTree);
    SerializedFile::GenerateTypeTree(mesh, tree, 0);
    MemoryCacherReadBlocks reader(&bytes, int32_t(size), size > 0 ? size : 1);
    SafeReadTransfer transfer;
    transfer.Prepare(tree.Root(), 0, swap ? uint32_t(kTransferSwapBytes) : 0u, kMemTempAlloc).Init(reader, 0, size);
    if (transfer.BeginTransfer("Base", "Mesh", nullptr, kMatchAnyType) != kSafeReadNotStored)
    {
        mesh.VirtualTransferSafeRead(transfer);
        transfer.EndTransfer();
    }
    transfer.GetCache().End();
}

std::vector<uint8_t> Write(Mesh& mesh)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetCache().Init(sink);
    mesh.VirtualTransferWrite(transfer);
    transfer.GetCache().End();
    std::vector<uint8_t> bytes(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(reader, bytes.data(), 0, bytes.size());
    return bytes;
}

void CheckWhole(const Mesh& mesh)
{
    const size_t n = mesh.GetVertexCount();
    if ((!mesh.GetNormals().empty() && mesh.GetNormals().size() != n) || (!mesh.GetColors().empty() && mesh.GetColors().size() != n) ||
        (!mesh.GetUV0().empty() && mesh.GetUV0().size() != n))
        abort();
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
        for (uint32_t index : mesh.GetTriangles(s))
            if (index >= n)
                abort();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x7fffffff)
        return 0;
    // A block of exactly the input's bytes, so that a read past them is a sanitizer report.
    std::vector<uint8_t> bytes(data + 1, data + size);
    uint8_t* block = static_cast<uint8_t*>(malloc(bytes.size() > 0 ? bytes.size() : 1));
    if (!bytes.empty())
        memcpy(block, bytes.data(), bytes.size());
    Mesh* mesh = CreateObject<Mesh>();
    if ((data[0] & 1) != 0)
        ReadTolerantly(*mesh, block, bytes.size(), (data[0] & 2) != 0);
    else
        ReadBinary(*mesh, block, bytes.size());
    free(block);
    CheckWhole(*mesh);

    std::vector<uint8_t> written = Write(*mesh);
    Mesh* again = CreateObject<Mesh>();
    ReadBinary(*again, written.data(), written.size());
    CheckWhole(*again);
    if (again->GetVertexCount() != mesh->GetVertexCount() || again->GetSubMeshCount() != mesh->GetSubMeshCount())
        abort();
    if (mesh->GetVertexCount() > 0 &&
        memcmp(again->GetPositions().data(), mesh->GetPositions().data(), mesh->GetVertexCount() * sizeof(Vector3f)) != 0)
        abort();
    for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
        if (again->GetTriangles(s) != mesh->GetTriangles(s))
            abort();
    DeleteObject(again);
    DeleteObject(mesh);
    return 0;
}
