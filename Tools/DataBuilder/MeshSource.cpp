/*
 * Builds the stored fields of a mesh from its description, works out which collision data the mesh
 * colliders of a document need, and checks a stored mesh by a round trip. The usage bits gathered
 * by walking a document are meant for MakeMeshFields, which fills a temporary engine mesh, sets
 * the bits on it and decodes it into fields through the class layout. CheckMeshReadsBack goes the
 * other way: it reads the object from the file, writes it again into memory and compares the
 * bytes. Each temporary mesh is deleted by the function that created it.
 */
#include "Tools/DataBuilder/MeshSource.h"
#include <cstring>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/GeneratedAssets.h"

namespace
{
// Calls found(mesh key, usage bit) for every mesh collider held anywhere in value that names a
// mesh source.
template <typename Found>
void VisitMeshColliders(const JSONValue& value, Found& found)
{
    // An array has no members of its own, so after its elements are visited the object test below
    // returns.
    if (value.IsArray())
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            VisitMeshColliders(value[i], found);
    if (!value.IsObject())
        return;
    // Matches {"class": "MeshCollider", "fields": {"m_Mesh": "key"}}. An m_Mesh that is not a
    // string is passed over, as it names no source.
    if (value.HasMember("class") && value["class"].IsString() && strcmp(value["class"].GetString(), "MeshCollider") == 0 &&
        value.HasMember("fields") && value["fields"].IsObject())
    {
        const JSONValue& fields = value["fields"];
        if (fields.HasMember("m_Mesh") && fields["m_Mesh"].IsString())
        {
            // m_Convex may be a boolean or an integer; absent or of another type it counts as not
            // convex.
            const bool convex = fields.HasMember("m_Convex") && ((fields["m_Convex"].IsBool() && fields["m_Convex"].GetBool()) ||
                                                                 (fields["m_Convex"].IsInt() && fields["m_Convex"].GetInt() != 0));
            found(fields["m_Mesh"].GetString(), convex ? uint32_t(Mesh::kMeshUsageConvexCollision) : uint32_t(Mesh::kMeshUsageTriangleCollision));
        }
    }
    // The walk goes on into a matched collider too, so nothing nested below it is missed.
    for (JSONValue::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m)
        VisitMeshColliders(m->value, found);
}
}

// Bits are combined, so a mesh named by one plain and one convex collider gives 8 | 16 = 24; a
// mesh no collider names gives 0.
uint32_t MeshColliderUsageOf(const JSONValue& document, const char* meshKey)
{
    uint32_t usage = 0;
    auto found = [&](const char* key, uint32_t bit) {
        if (strcmp(key, meshKey) == 0)
            usage |= bit;
    };
    VisitMeshColliders(document, found);
    return usage;
}

void AddMeshColliderUsages(const JSONValue& document, MeshColliderUsages& usages)
{
    // operator[] starts a new key at 0, and bits from earlier documents are kept, so calls for
    // several documents can share one map. Meshes no collider names get no entry.
    auto found = [&](const char* key, uint32_t bit) { usages[key] |= bit; };
    VisitMeshColliders(document, found);
}

bool MakeMeshFields(const JSONValue& description, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                    core::string& error, uint32_t colliderUsage)
{
    // The description and the layout are both checked before the mesh is created, so these early
    // returns have nothing to delete.
    GeneratedMesh made;
    if (!MakeMesh(description, made, error))
        return false;
    const ClassLayout* layout = layouts.Of(Mesh::GetTypeStatic());
    if (layout == nullptr)
    {
        error = "the mesh class gives no stored layout";
        return false;
    }
    // The lists are flat: 72 position numbers are 24 vertices. Normals and UVs count only when
    // they cover every vertex exactly; otherwise their channel is left out.
    const uint32_t vertexCount = uint32_t(made.positions.size() / 3);
    const bool normals = made.normals.size() == size_t(vertexCount) * 3;
    const bool uvs = made.uvs.size() == size_t(vertexCount) * 2;
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName(name);
    mesh->ResizeVertices(vertexCount, kMeshChannelPosition | (normals ? kMeshChannelNormal : 0u) | (made.hasColor ? kMeshChannelColor : 0u) |
                                          (uvs ? kMeshChannelTexCoord0 : 0u));
    // Taken after ResizeVertices, which sets up the channels. Iterators are asked for even for
    // channels left out, so the loop must keep its conditions the same as the channel mask above.
    StrideIterator<Vector3f> position = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    StrideIterator<Vector3f> normal = mesh->GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat, 3);
    StrideIterator<Vector2f> uv = mesh->GetChannelBegin<Vector2f>(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
    StrideIterator<ColorRGBA32> color = mesh->GetChannelBegin<ColorRGBA32>(kShaderChannelColor, kVertexFormatColor, 4);
    const ColorRGBA32 shade = ConvertToColorRGBA(ColorRGBAf(made.color[0], made.color[1], made.color[2], made.color[3]));
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        position[v] = Vector3f(made.positions[v * 3], made.positions[v * 3 + 1], made.positions[v * 3 + 2]);
        if (normals)
            normal[v] = Vector3f(made.normals[v * 3], made.normals[v * 3 + 1], made.normals[v * 3 + 2]);
        if (uvs)
            uv[v] = Vector2f(made.uvs[v * 2], made.uvs[v * 2 + 1]);
        if (made.hasColor)
            color[v] = shade;
    }
    // Indices are 16-bit while they address every vertex.
    if (vertexCount > 0x10000)
        mesh->SetIndexFormat(kIndexFormat32);
    // The faces are cut into the sub-meshes asked for, whole triangles each, in order.
    const uint32_t triangles = uint32_t(made.indices.size() / 3);
    // A count of zero or less still gives one sub-mesh holding all triangles.
    const uint32_t parts = uint32_t(made.subMeshes > 0 ? made.subMeshes : 1);
    mesh->SetSubMeshCount(parts, false);
    bool indexed = true;
    for (uint32_t part = 0; part < parts && indexed; ++part)
    {
        // Multiplying before dividing spreads the remainder: 10 triangles in 3 parts give 0-3, 3-6
        // and 6-10. Each part starts where the last one ended, so no triangle is lost or doubled.
        // With more parts than triangles some parts are empty.
        const uint32_t first = triangles * part / parts, last = triangles * (part + 1) / parts;
        indexed = mesh->SetIndices(made.indices.data() + size_t(first) * 3, (last - first) * 3, part, kPrimitiveTriangles, 0, 0);
    }
    mesh->RecalculateBounds();
    mesh->SetIsReadable(colliderUsage != 0);
    mesh->SetMeshUsageFlags(colliderUsage);
    // A refused part ends the loop early; the mesh is deleted here, before the return, and nothing
    // has been added to fields yet.
    if (!indexed)
    {
        DeleteObject(mesh);
        error = "the mesh's triangles do not fit its vertices";
        return false;
    }
    // Must run before DeleteObject, since it reads the live mesh, and after the bounds and flags
    // are set, so that they are part of what is stored.
    const bool decoded = DecodeObjectFields(*mesh, layout->tree, fields, allocator);
    DeleteObject(mesh);
    if (!decoded)
        error = "the mesh's stored data does not fit the mesh layout";
    return decoded;
}

bool CheckMeshReadsBack(SerializedFile& file, int64_t localID, const uint8_t* written, size_t size, core::string& error)
{
    Mesh* mesh = CreateObject<Mesh>();
    TypeTree* tree = nullptr;
    bool tolerant = false;
    const bool whole = file.ReadObject(localID, 0, false, &tree, &tolerant, *mesh);
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetCache().Init(sink);
    mesh->VirtualTransferWrite(transfer);
    transfer.GetCache().End();
    dynamic_array<uint8_t> again(kMemTempAlloc);
    // Sized from the sink's length once the writer has ended, then filled from the sink's blocks
    // as one run that can be compared.
    again.resize_uninitialized(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(reader, again.data(), 0, again.size());
    // Copied while the mesh still exists, because the error text below needs it after the delete.
    const core::string name = mesh->GetName();
    DeleteObject(mesh);

    const char* fault = nullptr;
    size_t at = 0;
    if (!whole)
        fault = "its stored bytes could not be read whole";
    else
    {
        // Stops at the first difference or at the end of the shorter side. If 100 bytes were
        // written and 96 equal ones come back, at is 96 and the test below still reports a fault.
        while (at < size && at < again.size() && written[at] == again[at])
            ++at;
        if (at < size || at < again.size())
            fault = "its stored form written again differs";
    }
    if (fault == nullptr)
        return true;
    error = Format("the mesh \"%s\" (object %lld) does not read back as it was written: %s (at byte %zu; %zu bytes written, %zu read back)",
                   name.c_str(), (long long)localID, fault, at, size, again.size());
    return false;
}
