#pragma once
#include <cfloat>
#include <cstdint>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemSettings;
class ParticleSystem;
class ParticleSystemParticles;
struct ParticleSystemState;
struct ParticleSystemEmissionState;
class Matrix4x4f;
class MinMaxAABB;
struct ParticleSkinningSnapshot;

// The shape types of ShapeModule::type. The shell values 1, 3, 7, 9 and 11 come only from older
// data and place nothing.
enum ShapeType
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
    kShapeCircle = 10,
    kShapeCircleEdge = 11,
    kShapeEdge = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeBoxShell = 15,
    kShapeBoxEdge = 16,
    kShapeDonut = 17,
    kShapeRectangle = 18,
    kShapeSprite = 19,
    kShapeSpriteRenderer = 20
};

// How a mesh-like source places its particles.
enum PlacementMode
{
    kPlacementVertex = 0,
    kPlacementEdge = 1,
    kPlacementTriangle = 2
};

// One triangle (a, b, c) or line segment (a, b, b) of a mesh-like source, with its area (a
// segment's length) and the ordinal of the included sub-mesh it came from.
struct MeshSpawnElement
{
    float area;
    uint32_t indices[3];
    uint32_t subMesh;
};

// A coarse index into the area-sorted elements: the summed area of all elements before element.
struct MeshSpawnLookupEntry
{
    float cumulativeArea;
    uint32_t element;
};

// How a MultiModeParameter walks its range.
enum MultiModeParameterMode
{
    kMultiModeRandom = 0,
    kMultiModeLoop = 1,
    kMultiModePingPong = 2,
    kMultiModeBurstSpread = 3
};

// Four places in [0, range], one per lane, each from one step of its lane's generator; with a
// step above 0 the places snap down to multiples of it (range / step of them, about equally
// likely).
void RandomWithSpread(Random4& random, float range, float step, float out[4]);

// A range on a shape (a radius or an arc) and how emission walks it: random places (mode 0), a
// loop or a ping-pong at speed (1, 2), or a batch spread evenly (3); spread (0..1, 0 continuous)
// snaps places to steps. Its owner restores it.
struct MultiModeParameter
{
    float value;
    int32_t mode;
    float spread;
    MinMaxCurve speed;

    explicit MultiModeParameter(MemLabelId label);
    void Reset(float range);

    static const char* GetTypeString() { return "MultiModeParameter"; }
    // The owner keeps value in its own range; mode and spread are kept here.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(mode, "mode");
        mode = mode < 0 ? 0 : (mode > 3 ? 3 : mode);
        transfer.Transfer(spread, "spread");
        spread = !(spread >= 0.0f) ? 0.0f : (spread > 1.0f ? 1.0f : spread);
        transfer.Transfer(speed, "speed");
    }
};

// Where and in which direction particles are born: the shape type (a cone by default), its
// sizes, its own placement, mesh, sprite and texture sources and the direction blends. Enabled by
// default. Reset restores the defaults; main thread writes, jobs read.
class ShapeModule : public ParticleSystemModule
{
public:
    int32_t type;
    MultiModeParameter radius;
    float angle;
    float length;
    float radiusThickness;
    float donutRadius;
    Vector3f boxThickness;
    MultiModeParameter arc;
    Vector3f m_Position;
    // Euler angles in degrees.
    Vector3f m_Rotation;
    Vector3f m_Scale;
    int32_t placementMode;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    // Instance IDs of the source objects (0: none).
    int32_t m_Mesh;
    int32_t m_MeshRenderer;
    int32_t m_SkinnedMeshRenderer;
    int32_t m_Sprite;
    int32_t m_SpriteRenderer;
    int32_t m_Texture;
    int32_t m_TextureClipChannel;
    float m_TextureClipThreshold;
    bool m_TextureColorAffectsParticles;
    bool m_TextureAlphaAffectsParticles;
    bool m_TextureBilinearFiltering;
    int32_t m_TextureUVChannel;
    float randomDirectionAmount;
    float sphericalDirectionAmount;
    float randomPositionAmount;
    bool alignToDirection;
    Random4 m_Random;
    // Where the loops of the radius (a length) and of the arc (in turns) stand after the latest
    // full step, and where they stood before it; they grow without bound and the spawn wraps them.
    float m_RadiusLoopPosition;
    float m_PrevRadiusLoopPosition;
    float m_ArcLoopPosition;
    float m_PrevArcLoopPosition;
    // The texture whose top mip was copied (not owned; null when none), and the copy, row after
    // row, that the spawn reads instead of the texture.
    Texture2D* m_CachedTexture;
    dynamic_array<ColorRGBA32> m_TexturePixels;
    int32_t m_TexturePixelsWidth;
    int32_t m_TexturePixelsHeight;
    // The mesh-like source as last resolved (not owned; null when none) and the tables built from
    // it: elements sorted by area, largest first, a coarse index of at most 50 entries, one colour
    // per included sub-mesh.
    Mesh* m_CachedMesh;
    Sprite* m_CachedSprite;
    AABB m_SourceBounds;
    float m_TotalSpawnArea;
    int32_t m_VerticesPerElement;
    int32_t m_PreparedMaterialIndex;
    bool m_PreparedUseMaterialIndex;
    bool m_PreparedUseMeshColors;
    dynamic_array<MeshSpawnElement> m_SpawnElements;
    dynamic_array<MeshSpawnLookupEntry> m_SpawnLookup;
    dynamic_array<ColorRGBA32> m_SubMeshColors;
    // The vertex count of the geometry the tables were built from: a source whose geometry has
    // fewer vertices by the time it is prepared (a sprite edited without a message) places nothing.
    uint32_t m_SpawnVertexCount;
    // Held only from PrepareSource to ReleasePreparedSource of one update or Emit call.
    SharedMeshData* m_PreparedMeshData;
    ParticleSkinningSnapshot* m_SkinningSnapshot;
    // The module's place in the cached mesh's user list; its data is the owning system.
    ListNode<Object> m_MeshUserNode;

    explicit ShapeModule(MemLabelId label);
    void Reset();
    // The owning system woke: the generator starts from its seed (the mesh and sprite sources
    // resolve here once they are read).
    void OnAfterLoad(ParticleSystem& system, const ParticleSystemSettings& settings);
    // m_Random starts anew from the settings' seed at each new cycle.
    void ResetSeed(const ParticleSystemSettings& settings);
    // Once per full simulation step: the loops of the radius and the arc move on by their speed
    // at the system's normalised time.
    // Main thread, before particles are placed: takes the mesh-like source's geometry for the
    // spawn (resolving it again when the source or the sub-mesh choice changed), and copies the
    // texture's pixels when m_Texture names another texture than last time (an unreadable texture
    // is reported once per change). system (may be null) is the zero-area warning's context;
    // worldToLocal takes a skinned pose into the simulation frame.
    void PrepareSource(const ParticleSystem* system, const Matrix4x4f& worldToLocal);
    // Lets go of what PrepareSource took for one update.
    void ReleasePreparedSource();
    // Finds the source object of the type, checks and joins its mesh, and builds the tables.
    void ResolveSource();
    // Rebuilds the spawn tables from the cached mesh or sprite; a sub-mesh the tables cannot
    // read (format, range, topology, an index past the vertices) leaves them empty.
    void BuildSpawnTables();
    void UpdateSubMeshColors();
    // Keeps m_MeshMaterialIndex to the cached mesh's sub-meshes.
    void CheckConsistency();
    // Leaves the cached mesh's user list.
    void Cleanup();
    // The cached mesh is going away: the next PrepareSource resolves again.
    void DidDeleteMesh() { m_CachedMesh = nullptr; }
    void AdvanceSpeeds(const ParticleSystemSettings& settings, const ParticleSystemState& state, float dt);
    // Places every slot from first to the end of the arrays, four at a time: adds the shape's
    // offset (through its own transform and the linear part of frame) to position and stores the
    // direction as velocity. count is the number emitted in this call (the burst spread divides
    // by it); the rotation axis is written only when asked.
    void GeneratePositions(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
        const ParticleSystemEmissionState& emission, const Matrix4x4f& frame, size_t first, bool writeAxisOfRotation, uint64_t count);
    // The box the shape's particles may reach in the emitter's frame, for bounds worked out ahead:
    // the spawn region widened along the start directions by the distances travelled at the
    // smallest and the largest start speed. The older shell types keep the caller's box (moved by
    // the shape's transform).
    void CalculateBounds(MinMaxAABB& box, const Vector3f& emitterScale, const float distances[2]) const;

    static const char* GetTypeString() { return "ShapeModule"; }
    static constexpr int kStoredVersion = 5;
    // Every field is kept in range right after it is visited, the write included; the tolerant
    // read also converts the forms stored before version 5.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The texture step of PrepareSource.
    void PrepareTexture();
    template<class T, class TransferFunction>
    static void TransferReference(TransferFunction& transfer, int32_t& instanceID, const char* name)
    {
        PPtr<T> reference(instanceID);
        transfer.Transfer(reference, name);
        instanceID = reference.GetInstanceID();
    }
};

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    constexpr bool kTolerant = TransferFunction::kTransferKind == kTransferKindSafeRead;
    const auto clamp = [](auto value, auto low, auto high) { return !(value >= low) ? low : (value > high ? high : value); };
    const auto clampVector = [&clamp](Vector3f& v, float low, float high) {
        v.x = clamp(v.x, low, high);
        v.y = clamp(v.y, low, high);
        v.z = clamp(v.z, low, high);
    };
    transfer.SetVersion(kStoredVersion);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    type = clamp(type, int32_t(0), int32_t(20));
    transfer.Transfer(angle, "angle");
    angle = clamp(angle, 0.0f, 90.0f);
    transfer.Transfer(length, "length");
    length = clamp(length, 0.0f, FLT_MAX);
    transfer.Transfer(boxThickness, "boxThickness");
    clampVector(boxThickness, 0.0f, 1.0f);
    transfer.Transfer(radiusThickness, "radiusThickness");
    radiusThickness = clamp(radiusThickness, 0.0f, 1.0f);
    transfer.Transfer(donutRadius, "donutRadius");
    donutRadius = clamp(donutRadius, 0.0001f, FLT_MAX);
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Rotation, "m_Rotation");
    transfer.Transfer(m_Scale, "m_Scale");
    clampVector(m_Scale, 0.0f, FLT_MAX);
    transfer.Transfer(placementMode, "placementMode");
    placementMode = clamp(placementMode, int32_t(0), int32_t(2));
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    m_MeshMaterialIndex = m_MeshMaterialIndex < 0 ? 0 : m_MeshMaterialIndex;
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    TransferReference<Mesh>(transfer, m_Mesh, "m_Mesh");
    TransferReference<MeshRenderer>(transfer, m_MeshRenderer, "m_MeshRenderer");
    TransferReference<SkinnedMeshRenderer>(transfer, m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    TransferReference<Sprite>(transfer, m_Sprite, "m_Sprite");
    TransferReference<SpriteRenderer>(transfer, m_SpriteRenderer, "m_SpriteRenderer");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    transfer.Align();
    TransferReference<Texture2D>(transfer, m_Texture, "m_Texture");
    transfer.Transfer(m_TextureClipChannel, "m_TextureClipChannel");
    m_TextureClipChannel = clamp(m_TextureClipChannel, int32_t(0), int32_t(3));
    transfer.Transfer(m_TextureClipThreshold, "m_TextureClipThreshold");
    m_TextureClipThreshold = clamp(m_TextureClipThreshold, 0.0f, 1.0f);
    transfer.Transfer(m_TextureUVChannel, "m_TextureUVChannel");
    m_TextureUVChannel = clamp(m_TextureUVChannel, int32_t(0), int32_t(7));
    transfer.Transfer(m_TextureColorAffectsParticles, "m_TextureColorAffectsParticles");
    transfer.Transfer(m_TextureAlphaAffectsParticles, "m_TextureAlphaAffectsParticles");
    transfer.Transfer(m_TextureBilinearFiltering, "m_TextureBilinearFiltering");
    transfer.Align();
    transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    randomDirectionAmount = clamp(randomDirectionAmount, 0.0f, 1.0f);
    transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
    sphericalDirectionAmount = clamp(sphericalDirectionAmount, 0.0f, 1.0f);
    transfer.Transfer(randomPositionAmount, "randomPositionAmount");
    randomPositionAmount = clamp(randomPositionAmount, 0.0f, FLT_MAX);
    bool floatRanges = false;
    if constexpr (kTolerant)
    {
        if (transfer.IsStoredVersionAtMost(4))
        {
            // Mesh shapes kept one scale, boxes their three sides.
            if (type == 6 || type == 13 || type == 14)
            {
                float meshScale = 1.0f;
                transfer.Transfer(meshScale, "m_MeshScale");
                meshScale = clamp(meshScale, 0.0f, FLT_MAX);
                m_Scale = Vector3f(meshScale, meshScale, meshScale);
            }
            else if (type == 5 || type == 15 || type == 16)
            {
                Vector3f box(1.0f, 1.0f, 1.0f);
                transfer.Transfer(box.x, "boxX");
                transfer.Transfer(box.y, "boxY");
                transfer.Transfer(box.z, "boxZ");
                clampVector(box, 0.0f, FLT_MAX);
                m_Scale = box;
            }
            // The shell types became their solid type with no thickness.
            const int32_t solid = type == 1 ? 0 : type == 3 ? 2 : type == 7 ? 4 : type == 9 ? 8 : type == 11 ? 10 : type;
            if (solid != type)
            {
                type = solid;
                radiusThickness = 0.0f;
            }
        }
        floatRanges = transfer.IsStoredVersionAtMost(3);
    }
    if (floatRanges)
    {
        float storedRadius = 1.0f;
        float storedArc = 360.0f;
        transfer.Transfer(storedRadius, "radius");
        transfer.Transfer(storedArc, "arc");
        radius.Reset(clamp(storedRadius, 0.0001f, FLT_MAX));
        arc.Reset(clamp(storedArc, 0.0f, 360.0f));
    }
    else
    {
        transfer.Transfer(radius, "radius");
        transfer.Transfer(arc, "arc");
    }
    radius.value = clamp(radius.value, 0.0001f, FLT_MAX);
    arc.value = clamp(arc.value, 0.0f, 360.0f);
    if constexpr (kTolerant)
    {
        if (transfer.IsStoredVersionAtMost(2))
        {
            bool randomDirection = false;
            transfer.Transfer(randomDirection, "randomDirection");
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }
}
