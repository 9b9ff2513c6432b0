#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

MultiModeParameter::MultiModeParameter(MemLabelId label)
    : value(0.0f), mode(0), spread(0.0f), speed(label)
{
}

void MultiModeParameter::Reset(float range)
{
    value = range;
    mode = 0;
    spread = 0.0f;
    speed.Reset(kMinMaxCurveConstant, 1.0f);
}

ShapeModule::ShapeModule(MemLabelId label)
    : radius(label), arc(label)
{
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
}

void ShapeModule::OnAfterLoad(const ParticleSystem& system, const ParticleSystemSettings& settings)
{
    (void)system;
    ResetSeed(settings);
}

void ShapeModule::ResetSeed(const ParticleSystemSettings& settings)
{
    m_Random.Seed(settings.randomSeed);
}
