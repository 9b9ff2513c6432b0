/*
 * Keeps one global visualiser and draws its chosen system's texture after a camera has rendered.
 * Module start-up creates the instance and installs the camera hook; each hook call may first step
 * to another system, then rebuilds the texture if the manager reports a different version, and
 * finally draws it. The texture is tracked by pointer and by instance ID together, because other
 * code can destroy the object while the pointer is still held.
 */
#include "Runtime/GI/Enlighten/GISystemVisualiser.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderStateSaver.h"
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/GIDebugViews.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
GISystemVisualiser* s_GISystemVisualiser = nullptr;

void OnCameraRenderedHook(Camera&)
{
    if (s_GISystemVisualiser != nullptr)
        s_GISystemVisualiser->OnCameraRendered();
}

InitCleanupRegistry::Node s_GISystemVisualiserNode;
void InitializeGISystemVisualiserModule(void*)
{
    CreateGISystemVisualiser();
}
void CleanupGISystemVisualiserModule(void*)
{
    DestroyGISystemVisualiser();
}
// Ties creation and destruction of the instance to the engine's module initialisation and cleanup.
RegisterInitCleanup s_GISystemVisualiserRegistration(s_GISystemVisualiserNode, &InitializeGISystemVisualiserModule, &CleanupGISystemVisualiserModule, 0);
}

// The ID lookup comes before any use of the pointer, so a stale pointer is only compared and not
// followed.
GISystemVisualiser::~GISystemVisualiser()
{
    // At shutdown the object registry may have destroyed the texture already.
    if (shownTexture != nullptr && Object::IDToPointer(m_ShownTextureID) == shownTexture)
        DeleteObject(shownTexture);
}

void GISystemVisualiser::StepSystem(int32_t step)
{
    // One candidate per system: the record that is its system's first.
    const EnlightenSceneMapping& mapping = GetActiveGISceneMapping();
    const dynamic_array<EnlightenSystemInformation>& systems = mapping.GetSystems();
    struct Candidate
    {
        int32_t renderer;
        Hash128 system;
    };
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    for (size_t s = 0; s < systems.size(); ++s)
    {
        // Systems without renderer records add no candidate, so a candidate index is not a system
        // index.
        const EnlightenRendererInformation* records = mapping.GetSystemRenderers(int32_t(s));
        if (records != nullptr && mapping.GetSystemRendererCount(int32_t(s)) > 0)
            candidates.push_back(Candidate{records[0].renderer.GetInstanceID(), systems[s].inputSystemHash});
    }
    const int32_t count = int32_t(candidates.size());
    if (count == 0)
        return;
    // The remainder keeps the move shorter than one full round, so a single correction wraps a
    // valid index: with 3 candidates, index 2 and step 1 gives 3, then 0; index 0 and step -4
    // gives -1, then 2.
    int32_t index = currentIndex + step % count;
    if (index >= count)
        index -= count;
    if (index < 0)
        index += count;
    // Catches an index left over from a longer candidate list: 9 with step 1 and 3 candidates
    // gives 10, then 7, which is cut to 2.
    index = index < 0 ? 0 : (index > count - 1 ? count - 1 : index);
    // Stored even if the candidate's renderer no longer exists. The old selection then stays, but
    // the next step moves on from here instead of trying the same entry again.
    currentIndex = index;
    if (Object::IDToPointer(candidates[size_t(index)].renderer) != nullptr)
    {
        rendererInstanceID = candidates[size_t(index)].renderer;
        systemHash = candidates[size_t(index)].system;
    }
}

void GISystemVisualiser::OnCameraRendered()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (!IsGamePlaying() || manager == nullptr)
        return;
    if (stepping != 0 && paused == 0)
    {
        const double now = clock != nullptr ? clock() : GetTimeSinceStartup();
        // The due time starts at 0, so the first step comes at once. The next is counted from now
        // and not from the missed due time, so a long pause causes one step, not a burst, and
        // further cameras in the same frame don't step again.
        if (now > nextStepTime)
        {
            nextStepTime = now + double(interval);
            StepSystem(1);
        }
    }
    if (rendererInstanceID == 0 || Object::IDToPointer(rendererInstanceID) == nullptr)
        return;
    const gikit::Geo::GeoGuid guid = GuidFromHash(systemHash);
    const Hash128 version = manager->GetGISystemTextureVersion(guid, textureKind);
    if (version != shownVersion)
    {
        shownVersion = Hash128();
        if (shownTexture != nullptr && Object::IDToPointer(m_ShownTextureID) == shownTexture)
            DeleteObject(shownTexture);
        shownTexture = nullptr;
        const int32_t made = manager->CreateGISystemTexture(guid, textureKind);
        shownTexture = made != 0 ? dynamic_pptr_cast<Texture2D>(Object::IDToPointer(made)) : nullptr;
        m_ShownTextureID = shownTexture != nullptr ? made : 0;
        // Recorded even when no texture could be made, so creation is tried again only once the
        // version changes, not after every camera.
        shownVersion = version;
    }
    // A texture destroyed elsewhere is not drawn.
    if (shownTexture == nullptr || Object::IDToPointer(m_ShownTextureID) != shownTexture || !IsGfxDevice())
        return;
    // The camera's device state is given back after the draw.
    CameraRenderStateSaver saved;
    // The filter mode belongs to the texture, outside the saved camera state, so it is put back by
    // hand after the draw.
    const int previous = shownTexture->GetFilterMode();
    shownTexture->SetFilterMode(filterMode);
    Renderer* renderer = dynamic_pptr_cast<Renderer>(Object::IDToPointer(rendererInstanceID));
    // An ID that names some other kind of object gives null here: the bounds are left out and the
    // texture is still drawn.
    if (renderer != nullptr)
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        DrawGIDebugBounds(bounds);
    }
    DrawGIDebugTexture(*shownTexture, renderer, textureKind, 1.0f);
    shownTexture->SetFilterMode(previous);
}

GISystemVisualiser* GetGISystemVisualiser()
{
    return s_GISystemVisualiser;
}

bool HasGISystemVisualiser()
{
    return s_GISystemVisualiser != nullptr;
}

void CreateGISystemVisualiser()
{
    if (s_GISystemVisualiser != nullptr)
        return;
    s_GISystemVisualiser = ZELKO_NEW_ALIGNED(GISystemVisualiser, kMemGI, 16)();
    Camera::SetRenderedHook(&OnCameraRenderedHook);
}

void DestroyGISystemVisualiser()
{
    if (s_GISystemVisualiser == nullptr)
        return;
    // The hook goes first and the global is cleared before the delete, so no camera callback can
    // reach an instance that is being destroyed.
    Camera::SetRenderedHook(nullptr);
    GISystemVisualiser* visualiser = s_GISystemVisualiser;
    s_GISystemVisualiser = nullptr;
    ZELKO_DELETE(visualiser, kMemGI);
}
