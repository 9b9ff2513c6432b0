#pragma once
// The state every pass of one camera render shares: the camera, typed copies of what culling left
// (the shadow culling values and the scene culling parameters), the camera's view, rectangle,
// position and transparency sort, the frozen renderer scene with its two node queues, and the
// opaque (render queue 2500 or less) and transparent object lists built from the scene's nodes.
// Reference counted: the camera's render loop holds the first reference from CreateRenderLoopContext
// to ReleaseRenderLoopContext, passes running as device jobs hold more while they run; the last
// release drops the scene's reference and frees the lists. Written on the main thread before the
// passes run, only read afterwards.
#include <cstdint>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/RenderLoopObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class Camera;
class RenderNodeQueue;
class ShadowMapCache;
class SharedRendererScene;

// Transparency sort modes as the context keeps them (0, the camera's own default, never remains).
enum TransparencySortMode : int32_t
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
    kTransparencySortCustomAxis = 3
};

struct RenderLoopContext : public ThreadSharedObject<RenderLoopContext>
{
    explicit RenderLoopContext(MemLabelId label);
    ~RenderLoopContext() override;

    // View, rectangle, position, stereo word and the transparency sort of the camera (the graphics
    // settings' when the camera uses the defaults; mode 0, or one outside 0-3, becomes 2 for an
    // orthographic camera and 1 otherwise), and the two flags.
    void SetupCameraData(bool callerFlag, bool hasReplacementShader);

    // The sorting position p's sort distance and view depth (view-space z) by the sort mode.
    struct SortDistance
    {
        float sortDistance;
        float viewDepth;
    };
    SortDistance ComputeSortDistance(const Vector3f& p, float bias) const;

    Camera* camera = nullptr;
    ShadowCullData shadowCullData;
    SceneCullingParameters cullingParameters;
    ShadowMapCache* shadowMapCache = nullptr;
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    Rectf renderRect;
    Vector3f cameraPosition;
    Vector3f sortAxis;
    int32_t stereoWord = 0;
    int32_t sortMode = kTransparencySortPerspective;
    bool callerFlag = false;
    bool hasReplacement = false;
    int32_t stackTargetKind = 0;
    // One reference held.
    SharedRendererScene* scene = nullptr;
    RenderNodeQueue* nodes = nullptr;
    RenderNodeQueue* eventNodes = nullptr;
    // The forward loop draws these two in place, as long as it holds its reference.
    dynamic_array<RenderLoopObject> opaque{kMemTempJobAlloc};
    dynamic_array<RenderLoopObject> transparent{kMemTempJobAlloc};
    // Always {null, 0}: the in-loop depth pass draws without replacement.
    Shader* emptyReplacementShader = nullptr;
    int32_t emptyReplacementTag = 0;
    // The render loop's field that points here; cleared by the release.
    RenderLoopContext** ownerSlot = nullptr;
};

// Gives back the reference a pass's record holds in the slot (the last one destroys the context)
// and empties the slot; nothing for an empty slot.
inline void DropRenderLoopContextReference(RenderLoopContext*& context)
{
    if (context == nullptr)
        return;
    RenderLoopContext* held = context;
    context = nullptr;
    held->Release();
}

// Fills the context's two lists from the nodes of its scene's node queue (see RenderLoopObject):
// nodes in cast-shadows mode 3 and materials without a replacement subshader contribute nothing;
// a queue of 2500 or less is opaque. Main thread.
void BuildRenderLoopObjectLists(RenderLoopContext& context, const CullResults& results);
