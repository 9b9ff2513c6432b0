#pragma once
// The lens flares of the scene, made with the render manager: one record per flare source (the
// handle is the record's index; a freed record is reused by the next source), and for every camera
// with an enabled flare layer one visibility per record that fades toward what the occlusion rays
// of that camera's renders find. A render draws the visible flares as screen-aligned quads along
// the line from the source through the view axis, one draw per run of flares sharing a texture.
// Records, cameras and draws belong to the main thread; occlusion and geometry jobs read copies and
// write only their own visibility slots and vertex ranges.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Camera/SourceTransformSystems.h"

class Camera;
class Material;
class Texture;
class Transform;

// The lens-flare asset lights refer to: a texture holding the element images in one of the
// layouts, whether fog dims it, and its elements in drawing order. The asset system supplies the
// object class; renderers reach an asset through the flare manager's resolver, so that the
// renderer needs nothing of that class. Plain data, read on the main thread.
class Flare
{
public:
    static const char* GetTypeString() { return "Flare"; }

    struct Element
    {
        int32_t imageIndex = 0;
        // Along the flare line: 0 on the source, 1 on the view axis, 2 mirrored.
        float position = 0.0f;
        float size = 10.0f;
        ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        bool useLightColor = true;
        bool rotate = false;
        bool zoom = false;
        bool fade = true;
    };

    PPtr<Texture> m_FlareTexture;
    // 0 and 1 fixed layouts, 2 or more a grid of (layout - 1) cells a side.
    int32_t m_TextureLayout = 0;
    bool m_UseFog = true;
    std::vector<Element> m_Elements;
};

class FlareManager
{
public:
    // Records per occlusion job.
    static constexpr int kRecordsPerOcclusionJob = 10;
    // The built-in shader type of the lens-flare slot in the graphics settings.
    static constexpr int kFlareBuiltinShader = 7;
    // Layers 1 and 2 never occlude a light's flare.
    static constexpr uint32_t kLightIgnoreLayers = 6;

    struct FlareRecord
    {
        ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        // The world position, or for a directional source its world forward direction.
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        int32_t flare = 0;
        Transform* transform = nullptr;
        int32_t layerMask = 1;
        uint32_t ignoreLayerMask = 0;
        float brightness = 0.0f;
        float fadeSpeed = 0.0f;
        int32_t sourceKind = 1;
        bool directional = false;
        bool used = false;
    };

    // A flare vertex: 24 bytes, the layout of an unlit geometry chunk.
    struct FlareVertex
    {
        Vector3f position;
        ColorRGBA32 color;
        Vector2f uv;
    };

    // What one flare's geometry job builds from.
    struct GeometryInput
    {
        Matrix4x4f view;
        Matrix4x4f inverseView;
        float brightness = 0.0f;
        ColorRGBAf color;
        int32_t textureLayout = 0;
        bool useFog = false;
        float fogDensity = 0.0f;
        float twiceNear = 0.0f;
        bool directional = false;
        Vector3f position;
        bool stereo = false;
        bool linear = false;
        Vector3f cameraPosition;
        Vector3f cameraUp;
        Vector2f halfTexel;
        const Flare::Element* elements = nullptr;
        int32_t elementCount = 0;
    };

    // Resolves a flare asset's instance ID; the asset system installs one (none: no asset resolves).
    typedef const Flare* (*FlareResolver)(int32_t instanceID);

    // Registers the two transform-replacement systems of the records; the destructor removes them.
    FlareManager();
    ~FlareManager();
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    // Reuses the first free record (its visibility 0 for every camera), else appends one.
    int32_t AddFlare(int32_t sourceKind = 1);
    // A handle outside the records changes nothing and logs an error.
    void UpdateFlare(int32_t handle, PPtr<Flare> flare, Transform& transform, bool directional, const ColorRGBAf& color, int32_t layerMask,
                     uint32_t ignoreLayerMask, float brightness, float fadeSpeed);
    void DeleteFlare(int32_t handle);
    // The record follows the transform that took its transform's node; the old one is gone and
    // the node's mark came along, so neither is touched.
    void ReplaceFlareTransform(int32_t handle, Transform& replacement);
    const FlareRecord* FindFlare(int32_t handle) const;
    const std::vector<FlareRecord>& GetFlares() const { return m_Flares; }

    // A camera's visibilities: made (or cleared) all 0, one per record; and dropped.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    bool HasCamera(const Camera& camera) const { return m_Visibilities.count(&camera) != 0; }
    // The camera's visibility of a record; 0 for an unknown camera or handle.
    float GetVisibility(const Camera& camera, int32_t handle) const;

    // Refreshes the sources' positions and fades the camera's visibilities toward what the
    // occlusion rays find this frame (delta time dt).
    void Update(const Camera& camera, float dt);
    // Updates and draws the flares of the render manager's current camera with the view matrix.
    void RenderFlares(const Matrix4x4f& viewMatrix);

    void SetFlareResolver(FlareResolver resolver) { m_Resolve = resolver; }
    const Flare* ResolveFlare(int32_t instanceID) const { return m_Resolve != nullptr ? m_Resolve(instanceID) : nullptr; }

    // The texture rectangle (uA, vA, uB, vB), v not yet flipped, of an image index in a layout.
    static Vector4f FlareImageRect(int32_t imageIndex, int32_t layout, const Vector2f& halfTexel);
    // The brightness in gamma space.
    static float GammaBrightness(float base);
    // An element's colour: with the light's colour (faded when the element fades) or without it.
    static ColorRGBA32 FlareElementColor(const Flare::Element& element, const ColorRGBAf& flareColor, float gammaBrightness, bool linear);
    // Writes the four vertices of each element.
    static void BuildFlareVertices(const GeometryInput& input, FlareVertex* out);

    // The material made from the lens-flare shader once a render asked for it; null before.
    Material* GetFlareMaterial() const;

private:
    // Clears the mark of the record's transform unless another record of its kind follows it too.
    void ReleaseTransform(size_t index);

    std::vector<FlareRecord> m_Flares;
    std::map<const Camera*, std::vector<float>> m_Visibilities;
    FlareResolver m_Resolve = nullptr;
    int32_t m_MaterialID = 0;
    SourceTransformSystems m_TransformSystems;
};

FlareManager* GetFlareManagerPtr();
