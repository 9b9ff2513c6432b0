#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/LineRenderNode.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/SharedObject.h"

class LineParameters;
struct DynamicVBOGeometryJob;
struct RendererJobDataHeader;
struct TransformAccess;

// The ribbon left behind a moving transform: world positions with time stamps in a ring of points
// (oldest to newest, wrapping), which drop off the tail after m_Time seconds; per camera render the
// ribbon through the live points and the transform's current position is built by geometry jobs
// into one shared dynamic vertex chunk. The ring and the shape are shared with those jobs through
// reference counts and never written while shared: every writer unshares first. Main thread,
// except the transform job, which owns each trail's ring while it runs. A trail in the scene has
// its transform interested in the add-point system, so every move of the transform reaches the
// type's transform job, which records the point.
class TrailRenderer : public Renderer
{
    ZELKO_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // One recorded point; emitting is m_Emitting when it was recorded.
    struct TrailPoint
    {
        Vector3f position;
        float time;
        uint8_t emitting;
    };
    // The ring's storage, shared with the geometry jobs that read it.
    class TrailPoints : public ThreadSharedObject<TrailPoints>
    {
    public:
        explicit TrailPoints(MemLabelId label) : ThreadSharedObject<TrailPoints>(label), points(label) {}
        dynamic_array<TrailPoint> points;
    };
    // This camera render's geometry of the trail, as the draw reads it.
    typedef LineRenderNodeGeometry Geometry;
    // One geometry job's input (its references are held until the job ends).
    struct GeometryJobData
    {
        LineParameters* parameters;
        Matrix4x4f worldToBuild;
        Matrix4x4f buildToWorld;
        int32_t pointCount;
        int32_t oldestIndex;
        TrailPoints* points;
        Vector3f position;
        float now;
        float time;
        uint8_t emitting;
    };
    // The five colours of the record before the shape existed (white where absent).
    struct DeprecatedColors
    {
        ColorRGBA32 colors[5] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                 ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
        static const char* GetTypeString() { return "DeprecatedColors"; }
        template<class T>
        void Transfer(T& t)
        {
            static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
            for (int i = 0; i < 5; ++i)
                t.Transfer(colors[i], kNames[i]);
        }
    };
    static constexpr int32_t kMaxExtraVertices = 90;

    TrailRenderer(MemLabelId label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    // After the renderer's own anchor bookkeeping (the hooks the scene addition and removal call):
    // the transform's interest in the add-point system on, and off.
    void RegisterProbeAnchor() override;
    void UnregisterProbeAnchor() override;
    // No node (-1) while this camera render built no vertices; otherwise the renderer's node with
    // a copy of the geometry from the node allocator and the line draw callbacks.
    int FillRenderNode(RenderNode* nodes, const FillParameters& parameters) override;
    // The same node for the prepare callbacks: false (no node) without vertices, or when
    // materials must be ready and one is not.
    bool PrepareRenderNode(RenderNode& node, float lodFade, PagedLinearAllocator& allocator, bool materialsMustBeReady);

    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The shape to write (unshared first).
    LineParameters& GetWritableParameters();
    float GetTime() const { return m_Time; }
    void SetTime(float seconds) { m_Time = seconds; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
    bool GetEmitting() const { return m_Emitting; }
    void SetEmitting(bool emitting) { m_Emitting = emitting; }
    int32_t GetPointCount() const { return m_PointCount; }
    // Live point i, 0 the oldest.
    const TrailPoint& GetPoint(int32_t i) const;
    const Geometry& GetGeometry() const { return m_Geometry; }
    // Box of the live points; min above max while there are none.
    void GetPointBounds(Vector3f& min, Vector3f& max) const;

    // Records {position, now, m_Emitting} as the newest point, growing a full ring by one slot.
    void AddPoint(const Vector3f& position, float now);
    // AddPoint unless the newest point lies within m_MinVertexDistance of position.
    void AddPointIfMoved(const Vector3f& position, float now);
    // Drops the points whose successor (or, the last one, itself) is older than m_Time; with
    // allowDestroy an autodestructing trail that ran empty has its game object destroyed.
    void ExpirePoints(float now, bool allowDestroy);
    // Records and expires for a transform at position, and keeps the point box.
    void RecordMovement(const Vector3f& position, float now);
    // The transform data from the world matrix: bounds of the points and the position widened by
    // half the width multiplier, the local box through the matrix's inverse, the scene's copy,
    // and the previous matrix by the frame stamp.
    void UpdateTransformInfo(const Matrix4x4f& world, uint32_t scaleKind, int32_t frame, AABB* sceneBounds, int32_t* sceneStamps);
    // The transform job of the trail type over one slice of changed transforms: records points
    // for the moves the add-point system saw, refreshes the transform data for the renderer
    // system's changes. Worker threads; each trail in one slice only.
    static void UpdateTransforms(RendererJobDataHeader* data, int sliceIndex, const TransformAccess* accesses, const uint64_t* changeMasks,
                                 int count);
    // The id of the transform-change system that records points (-1 outside the class's life).
    static int32_t GetAddPointSystem();

    // Points of the ribbon (the current position and the live points): 0 without live points.
    int32_t GetGeometryPointCount() const { return m_PointCount > 0 ? m_PointCount + 1 : 0; }
    size_t GetGeometryVertexCount() const;
    // The job input of this trail for one camera (alignment 0) or for the transform's own axes;
    // takes the two references the job gives back.
    void FillGeometryJobData(GeometryJobData& job, const Matrix4x4f& worldToCamera, const Matrix4x4f& cameraToWorld,
                             const Matrix4x4f& worldMatrix, float now);
    // The ribbon's positions, newest first, with width factors 1 for emitting points and 0 for the
    // others; the tail end slides towards the second-oldest point as the oldest expires.
    static void GatherPositions(const GeometryJobData& job, Vector3f* positions, float* widthScales);
    // Builds one trail's ribbon at vertices (when given) and gives back the job's references.
    static void RunGeometryJob(GeometryJobData& job, void* vertices);
    // Lays out the chunk: each trail's vertices at the running byte total rounded up to its stride.
    // Writes the device records, the offsets into the trails' geometry and returns the total bytes.
    static uint64_t LayOutGeometry(TrailRenderer* const* trails, size_t count, DynamicVBOGeometryJob* records);

    // The camera render's geometry of the visible trails: expiry, job records, one scheduling of
    // geometry jobs on the device for all of them, the chunk handle in every scheduled trail.
    static void PrepareGeometry(TrailRenderer* const* trails, size_t count, const Matrix4x4f& worldToCamera);

    // The per-camera callback of the visible trails (renderers, their count, the camera's view
    // data) that the camera render invokes for this renderer type.
    static void PrepareGeometryForCamera(const void* renderers, int count, void* view);

    static void InitializeClass();
    static void CleanupClass();

private:
    // The custom data and callbacks of a node already filled as a renderer's.
    bool AttachGeometry(RenderNode& node, PagedLinearAllocator& allocator) const;
    // The transform's interest in the add-point system.
    void SetAddPointInterest(bool on);
    void ClearPoints();
    void UnsharePoints();

    bool m_BoundsDirty = true;
    bool m_HadPoints = false;
    TrailPoints* m_Points;
    int32_t m_NewestIndex = 0;
    int32_t m_OldestIndex = 0;
    int32_t m_PointCount = 0;
    Vector3f m_PointBoundsMin;
    Vector3f m_PointBoundsMax;
    LineParameters* m_Parameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
    bool m_Emitting = true;
    Geometry m_Geometry;
};
