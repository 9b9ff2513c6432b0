/*
 * Gives the shape module its defaults, its random stream and its loop positions, and keeps a CPU
 * copy of the shape texture's top mip. The constructor sets what Reset leaves alone, then calls
 * Reset. Once the fields are read, OnAfterLoad resolves the mesh-like source and ResetSeed starts
 * the stream and the loops. AdvanceSpeeds then moves the loops on, while PrepareTexture copies
 * pixels only when the texture pointer differs from the cached one.
 */
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

MultiModeParameter::MultiModeParameter(MemLabelId label)
    : value(0.0f), mode(0), spread(0.0f), speed(label)
{
}

// The constant speed of 1 moves a loop by one unit per second: a whole turn for an arc, a length
// of 1 for a radius.
void MultiModeParameter::Reset(float range)
{
    value = range;
    mode = 0;
    spread = 0.0f;
    speed.Reset(kMinMaxCurveConstant, 1.0f);
}

ShapeModule::ShapeModule(MemLabelId label)
    : radius(label), arc(label), m_CachedTexture(nullptr), m_TexturePixels(label), m_TexturePixelsWidth(0), m_TexturePixelsHeight(0),
      m_SpawnElements(label), m_SpawnLookup(label), m_SubMeshColors(label)
{
    // Reset does not touch the ids or the generator, so both need their first values here.
    m_Mesh = m_MeshRenderer = m_SkinnedMeshRenderer = m_Sprite = m_SpriteRenderer = m_Texture = 0;
    SeedFourLanesFromZero(m_Random);
    Reset();
}

void ShapeModule::Reset()
{
    enabled = true;
    // A cone.
    type = 4;
    radius.Reset(1.0f);
    angle = 25.0f;
    length = 5.0f;
    radiusThickness = 1.0f;
    donutRadius = 0.2f;
    boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
    arc.Reset(360.0f);
    m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    m_Rotation = Vector3f(0.0f, 0.0f, 0.0f);
    m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    placementMode = 0;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    // The source references survive a reset.
    m_TextureClipChannel = 3;
    m_TextureClipThreshold = 0.0f;
    m_TextureColorAffectsParticles = true;
    m_TextureAlphaAffectsParticles = true;
    m_TextureBilinearFiltering = false;
    m_TextureUVChannel = 0;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    randomPositionAmount = 0.0f;
    alignToDirection = false;
    // Current and previous positions go to 0 together, so no stretch lies between them until the
    // next AdvanceSpeeds.
    m_RadiusLoopPosition = m_PrevRadiusLoopPosition = 0.0f;
    m_ArcLoopPosition = m_PrevArcLoopPosition = 0.0f;
    // What a source held is forgotten, not given back: the holders release it before.
    m_TotalSpawnArea = 0.0f;
    m_VerticesPerElement = 3;
    m_SpawnVertexCount = 0;
    m_CachedMesh = nullptr;
    m_CachedSprite = nullptr;
    m_CachedTexture = nullptr;
    m_PreparedMeshData = nullptr;
    m_SkinningSnapshot = nullptr;
    m_SourceBounds = AABB::zero;
    m_PreparedMaterialIndex = 0;
    m_PreparedUseMaterialIndex = false;
    m_PreparedUseMeshColors = false;
}

void ShapeModule::OnAfterLoad(ParticleSystem& system, const ParticleSystemSettings& settings)
{
    // The node may still be linked from an earlier load. It is unlinked and given its system
    // before ResolveSource, which may join it to a mesh's user list.
    m_MeshUserNode.RemoveFromList();
    m_MeshUserNode.SetData(&system);
    ResolveSource();
    ResetSeed(settings);
}

void ShapeModule::ResetSeed(const ParticleSystemSettings& settings)
{
    m_Random.Seed(settings.randomSeed);
    m_RadiusLoopPosition = m_PrevRadiusLoopPosition = 0.0f;
    m_ArcLoopPosition = m_PrevArcLoopPosition = 0.0f;
}

void ShapeModule::AdvanceSpeeds(const ParticleSystemSettings& settings, const ParticleSystemState& state, float dt)
{
    // The upper value of a two-value speed.
    const float t = state.cycleTime / settings.lengthInSec;
    // The old position is kept first, so the pair spans exactly this step: at speed 2 and dt 0.02,
    // 0.5 becomes previous 0.5 and current 0.54.
    m_PrevRadiusLoopPosition = m_RadiusLoopPosition;
    m_RadiusLoopPosition += dt * radius.speed.Evaluate(t, 1.0f);
    m_PrevArcLoopPosition = m_ArcLoopPosition;
    m_ArcLoopPosition += dt * arc.speed.Evaluate(t, 1.0f);
}

void ShapeModule::PrepareTexture()
{
    Texture2D* texture = m_Texture != 0 ? dynamic_pptr_cast<Texture2D>(Object::IDToPointer(m_Texture)) : nullptr;
    if (texture == m_CachedTexture)
        return;
    // Remembered before the checks below, so a texture that fails one of them is not tried again
    // on each call. The old pixels go at once, which leaves an empty copy of size 0 × 0 on every
    // early return.
    m_CachedTexture = texture;
    m_TexturePixels.clear();
    m_TexturePixelsWidth = m_TexturePixelsHeight = 0;
    if (texture == nullptr)
        return;
    // Without a CPU copy there is nothing to read: one error per change, and no tint.
    if (!texture->IsReadable())
    {
        ErrorStringObject("Ensure Read/Write is enabled on the Particle System's Texture.", texture->GetInstanceID());
        return;
    }
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    if (width <= 0 || height <= 0)
        return;
    // Both factors are widened before the product, so it is not computed in int. 64 × 32 gives
    // 2048 entries, left unset because GetPixels32 fills them.
    m_TexturePixels.resize_uninitialized(size_t(width) * size_t(height));
    if (!texture->GetPixels32(0, m_TexturePixels.data(), int(m_TexturePixels.size())))
    {
        m_TexturePixels.clear();
        return;
    }
    // Set last, so this method stores a size above 0 only together with a complete copy.
    m_TexturePixelsWidth = width;
    m_TexturePixelsHeight = height;
}

