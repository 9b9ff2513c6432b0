#pragma once
#include <cstdint>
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
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
