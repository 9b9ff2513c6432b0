#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class SharedMeshData;
class SharedMeshRenderingData;
class Texture2D;
struct BoneWeights4;

// What a sprite draws: the texture (and alpha texture) it samples, its rectangle there and the
// texture-coordinate transform, with a reference to its geometry record, which copies, emitters,
// jobs and the render thread may hold too. The geometry is never written while shared: every
// writer unshares it first. Loaded and edited on one thread; the geometry's holders only read.
class SpriteRenderData
{
public:
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect = Rectf(0, 0, 0, 0);
    Vector2f textureRectOffset = Vector2f(0, 0);
    Vector2f atlasRectOffset = Vector2f(-1, -1);
    Vector4f uvTransform = Vector4f(1, 0, 1, 0);
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;
    // Set whenever the geometry may have changed; nothing here reads or clears them.
    bool geometryChanged[2] = {true, true};

    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;
    // Gives back the device buffers and both references early; a second call does nothing.
    void Release();

    const SharedMeshData* GetSharedMeshData() const { return m_MeshData; }
    // The geometry with one more reference, which the caller gives back.
    SharedMeshData* AcquireSharedMeshData() const;
    // The geometry to write: a private copy when another holder has it.
    SharedMeshData& GetWritableMeshData();
    void UnshareMeshData();
    // Per-vertex skin weights in a stream of their own (count <= 0 removes the skin channels).
    void SetSourceSkin(const BoneWeights4* weights, int count);
    // Whether the stored geometry can be drawn: 16-bit indices, an even index byte count, every
    // submesh inside the index bytes and every index below the vertex count. A fault is logged
    // with the owner's name and the geometry emptied.
    bool ValidateGeometry(const char* ownerName);

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SharedMeshData* m_MeshData;
    SharedMeshRenderingData* m_RenderingData;
};
