#pragma once
// The light halos of the scene, made with the render manager: one record per halo source, in
// creation order, under a handle (never 0) the source keeps. Each camera render draws every halo
// its culling mask sees as a screen-facing glow fan of eight triangles, tinted by the record's
// colour and faded as the camera comes within twice the halo's size; all halos of a render are
// one triangle strip in the device's dynamic buffer, built by geometry jobs. The records are
// changed and drawn on the main thread only; the jobs read copies of them.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Camera/SourceTransformSystems.h"

class Material;
class Matrix4x4f;
class ShaderContext;
class Transform;
struct CullResults;

class HaloManager
{
public:
    static constexpr int kMaxHalosPerJob = 64;
    static constexpr int kVerticesPerHalo = 21;
    // The built-in shader type of the halo slot in the graphics settings.
    static constexpr int kHaloBuiltinShader = 6;

    struct Halo
    {
        Transform* transform = nullptr;
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f viewPosition = Vector3f(0.0f, 0.0f, 0.0f);
        ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
        float size = 1.0f;
        int32_t handle = 0;
        int32_t layerMask = 1;
        // Which of the two kinds of halo source made the record (lights are 1).
        int32_t sourceKind = 1;
    };

    // A vertex of the strip: 24 bytes, the layout of an unlit geometry chunk.
    struct HaloVertex
    {
        Vector3f position;
        ColorRGBA32 color;
        Vector2f uv;
    };

    // What one geometry job builds: copies of up to 64 visible records and the camera they face.
    struct HaloJob
    {
        Halo halos[kMaxHalosPerJob];
        Vector3f cameraPosition;
        int32_t count = 0;
        bool stereo = false;
    };

    // Registers the two transform-replacement systems of the records; the destructor removes them.
    HaloManager();
    ~HaloManager();
    HaloManager(const HaloManager&) = delete;
    HaloManager& operator=(const HaloManager&) = delete;

    // Appends a record: handle 1 in an empty list, else the last record's handle + 1.
    int32_t AddHalo(int32_t sourceKind = 1);
    // Ignores a handle it does not hold.
    void UpdateHalo(int32_t handle, Transform& transform, ColorRGBA32 color, int32_t layerMask, float size);
    // Erases the record, keeping the others in order with their handles.
    void DeleteHalo(int32_t handle);
    // The record follows the transform that took its transform's node; the old one is gone and
    // the node's mark came along, so neither is touched.
    void ReplaceHaloTransform(int32_t handle, Transform& replacement);
    // The record of a handle, or null.
    const Halo* FindHalo(int32_t handle) const;
    const std::vector<Halo>& GetHalos() const { return m_Halos; }
    size_t GetHaloCount() const { return m_Halos.size(); }

    // Whether a render draws halos: there are records and (with results) no replacement shader.
    bool HasHalos(const CullResults* results) const;
    // Draws every halo the current camera sees with the view matrix (one eye's in stereo).
    void RenderHalos(const CullResults* results, ShaderContext& passArguments, const Matrix4x4f& viewMatrix);

    // The visible records of the current camera copied into job records, 64 at most each; the
    // positions of every record are refreshed on the way.
    void CollectHaloJobs(uint32_t cullingMask, const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition, bool stereo,
                         std::vector<HaloJob>& jobs);
    // The record's colour faded for its view depth (and decoded to linear when asked).
    static ColorRGBA32 FadedHaloColor(ColorRGBA32 color, float viewDepth, float size, bool linear);
    // Writes the 21 vertices of a halo in camera space (world space facing the camera in stereo).
    static void BuildHaloVertices(const Halo& halo, const Vector3f& cameraPosition, bool stereo, bool linear, HaloVertex* out);

    // The material made from the halo shader, once a render asked for it; null before.
    Material* GetHaloMaterial() const;

private:
    // Clears the mark of the record's transform unless another record of its kind follows it too.
    void ReleaseTransform(const Halo& halo);

    std::vector<Halo> m_Halos;
    // By instance ID: the material may be destroyed behind the manager's back.
    int32_t m_MaterialID = 0;
    SourceTransformSystems m_TransformSystems;
};

HaloManager* GetHaloManagerPtr();
