#pragma once
// The light side of a camera's culling: the scene's lights reduced to the ones that matter for
// the camera, its main light, the culling jobs that test each spot and point light's bounding
// sphere against the view and compute its screen rectangles, and the filling of the camera's
// ActiveLights. Collection and the directional records run on the main thread; the culling jobs
// run on job workers over disjoint ranges, and the record building on the calling thread after
// them; or, in a scheduled build, the jobs take the ranges in turn, test the spheres, compute the
// rects and write the records while the calling thread plans the records' places and then takes
// ranges of its own. The job data
// holds one counted reference per collected spot and point light until
// ReleaseLightCullingJobData; a spot or point record built from the job data takes over its
// light's reference, so the record building on the workers writes no light's count.
#include <atomic>
#include <cstdint>
#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class Light;
class SharedLightData;
struct CullResults;

// What light culling reads of the camera. Plain data.
struct LightCullingParameters
{
    static constexpr int kMaxPlanes = 10;
    Plane cullingPlanes[kMaxPlanes];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    uint64_t sceneCullingMask = ~uint64_t(0);
    // One view-projection per eye; two with single-pass stereo.
    Matrix4x4f viewProjection[2];
    int32_t eyeCount = 1;
    Vector3f cameraPosition;
    // The camera's forward axis, unit length.
    Vector3f cameraForward{0.0f, 0.0f, 1.0f};
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    // The quality level's shadow distance (at most the far plane); shadows need it above near.
    float shadowDistance = 0.0f;
    // A sphere the shadowed lights must reach (xyz centre, w radius), when hasShadowCullingSphere.
    bool hasShadowCullingSphere = false;
    Vector4f shadowCullingSphere;
};

// The camera plane: normal = forward, through the camera position; a point's depth is its
// distance to it.
void FillLightCullingPlane(const LightCullingParameters& parameters, Plane& out);

// The culling planes four at a time for the sphere tests: the normals' x, y and z and the
// distances of planes 4k to 4k + 3 in quad k; lanes past the last plane hold a plane that no
// point lies behind. Plain data.
struct LightCullingPlaneQuads
{
    static constexpr int kMaxQuads = (LightCullingParameters::kMaxPlanes + 3) / 4;
    float normalX[kMaxQuads * 4];
    float normalY[kMaxQuads * 4];
    float normalZ[kMaxQuads * 4];
    float distance[kMaxQuads * 4];
    int32_t quadCount = 0;
};
void FillLightCullingPlaneQuads(const LightCullingParameters& parameters, LightCullingPlaneQuads& out);
// How far the point lies outside the planes, as CalculateDistanceOutsidePlanes gives it (the same
// bits), four planes at a time; and the same on the scalar four-wide body, which the tests hold
// equal to it.
float CalculateDistanceOutsidePlaneQuads(const LightCullingPlaneQuads& quads, const Vector3f& point);
float CalculateDistanceOutsidePlaneQuadsScalar(const LightCullingPlaneQuads& quads, const Vector3f& point);

// The collected spot and point lights of one camera and what their culling produces.
struct LightCullingJobData
{
    static constexpr int kMaxRanges = 16;
    static constexpr int kLightsPerRange = 16;

    const LightCullingParameters* parameters = nullptr;
    // The parameters' culling planes for the sphere tests (filled when the culling starts).
    LightCullingPlaneQuads planeQuads;
    dynamic_array<SharedLightData*> lights{kMemTempJobAlloc};
    // Centre in xyz, radius in w.
    dynamic_array<Vector4f> spheres{kMemTempJobAlloc};
    dynamic_array<uint8_t> fullStrengthShadows{kMemTempJobAlloc};
    // Two rects per light (x, y, width, height in viewport fractions), and the eyes whose rect is
    // not empty.
    dynamic_array<Vector4f> screenRects{kMemTempJobAlloc};
    dynamic_array<uint8_t> eyeMasks{kMemTempJobAlloc};
    // Per light: its type (0 spot, 2 point), taken at collection, so that neither the culling of
    // a dropped light nor the ordering of the records reads light data.
    dynamic_array<uint8_t> lightTypes{kMemTempJobAlloc};

    JobRange ranges[kMaxRanges];
    int32_t rangeCount = 0;
    // Per light, what the culling made of it (in view or fading, per type, or dropped), the fade
    // of a fading light, and the place of its record among the spot and point records (-1 for a
    // dropped light; bit 30 set when the record adds a reference of its own). The culling jobs
    // write the kinds and fades of their ranges; in the scheduled build the planning thread
    // writes them for every light, with the places.
    dynamic_array<uint8_t> lightKinds{kMemTempJobAlloc};
    dynamic_array<float> lightFades{kMemTempJobAlloc};
    dynamic_array<int32_t> recordPlaces{kMemTempJobAlloc};
    // Per kind of light (spot and point in view, spot and point fading): where its records start
    // and how many there are; where each type's callback records start; all records.
    size_t kindStarts[4] = {};
    size_t kindCounts[4] = {};
    size_t extraStarts[2] = {};
    size_t recordCount = 0;
    // What one range's record job found: per type (0 spot, 1 point) its lights in view whose
    // rects are all empty, and whether one of its shown records is a mixed-mode-2 light. A cache
    // line of its own: each job writes only its range's.
    struct alignas(64) RangeResult
    {
        int32_t rectless[2] = {};
        bool mixedMode2 = false;
    };
    RangeResult rangeResults[kMaxRanges];
    // The scheduled build's hand-over of each range's records. The range's job computes its rects
    // and then writes its records, when the places are planned by then; the records of a range
    // whose rects were done before the plan are written after it, by threads out of ranges. Per
    // range 0 (rects running), 1 (rects done) or 2 (records taken by one thread); the planning
    // thread sets placesPlanned after the plan. rangesToWrite counts the ranges whose records are
    // not written and one for the planning thread until it has no range left to take; the thread
    // that gives up the last count finishes the build.
    std::atomic<int32_t> rangeStates[kMaxRanges];
    std::atomic<int32_t> placesPlanned{0};
    std::atomic<int32_t> rangesToWrite{0};
    // The next range a thread of the scheduled build takes (ranges go in order to whoever asks).
    std::atomic<int32_t> nextRange{0};

    // The combined results, in light order. Indices past the collected lights are extra records
    // the light-culling callbacks appended.
    dynamic_array<int32_t> visibleIndices{kMemTempJobAlloc};
    dynamic_array<int32_t> extraVisibleIndices{kMemTempJobAlloc};
    dynamic_array<int32_t> fadingIndices{kMemTempJobAlloc};
    dynamic_array<float> fadeValues{kMemTempJobAlloc};
    // Extra records of the callbacks, per light type (0 spot, 1 point), each holding a reference.
    dynamic_array<ActiveLight> extraRecords[2];

    // Where the spot and point records start in the target list.
    size_t recordBase = 0;
    // Per collected light: 1 once a record took over its reference (the record gives it back;
    // ReleaseLightCullingJobData skips it).
    dynamic_array<uint8_t> referenceTaken{kMemTempJobAlloc};

    Plane cameraPlane;
    // Where the record jobs write (set when the records are built).
    ActiveLights* buildTarget = nullptr;

    LightCullingJobData();
};

// Step 2 of collection for one light whose scene test passed and whose transform is up to date.
bool IsLightRealtimeVisible(const SharedLightData& light, uint32_t cullingMask);
// Step 3: appends a directional light to the directional list, a spot or point light (with a
// reference) to the job data; logs "Unsupported light type" for any other.
void AddCollectedLight(SharedLightData& light, dynamic_array<SharedLightData*>& directionalLights, LightCullingJobData& jobData);
// Walks the light manager's list for the camera (scene mask, transform, realtime visibility).
void CollectSceneLights(const LightCullingParameters& parameters, dynamic_array<SharedLightData*>& directionalLights, LightCullingJobData& jobData);

// The main-light candidate among the lights, or -1: the highest brightness (×16 with shadows) of
// a light whose render mode is not 2; ties keep the earlier light.
int32_t FindBrightestLight(SharedLightData* const* lights, int32_t count);
// The directional records, the main light first.
void SetupDirectionalActiveLights(SharedLightData* const* directionalLights, int32_t count, ActiveLights& out);
void FillDirectionalActiveLight(SharedLightData& light, ActiveLight& out);
void FillLocalActiveLight(const Plane& cameraPlane, const LightCullingParameters& parameters, const Vector4f& sphere, const Vector4f* rects,
                          bool stereo, bool visible, SharedLightData& light, ActiveLight& out, float fade);

// The light's screen rects per eye and the mask of eyes whose rect is not empty.
void ComputeLightScreenRect(const LightCullingParameters& parameters, const SharedLightData& light, Vector4f outRects[2], uint8_t& outEyeMask);

// The systems that add lights of their own to every camera's culling (particle lights): each is
// called with the job data (LightCullingJobData), the cull results (CullResults, may be null), the
// extra-record list (dynamic_array<ActiveLight>) and a light type (0 spot, 2 point), appends
// records of that type (each with a reference of its own) and adds how many it appended to the
// count. Registered and invoked on the main thread.
typedef CallbackArray<const void*, const void*, void*, int, int*> LightCullingCallbacks;
LightCullingCallbacks& GetLightCullingCallbacks();
// Runs the callbacks for spot (type 0) and then point lights (type 2); the visible list gains one
// new index per record a callback really appended, whatever count it claims.
void InvokeLightCullingCallbacks(LightCullingJobData& jobData, const CullResults* cullResults);

// The culling jobs over the collected lights after dependency, and the combine job that lists the
// visible and fading lights; nothing is scheduled (fence unchanged) when there are no spot or
// point lights.
void ScheduleLightCullingJobs(JobFence& fence, const JobFence& dependency, LightCullingJobData& jobData);
// The spot and point records from the culling results, after the directional ones, on this
// thread (the culling jobs done).
void BuildLocalActiveLights(LightCullingJobData& jobData, ActiveLights& out);
// Gives back the collected lights' references no record took over, and the extra records'.
void ReleaseLightCullingJobData(LightCullingJobData& jobData);

// The whole light culling of one set of lights into out, finished when fence is done: the
// directional records now, then jobs that take the culling ranges in turn, test their lights'
// spheres, compute the rects of those in view and write their records in their final place in
// out, while this thread plans the places and makes the room in out (it writes the records of
// the ranges whose rects were done before the plan) and then takes the ranges no job has taken
// yet; once none is left it watches a few tens of microseconds at most for the ranges other
// threads are still writing. Whoever is last of this thread and the ranges' writers lists the
// visible and fading lights and sets the counts. jobData must outlive the fence; out is the
// jobs' until then.
void ScheduleActiveLightsBuild(JobFence& fence, LightCullingJobData& jobData, dynamic_array<SharedLightData*>& directionalLights,
                               ActiveLights& out, const CullResults* cullResults);

// The camera's light culling into the results' visible lights (fence: lightCullingFence).
void CullLightsForCamera(Camera& camera, CullResults& results);
// The scene's brightest directional light; with requireVisible only realtime-visible ones.
Light* FindMainDirectionalLight(bool requireVisible);
