// The mesh-like sources of the shape: which mesh or sprite the type names, the area tables the
// spawn picks its triangles and segments from, one colour per sub-mesh, and the references held
// for one update.
#include <algorithm>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// An ID of 0 stands for no reference and skips the lookup.
template<class T>
T* Resolve(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_pptr_cast<T>(Object::IDToPointer(instanceID)) : nullptr;
}

// Decides whether PrepareSource looks for a source at all. A new mesh-like type has to be added
// here and in CurrentSprite or CurrentMesh.
bool IsMeshLike(int type)
{
    return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer || type == kShapeSprite || type == kShapeSpriteRenderer;
}

// The sprite the type names now, or null.
Sprite* CurrentSprite(const ShapeModule& shape)
{
    if (shape.type == kShapeSprite)
        return Resolve<Sprite>(shape.m_Sprite);
    // Two lookups are needed, the renderer and then its sprite; if the renderer is missing the
    // result is null.
    if (shape.type == kShapeSpriteRenderer)
        if (SpriteRenderer* renderer = Resolve<SpriteRenderer>(shape.m_SpriteRenderer))
            return Resolve<Sprite>(renderer->GetSprite().GetInstanceID());
    return nullptr;
}

// The mesh the type names now (with the renderer that draws it, if any), or null.
Mesh* CurrentMesh(const ShapeModule& shape, Renderer** rendererOut)
{
    *rendererOut = nullptr;
    if (shape.type == kShapeMesh)
        return Resolve<Mesh>(shape.m_Mesh);
    // The renderer is handed out as soon as it is found, even when its mesh does not resolve, so
    // callers must test the returned mesh separately.
    if (shape.type == kShapeMeshRenderer)
        if (MeshRenderer* renderer = Resolve<MeshRenderer>(shape.m_MeshRenderer))
        {
            *rendererOut = renderer;
            return Resolve<Mesh>(renderer->GetSharedMeshInstanceID());
        }
    if (shape.type == kShapeSkinnedMeshRenderer)
        if (SkinnedMeshRenderer* renderer = Resolve<SkinnedMeshRenderer>(shape.m_SkinnedMeshRenderer))
        {
            *rendererOut = renderer;
            return Resolve<Mesh>(renderer->GetSharedMeshInstanceID());
        }
    return nullptr;
}

// Half the length of the cross product of two sides. Corners (0,0,0), (2,0,0) and (0,3,0) give a
// product of length 6 and an area of 3; corners on one line give 0.
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

// The elements of one sub-mesh as index triples, from a sub-mesh already checked to lie inside
// the index data; false for a topology the tables do not take.
bool CollectElements(const SharedMeshData& data, const SubMesh& subMesh, dynamic_array<uint32_t>& out, bool& lines)
{
    // The caller reuses one array for all sub-meshes, so the triples of the previous one must go
    // first.
    out.clear();
    const auto push = [&out](uint32_t a, uint32_t b, uint32_t c) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    };
    const uint32_t n = subMesh.indexCount;
    const auto index = [&](uint32_t i) { return data.GetIndex(subMesh.firstByte, i); };
    switch (subMesh.topology)
    {
        case kPrimitiveTriangles:
            lines = false;
            // Left-over indices that don't fill a triangle are dropped: 7 indices give two
            // triangles.
            for (uint32_t i = 0; i + 2 < n; i += 3)
                push(index(i), index(i + 1), index(i + 2));
            return true;
        case kPrimitiveTriangleStrip:
            lines = false;
            // A strip yields a triangle for each index after the second, so 5 indices give up to
            // three. Those with a repeated index only join strip parts and are skipped, but i
            // still counts them, because the winding depends on the position in the strip.
            for (uint32_t i = 0; i + 2 < n; ++i)
            {
                uint32_t a = index(i), b = index(i + 1);
                const uint32_t c = index(i + 2);
                if (a == b || b == c || a == c)
                    continue;
                // Every odd triangle of a strip turns the other way.
                if ((i & 1u) != 0)
                    std::swap(a, b);
                push(a, b, c);
            }
            return true;
        case kPrimitiveLines:
            lines = true;
            // Elements always hold three indices, so a segment repeats its end point in the third.
            for (uint32_t i = 0; i + 1 < n; i += 2)
                push(index(i), index(i + 1), index(i + 1));
            return true;
        case kPrimitiveLineStrip:
            lines = true;
            for (uint32_t i = 0; i + 1 < n; ++i)
                if (index(i) != index(i + 1))
                    push(index(i), index(i + 1), index(i + 1));
            return true;
        default:
            return false;
    }
}
} // namespace

// Runs before the particles spawn and pairs with ReleasePreparedSource. While m_PreparedMeshData
// is set the source counts as prepared and is not touched again. Otherwise the source is resolved
// anew if it or the settings behind its tables changed, and then the mesh data, the colours and
// the skinning snapshot are fetched.
void ShapeModule::PrepareSource(const ParticleSystem* system, const Matrix4x4f& worldToLocal)
{
    if (IsMeshLike(type) && m_PreparedMeshData == nullptr)
    {
        Renderer* renderer = nullptr;
        const bool isSprite = type == kShapeSprite || type == kShapeSpriteRenderer;
        // The cached pointer is compared with what the type names at this moment, so swapping the
        // mesh on a renderer is noticed too. The null tests make a missing source count as not
        // held, so it is looked up again at every prepare.
        const bool held = (isSprite ? CurrentSprite(*this) == m_CachedSprite && m_CachedSprite != nullptr
                                    : CurrentMesh(*this, &renderer) == m_CachedMesh && m_CachedMesh != nullptr) &&
            m_PreparedUseMaterialIndex == m_UseMeshMaterialIndex && m_PreparedMaterialIndex == m_MeshMaterialIndex &&
            m_PreparedUseMeshColors == m_UseMeshColors;
        if (!held)
        {
            m_CachedMesh = nullptr;
            m_CachedSprite = nullptr;
            m_SourceBounds = AABB::zero;
            m_PreparedUseMaterialIndex = m_UseMeshMaterialIndex;
            m_PreparedMaterialIndex = m_MeshMaterialIndex;
            m_PreparedUseMeshColors = m_UseMeshColors;
            ResolveSource();
        }
        if (m_CachedMesh != nullptr)
        {
            m_PreparedMeshData = m_CachedMesh->AcquireSharedMeshData();
            // Runs even when the tables are kept, since a material's colour can change without the
            // mesh changing.
            UpdateSubMeshColors();
        }
        else if (m_CachedSprite != nullptr)
            m_PreparedMeshData = m_CachedSprite->RenderDataBlock().AcquireSharedMeshData();
        if (type == kShapeSkinnedMeshRenderer)
            if (SkinnedMeshRenderer* skinned = Resolve<SkinnedMeshRenderer>(m_SkinnedMeshRenderer))
                m_SkinningSnapshot = skinned->PrepareSkinForParticles(worldToLocal);
        // The exact comparison works because the total is set to 0 outright when no elements are
        // built. Vertex placement does not weigh elements by area and needs no warning.
        if (m_TotalSpawnArea == 0.0f && placementMode != kPlacementVertex)
            WarningStringObject("Particle System is trying to spawn on a mesh with zero surface area", system != nullptr ? system->GetInstanceID() : 0);
    }
    // Stands outside the test above because the texture applies to every shape type.
    PrepareTexture();
}

// Gives back the mesh data reference and the skinning snapshot that PrepareSource took.
void ShapeModule::ReleasePreparedSource()
{
    // The texture copy lasts until m_Texture changes.
    if (m_PreparedMeshData != nullptr)
        m_PreparedMeshData->Release();
    // The pointer must be cleared, or the next PrepareSource would take the source for prepared
    // and skip it.
    m_PreparedMeshData = nullptr;
    ReleaseSkinForParticles(m_SkinningSnapshot);
    m_SkinningSnapshot = nullptr;
}

// Finds the mesh or sprite the type names, registers the module with a mesh as one of its users,
// and rebuilds the tables. The build at the end runs without a source as well, which empties the
// tables of the previous one.
void ShapeModule::ResolveSource()
{
    Renderer* renderer = nullptr;
    m_CachedMesh = nullptr;
    m_CachedSprite = nullptr;
    m_SourceBounds = AABB::zero;
    if (type == kShapeSprite || type == kShapeSpriteRenderer)
        m_CachedSprite = CurrentSprite(*this);
    else if (IsMeshLike(type))
        m_CachedMesh = CurrentMesh(*this, &renderer);
    if (m_CachedMesh != nullptr)
    {
        if (IsInsidePlayerLoop() && !m_CachedMesh->GetIsReadable() && !m_CachedMesh->GetKeepVertices())
        {
            // Once per assignment: the reference goes, and with it the warning.
            WarningString(Format("Mesh %s requires Read/Write Enabled to be set in the importer to work on the particle system shape module",
                m_CachedMesh->GetName()).c_str());
            (type == kShapeMesh ? m_Mesh : type == kShapeMeshRenderer ? m_MeshRenderer : m_SkinnedMeshRenderer) = 0;
            m_CachedMesh = nullptr;
        }
        else
        {
            // The single node moves from the former mesh's user list to this one's, so the module
            // is listed with one mesh at a time.
            m_MeshUserNode.RemoveFromList();
            m_CachedMesh->GetUsers().PushFront(m_MeshUserNode);
            // Has to come before BuildSpawnTables, which reads the material index this call brings
            // into range.
            CheckConsistency();
            if (renderer != nullptr)
                renderer->GetWorldAABB(m_SourceBounds);
            else if (m_CachedMesh->GetSubMeshCount() > 0)
                m_SourceBounds = m_CachedMesh->GetSubMesh(0).localAABB;
        }
    }
    BuildSpawnTables();
}

// Turns the included sub-meshes into one list of triangles or segments, sorted by falling area,
// with the total area and a short lookup for the spawn. It is all or nothing: one sub-mesh that
// can't be used discards the whole source.
void ShapeModule::BuildSpawnTables()
{
    m_SpawnElements.clear();
    m_SpawnLookup.clear();
    m_SubMeshColors.clear();
    m_TotalSpawnArea = 0.0f;
    m_SpawnVertexCount = 0;
    // A sprite is read only while the type still names it (sprites keep no user list).
    if (m_CachedSprite != nullptr && CurrentSprite(*this) != m_CachedSprite)
        m_CachedSprite = nullptr;
    // This reference is separate from the one PrepareSource holds. Every way out below has to
    // release it.
    SharedMeshData* data = m_CachedMesh != nullptr ? m_CachedMesh->AcquireSharedMeshData()
        : m_CachedSprite != nullptr                ? m_CachedSprite->RenderDataBlock().AcquireSharedMeshData()
                                                   : nullptr;
    if (data == nullptr)
        return;
    const size_t subMeshCount = data->m_SubMeshes.size();
    size_t firstIncluded = 0, endIncluded = subMeshCount;
    if (m_UseMeshMaterialIndex)
    {
        // The mesh may have lost sub-meshes since the index was kept to it: none is included then.
        firstIncluded = std::min(size_t(std::max(m_MeshMaterialIndex, 0)), subMeshCount);
        endIncluded = std::min(firstIncluded + 1, subMeshCount);
    }
    const VertexData& vertices = data->m_VertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    m_SpawnVertexCount = vertexCount;
    const uint8_t* positions = vertices.HasChannel(kShaderChannelVertex) ? vertices.GetChannelPointer(kShaderChannelVertex, 0) : nullptr;
    const uint32_t stride = positions != nullptr ? vertices.GetChannelStride(kShaderChannelVertex) : 0;
    // Reads three floats without a check, so it may be called only for indices already tested
    // against vertexCount.
    const auto position = [&](uint32_t v) {
        const float* p = reinterpret_cast<const float*>(positions + size_t(stride) * v);
        return Vector3f(p[0], p[1], p[2]);
    };
    dynamic_array<uint32_t> triples(kMemTempAlloc);
    // Missing positions matter only if some sub-mesh is to be read; an empty range passes and
    // leaves empty tables.
    bool ok = positions != nullptr || firstIncluded == endIncluded;
    m_VerticesPerElement = 0;
    for (size_t s = firstIncluded; ok && s < endIncluded; ++s)
    {
        const SubMesh& subMesh = data->m_SubMeshes[s];
        bool lines = false;
        // The range test has to stand before CollectElements, which reads the index data without
        // checking it.
        ok = (data->m_IndexFormat == kIndexFormat16 || data->m_IndexFormat == kIndexFormat32) && data->IsSubMeshRangeInside(subMesh) &&
            CollectElements(*data, subMesh, triples, lines);
        // An index past the vertices would make the tables, and then the spawn, read outside them.
        for (size_t k = 0; ok && k < triples.size(); ++k)
            ok = triples[k] < vertexCount;
        if (!ok)
            break;
        // Counts from the first included sub-mesh, as m_SubMeshColors does. If only sub-mesh 2 is
        // included, its elements carry 0.
        const uint32_t ordinal = uint32_t(s - firstIncluded);
        float sum = 0.0f;
        for (size_t k = 0; k + 2 < triples.size(); k += 3)
        {
            MeshSpawnElement e;
            e.indices[0] = triples[k];
            e.indices[1] = triples[k + 1];
            e.indices[2] = triples[k + 2];
            e.subMesh = ordinal;
            // For a segment the length takes the place of the area, so longer segments are picked
            // more often.
            e.area = lines ? Magnitude(position(e.indices[0]) - position(e.indices[1]))
                           : TriangleArea(position(e.indices[0]), position(e.indices[1]), position(e.indices[2]));
            sum += e.area;
            m_SpawnElements.push_back(e);
        }
        m_TotalSpawnArea += sum;
        m_VerticesPerElement = lines ? 2 : 3;
    }
    // The elements gathered so far go as well, so no half-built table remains. With the cached
    // pointers cleared, PrepareSource acquires no data and tries again next time.
    if (!ok)
    {
        data->Release();
        m_SpawnElements.clear();
        m_TotalSpawnArea = 0.0f;
        m_SpawnVertexCount = 0;
        m_CachedMesh = nullptr;
        m_CachedSprite = nullptr;
        return;
    }
    m_SubMeshColors.resize_initialized(endIncluded - firstIncluded, ColorRGBA32(255, 255, 255, 255));
    // With the largest elements in front, most of the area is covered after few steps. The lookup
    // below stores positions in this order, so it must be built after the sort.
    std::sort(m_SpawnElements.begin(), m_SpawnElements.end(), [](const MeshSpawnElement& a, const MeshSpawnElement& b) { return a.area > b.area; });
    if (placementMode != kPlacementVertex)
    {
        const size_t count = m_SpawnElements.size();
        // At most 50 entries, spread evenly over the total area, so the lookup stays small for any
        // mesh.
        const size_t entries = std::min<size_t>(count, 50);
        m_SpawnLookup.resize_uninitialized(entries);
        const float step = entries > 0 ? m_TotalSpawnArea / float(entries) : 0.0f;
        size_t element = 0;
        float before = 0.0f;
        for (size_t m = 0; m < entries; ++m)
        {
            const float target = step * float(m);
            // Invariant: before is the area of all elements in front of element, which is what the
            // spawn's walk relies on. With areas 4, 3 and 1 the step is 2.67: the first two
            // entries hold element 0 with 0, the third holds element 1 with 4. If the total is 0
            // the loop runs to the end and stores count, and the spawn then falls back to element
            // 0.
            while (element < count && before + m_SpawnElements[element].area <= target)
                before += m_SpawnElements[element++].area;
            m_SpawnLookup[m].cumulativeArea = before;
            m_SpawnLookup[m].element = uint32_t(element);
        }
    }
    data->Release();
}

// Fills the colour table from the renderer's materials, one entry per included sub-mesh. A plain
// mesh has no renderer, so its entries are white.
void ShapeModule::UpdateSubMeshColors()
{
    if (!m_UseMeshColors || m_SubMeshColors.empty() || m_CachedMesh == nullptr)
        return;
    Renderer* renderer = nullptr;
    if (type == kShapeMeshRenderer)
        renderer = Resolve<MeshRenderer>(m_MeshRenderer);
    else if (type == kShapeSkinnedMeshRenderer)
        renderer = Resolve<SkinnedMeshRenderer>(m_SkinnedMeshRenderer);
    const FastPropertyName color(FastPropertyName::Make("_Color"));
    const FastPropertyName tint(FastPropertyName::Make("_TintColor"));
    size_t next = 0;
    const size_t subMeshes = m_CachedMesh->GetSubMeshCount();
    // j walks the mesh's sub-meshes while next walks the colour table. The second bound guards the
    // table, whose size was fixed when the spawn tables were built.
    for (size_t j = 0; j < subMeshes && next < m_SubMeshColors.size(); ++j)
    {
        // With a single sub-mesh selected only its own j gets through, so sub-mesh 2 writes entry
        // 0.
        if (m_UseMeshMaterialIndex && int32_t(j) != m_MeshMaterialIndex)
            continue;
        ColorRGBA32 c(255, 255, 255, 255);
        // A renderer may have fewer materials than the mesh has sub-meshes; those left over stay
        // white.
        Material* material = renderer != nullptr && int(j) < renderer->GetMaterialCount() ? renderer->GetMaterial(int(j)) : nullptr;
        if (material != nullptr)
        {
            // _Color wins if the material has both properties, and a material with neither stays
            // white.
            if (material->HasProperty(color))
                c = ConvertToColorRGBA(material->GetColor(color));
            else if (material->HasProperty(tint))
                c = ConvertToColorRGBA(material->GetColor(tint));
        }
        m_SubMeshColors[next++] = c;
    }
}

void ShapeModule::CheckConsistency()
{
    if (m_CachedMesh == nullptr)
        return;
    const int32_t last = int32_t(m_CachedMesh->GetSubMeshCount()) - 1;
    // With three sub-meshes an index of 7 becomes 2. For a mesh without any, last is -1, and the
    // std::max keeps the upper bound at 0, since std::clamp needs it not to be below the lower
    // one.
    m_MeshMaterialIndex = std::clamp(m_MeshMaterialIndex, 0, std::max(last, 0));
}

// Takes the module out of the mesh's user list, so that the list does not keep a node of a module
// that is going away.
void ShapeModule::Cleanup()
{
    m_MeshUserNode.RemoveFromList();
}
