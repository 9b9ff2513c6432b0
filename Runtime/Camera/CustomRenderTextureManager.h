#pragma once
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

// The direct dependencies of the custom render texture of an instance ID (the textures its
// materials read), count 0 when it has none or is unknown; user is the caller's own.
typedef const int32_t* (*CustomRenderTextureDependencies)(int32_t instanceID, int& count, void* user);

class Material;
class RenderTexture;
class Texture;
struct DeviceDepthState;

// One area of a custom render texture an update draws (36 bytes as stored): a box of a centre
// and size, turned by a rotation, drawn with its own pass (-1: the texture's default pass);
// needsSwap asks for the previous content to be copied back before its batch.
struct CustomRenderTextureUpdateZone
{
    Vector3f center;
    Vector3f size;
    float rotation = 0.0f;
    int32_t pass = -1;
    bool needsSwap = false;
};

// A run of consecutive zones drawn in one procedural draw: up to 16 zones of one pass.
struct CustomRenderTextureZoneBatch
{
    int32_t pass;
    int32_t zoneCount;
    bool needsSwap;
};

// What an update hands the shader, rebuilt from a texture's zones: per drawn zone its centre
// (x, y, z, 0), (size x, size y, size z, rotation) and the index of the zone it came from, and
// the batches that split them. A wrapped copy of a zone keeps the zone's index.
struct CustomRenderTextureZoneArrays
{
    dynamic_array<Vector4f> centers{kMemDynamicArray};
    dynamic_array<Vector4f> sizesAndRotations{kMemDynamicArray};
    dynamic_array<uint32_t> primitiveIDs{kMemDynamicArray};
    dynamic_array<CustomRenderTextureZoneBatch> batches{kMemDynamicArray};
};

// How a texture's zones are read: in texels (else normalized, 0 to 1), the texture's extent, the
// pass for zones of pass -1, and whether zones crossing an edge get wrapped copies.
struct CustomRenderTextureZoneSettings
{
    bool texelSpace = false;
    bool wrapZones = false;
    int width = 1;
    int height = 1;
    int depth = 1;
    int32_t defaultPass = 0;
};

// What the manager reads and keeps of one custom render texture it drives: the texture and, when
// double-buffered, its second buffer (made, replaced and destroyed by the manager), the materials
// and settings of its initialization and updates, its zones with the arrays rebuilt from them,
// the update clock and counters, and the instance IDs of the custom render textures its
// materials read and of those that read it.
struct CustomRenderTextureState
{
    RenderTexture* texture = nullptr;
    RenderTexture* secondBuffer = nullptr;
    Material* updateMaterial = nullptr;
    Material* initializationMaterial = nullptr;
    Texture* initializationTexture = nullptr;
    // 1: initialized from the initialization material; otherwise from the colour and texture.
    int32_t initializationSource = 0;
    ColorRGBAf initializationColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    uint32_t updateMaterialHash = 0;
    uint32_t initializationMaterialHash = 0;
    float updatePeriod = 0.0f;
    float timeSinceUpdate = 0.0f;
    bool doubleBuffered = false;
    // Bit f set: cube face f is updated.
    uint32_t cubeFaceMask = 0x3F;
    int32_t updateCount = 0;
    // The zones' units, wrapping and default pass; the extent is taken from the texture each frame.
    CustomRenderTextureZoneSettings zoneSettings;
    dynamic_array<CustomRenderTextureUpdateZone> zones{kMemDynamicArray};
    bool zonesDirty = true;
    CustomRenderTextureZoneArrays zoneArrays;
    // Ordered sets of texture instance IDs: the custom render textures this one's materials read,
    // and those whose materials read this one.
    dynamic_array<int32_t> dependencies{kMemDynamicArray};
    dynamic_array<int32_t> dependents{kMemDynamicArray};
};

// What the manager reads of one custom render texture it drives: the texture's own class
// implements it and adds itself to the manager while it lives. Main thread only.
class CustomRenderTextureSource
{
public:
    virtual ~CustomRenderTextureSource() = default;
    // 1: updated every update period; any other value: on request.
    virtual int32_t GetUpdateMode() const = 0;
    // 1: initialized every frame; any other value: on request.
    virtual int32_t GetInitializationMode() const = 0;

    CustomRenderTextureState state;
};

// The manager of custom render textures (updated textures a material draws into). Its frame
// steps every texture (clock, surfaces, zone arrays, changed materials), initializes the queued
// and the every-frame textures image by image, then updates the queued ones in dependency order
// and the realtime ones whose period has passed, one procedural draw per zone batch. No custom
// render texture exists yet in this program, so its lists stay empty and its frame draws
// nothing: the copy material and depth state are made on the first frame that holds a texture
// (so that a run without any makes no object). The rendering module's class start makes it after the light,
// reflection-probe and proxy-volume managers, and the asynchronous texture upload manager after
// it; its cleanup frees both (the upload manager first). While it lives, the player loop's
// "PostLateUpdate/UpdateCustomRenderTextures" step runs its frame and the device's resource
// rebuild makes its resources again. Main thread only.
class CustomRenderTextureManager
{
public:
    // Null outside the rendering module's class life.
    static CustomRenderTextureManager* Get();

    CustomRenderTextureManager();

    // The frame's work, once per frame of the time manager unless forced, with the time
    // manager's frame time as the time step.
    void Update(bool force);
    // The same with the time step given: every texture's step, the initializations (queued, then
    // every-frame ones) and the updates (queued in dependency order, then the realtime ones).
    void UpdateWithTimeStep(bool force, float deltaTime);
    // Makes the copy material and the depth state again (after the device rebuilt its resources),
    // empties every update material's zone arrays and queues each texture's initialization and
    // one update.
    static void OnDeviceResourcesRebuilt();

    // A texture enters the manager's list of all textures (once) and leaves all its lists (its
    // second buffer destroyed).
    void AddTexture(CustomRenderTextureSource* texture);
    void RemoveTexture(CustomRenderTextureSource* texture);
    // Unless the texture updates every period, it is queued count times for this frame's updates.
    void QueueUpdate(CustomRenderTextureSource* texture, int count);
    // Unless the texture initializes every frame, it is queued once for this frame's initialization.
    void QueueInitialization(CustomRenderTextureSource* texture);
    // The texture's material dependencies are recomputed at the start of the next frame (once per
    // request; a request made while the frame drains the list waits in the other list).
    void QueueDependencyRefresh(CustomRenderTextureSource* texture);
    // From the update and (initialization source 1) initialization materials' texture properties
    // and the initialization texture, resolved through the device texture IDs: the custom render
    // textures of this manager the texture reads, its own excepted; the stored hashes become the
    // materials' current ones and the dependents sets follow.
    void RecomputeDependencies(CustomRenderTextureSource& texture);
    const dynamic_array<CustomRenderTextureSource*>& GetTextures() const { return m_Textures; }
    const dynamic_array<CustomRenderTextureSource*>& GetPendingUpdates() const { return m_PendingUpdates; }
    const dynamic_array<CustomRenderTextureSource*>& GetPendingInitializations() const { return m_PendingInitializations; }
    // Filled as textures enter: those updated every period and those initialized every frame.
    const dynamic_array<CustomRenderTextureSource*>& GetRealtimeUpdates() const { return m_RealtimeUpdates; }
    const dynamic_array<CustomRenderTextureSource*>& GetRealtimeInitializations() const { return m_RealtimeInitializations; }

    // Null until the first frame holding a texture, or when "Hidden/BlitCopy" is missing.
    Material* GetBlitMaterial() const;
    const DeviceDepthState* GetDepthState() const { return m_DepthState; }
    bool HasBlitResources() const { return m_ResourcesCreated; }
    int GetLastFrame() const { return m_LastFrame; }

    // Empties arrays and fills them from count zones (one whole-texture zone when count is 0).
    static void RebuildZoneArrays(const CustomRenderTextureUpdateZone* zones, int count,
                                  const CustomRenderTextureZoneSettings& settings, CustomRenderTextureZoneArrays& arrays);

    // The order in which count queued textures (by instance ID, one texture may come several
    // times) are updated: each after the textures it depends on, directly or through others.
    // Textures that depend on each other in a cycle, and unrelated ones, keep their list order.
    static void OrderByDependencies(const int32_t* instanceIDs, int count, CustomRenderTextureDependencies dependencies, void* user,
                                    dynamic_array<int>& order);

    // The depth slices [first, end) an update of a 3D texture of the settings' depth draws for
    // its zone arrays, cut to the texture's slices; false when none is left.
    static bool GetZoneSliceRange(const CustomRenderTextureZoneArrays& arrays, const CustomRenderTextureZoneSettings& settings,
                                  int& first, int& end);

private:
    void CreateBlitResources();
    void StepTexture(CustomRenderTextureSource& texture, float deltaTime);
    void InitializationPass(const dynamic_array<CustomRenderTextureSource*>& list);
    void UpdatePass(dynamic_array<CustomRenderTextureSource*>& list, bool sort);
    void DrawInitialization(CustomRenderTextureState& state, int image);
    void DrawUpdate(CustomRenderTextureState& state, int image);
    void SetImageInputs(Material& material, const CustomRenderTextureState& state, int image) const;
    static const int32_t* FindDependencies(int32_t instanceID, int& count, void* user);
    CustomRenderTextureSource* FindByTextureID(int32_t instanceID) const;
    void RefreshDependencies();
    void AddDependency(CustomRenderTextureSource& texture, Texture* read);

    dynamic_array<CustomRenderTextureSource*> m_Textures{kMemDynamicArray};
    dynamic_array<CustomRenderTextureSource*> m_PendingInitializations{kMemDynamicArray};
    dynamic_array<CustomRenderTextureSource*> m_PendingUpdates{kMemDynamicArray};
    dynamic_array<CustomRenderTextureSource*> m_RealtimeInitializations{kMemDynamicArray};
    dynamic_array<CustomRenderTextureSource*> m_RealtimeUpdates{kMemDynamicArray};
    // Scratch of the dependency sort, kept so that a frame of unchanged lists allocates nothing.
    dynamic_array<int32_t> m_SortIDs{kMemDynamicArray};
    dynamic_array<int> m_SortOrder{kMemDynamicArray};
    dynamic_array<CustomRenderTextureSource*> m_SortScratch{kMemDynamicArray};
    bool m_SortPending = false;
    // The list selected by the index is drained at the frame's start while the other collects.
    dynamic_array<CustomRenderTextureSource*> m_RefreshLists[2] = {dynamic_array<CustomRenderTextureSource*>(kMemDynamicArray),
                                                                   dynamic_array<CustomRenderTextureSource*>(kMemDynamicArray)};
    int m_RefreshIndex = 0;
    bool m_Refreshing = false;
    // The shader inputs' names, resolved once: zone centres, sizes and rotations, primitive IDs,
    // parameters, info and the three self textures (2D, 3D, cube).
    int32_t m_PropertyIDs[8] = {};
    // By instance ID: a material destroyed behind the manager's back is made again.
    int32_t m_BlitMaterial = 0;
    const DeviceDepthState* m_DepthState = nullptr;
    bool m_ResourcesCreated = false;
    int m_LastFrame = -1;
};

void InitializeCustomRenderTextureManager();
void CleanupCustomRenderTextureManager();
