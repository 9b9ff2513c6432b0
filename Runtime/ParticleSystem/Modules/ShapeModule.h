#pragma once
#include <cfloat>
#include <cstdint>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/PPtr.h"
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

    explicit ShapeModule(MemLabelId label);
    void Reset();
    // The owning system woke: the generator starts from its seed (the mesh and sprite sources
    // resolve here once they are read).
    void OnAfterLoad(const ParticleSystem& system, const ParticleSystemSettings& settings);
    // m_Random starts anew from the settings' seed at each new cycle.
    void ResetSeed(const ParticleSystemSettings& settings);

    static const char* GetTypeString() { return "ShapeModule"; }
    static constexpr int kStoredVersion = 5;
    // Every field is kept in range right after it is visited, the write included; the tolerant
    // read also converts the forms stored before version 5.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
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
