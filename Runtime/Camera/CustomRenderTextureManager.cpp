/*
 * Draws script-driven textures once per frame, from a player loop step that calls Update. One
 * update refreshes the dependency sets, steps each texture (surface, zone arrays, second buffer,
 * material hashes), and then runs the initialization passes before the update passes, so an update
 * draws over initialized contents. Work reaches the passes through two kinds of list: pending
 * lists, emptied after each update, and realtime lists, which stay filled. Updates are ordered so
 * that a texture read by another is drawn first. All of this goes through one manager, which keeps
 * plain pointers to the texture sources, so a source has to be removed before it is destroyed.
 */
#include "Runtime/Camera/CustomRenderTextureManager.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TextureBinding.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Set by InitializeCustomRenderTextureManager. The static device callback and the player loop step
// have no object of their own and reach the manager through this pointer.
CustomRenderTextureManager* s_CustomTextureManager = nullptr;

// Engine material: kept out of scenes and saves, never unloaded with unused assets.
constexpr uint32_t kCopyMaterialHideFlags = 61;
// Updates draw over whatever the target holds: no depth writes, every fragment passes.
constexpr uint8_t kDepthCompareAlways = 8;

// Zones a batch holds at most: the shader's zone arrays have 16 entries.
constexpr int kMaxZonesPerBatch = 16;

// Appends one zone to the parallel arrays and counts it into the last batch, or opens a new one. A
// zone joins only when the batch has room, it asks for no swap itself and both passes resolve to
// the same number: with defaultPass 2, a zone of pass -1 and one of pass 2 share a batch. Twenty
// such zones give batches of 16 and 4. A zone that needs a swap starts a batch, which later zones
// may still join.
void AddZone(const Vector4f& center, const Vector4f& sizeAndRotation, uint32_t primitiveID, int32_t pass, bool needsSwap,
             int32_t defaultPass, CustomRenderTextureZoneArrays& arrays)
{
    arrays.centers.push_back(center);
    arrays.sizesAndRotations.push_back(sizeAndRotation);
    arrays.primitiveIDs.push_back(primitiveID);
    auto resolve = [defaultPass](int32_t p) { return p == -1 ? defaultPass : p; };
    if (!arrays.batches.empty())
    {
        CustomRenderTextureZoneBatch& last = arrays.batches.back();
        if (last.zoneCount < kMaxZonesPerBatch && !needsSwap && resolve(pass) == resolve(last.pass))
        {
            ++last.zoneCount;
            return;
        }
    }
    // The pass is stored unresolved, so -1 stays in the batch and DrawUpdate resolves it again
    // when drawing.
    arrays.batches.push_back(CustomRenderTextureZoneBatch{pass, 1, needsSwap});
}

// Slots of the manager's property IDs.
enum
{
    kPropertyCenters,
    kPropertySizesAndRotations,
    kPropertyPrimitiveIDs,
    kPropertyParameters,
    kPropertyInfo,
    kPropertySelf2D,
    kPropertySelf3D,
    kPropertySelfCube,
    kPropertyCount
};
// Same order as the enum above: the constructor turns entry i into m_PropertyIDs[i], and the
// drawing code picks IDs by enum slot. A new slot needs its name at the same position, before
// kPropertyCount.
const char* const kPropertyNames[kPropertyCount] = {
    "CustomRenderTextureCenters", "CustomRenderTextureSizesAndRotations", "CustomRenderTexturePrimitiveIDs",
    "CustomRenderTextureParameters", "_CustomRenderTextureInfo", "_SelfTexture2D", "_SelfTexture3D", "_SelfTextureCube",
};

// Takes out every occurrence, not just the first, because the pending update list may hold one
// texture several times.
void EraseFrom(dynamic_array<CustomRenderTextureSource*>& list, CustomRenderTextureSource* texture)
{
    // An empty list has no storage to move within: erase only what was found.
    CustomRenderTextureSource** kept = std::remove(list.begin(), list.end(), texture);
    if (kept != list.end())
        list.erase(kept, list.end());
}

// Images an initialization draws: one for 2D, the faces of a cube, the slices of anything else.
int InitializationImageCount(const RenderTexture& texture)
{
    switch (texture.GetDimension())
    {
        case kTexDim2D: return 1;
        case kTexDimCUBE: return 6;
        default: return std::max(texture.GetVolumeDepth(), 0);
    }
}

// Makes image (a face of a cube, a slice of a volume) of target the render target.
void SetActiveImage(RenderTexture* target, int image)
{
    const TextureDimension dimension = target->GetDimension();
    // Only a cube gets a face and only a 3D texture gets a slice; other dimensions pass face -1
    // and slice 0 whatever the image is.
    RenderTexture::SetActive(target, 0, dimension == kTexDimCUBE ? image : -1, dimension == kTexDim3D ? image : 0);
}

// The target an image draws into first: the second buffer of a double-buffered texture.
RenderTexture* FirstTarget(const CustomRenderTextureState& state)
{
    // While a texture is double buffered, its material may read the texture itself, so drawing
    // goes to the other buffer. Without a second buffer the texture is drawn directly.
    return state.doubleBuffered && state.secondBuffer != nullptr ? state.secondBuffer : state.texture;
}

// Whether a second buffer can stand in for the texture: the same extent, resolved colour format,
// dimension, mip and sRGB flags and depth format.
bool SecondBufferMatches(const RenderTexture& second, const RenderTexture& texture)
{
    const RenderTextureDescriptor& a = second.GetDescriptor();
    const RenderTextureDescriptor& b = texture.GetDescriptor();
    // Only these flag bits count. A difference in any other flag keeps the existing second buffer.
    constexpr uint32_t kCompared = kRTFlagUseMipMap | kRTFlagAutoGenerateMips | kRTFlagSRGB;
    return a.width == b.width && a.height == b.height && a.volumeDepth == b.volumeDepth &&
           ResolveRenderTextureFormat(a.colorFormat) == ResolveRenderTextureFormat(b.colorFormat) && a.dimension == b.dimension &&
           (a.flags & kCompared) == (b.flags & kCompared) && a.depthFormat == b.depthFormat;
}

// The manager made the second buffer: it goes with its surfaces.
void DropSecondBuffer(CustomRenderTextureState& state)
{
    if (state.secondBuffer == nullptr)
        return;
    if (state.secondBuffer->IsCreated())
        state.secondBuffer->Release();
    DeleteObject(state.secondBuffer);
    state.secondBuffer = nullptr;
}

// A double-buffered texture keeps a matching second buffer, replaced when the texture's settings
// changed; any other texture has none.
void KeepSecondBuffer(CustomRenderTextureState& state)
{
    if (!state.doubleBuffered || state.texture == nullptr)
    {
        DropSecondBuffer(state);
        return;
    }
    // Runs at each step of a texture, so the usual case must end here: without this test the
    // buffer, and what was drawn into it, would be replaced every frame.
    if (state.secondBuffer != nullptr && SecondBufferMatches(*state.secondBuffer, *state.texture))
        return;
    DropSecondBuffer(state);
    RenderTexture* second = CreateObject<RenderTexture>();
    second->SetHideFlags(kCopyMaterialHideFlags);
    second->SetName(Format("%s_2", state.texture->GetName()).c_str());
    // The descriptor is copied before Create, so the surfaces are made with the texture's settings
    // and SecondBufferMatches holds at the next step.
    second->SetRenderTextureDesc(state.texture->GetDescriptor());
    second->Create();
    state.secondBuffer = second;
}

// Fingerprint used to notice material changes between updates. No material counts as 0, so setting
// or clearing a material normally shows up as a change too.
uint32_t MaterialHash(Material* material)
{
    return material != nullptr ? material->ComputeCRC() : 0u;
}

// Player loop entry. Without a manager or a device in a valid state the frame is skipped before
// Update runs, so pending work stays queued and no time is added to the textures.
void UpdateCustomRenderTexturesStep()
{
    CustomRenderTextureManager* manager = CustomRenderTextureManager::Get();
    if (manager == nullptr || !IsGfxDevice() || !GetGfxDevice().IsValidState())
        return;
    manager->Update(false);
}
}

CustomRenderTextureManager* CustomRenderTextureManager::Get()
{
    return s_CustomTextureManager;
}

CustomRenderTextureManager::CustomRenderTextureManager()
{
    for (int index = 0; index < kPropertyCount; ++index)
        m_PropertyIDs[index] = FastPropertyName::Make(kPropertyNames[index]);
}

void CustomRenderTextureManager::Update(bool force)
{
    TimeManager* time = GetTimeManagerPtr();
    UpdateWithTimeStep(force, time != nullptr ? time->GetDeltaTime() : 0.0f);
}

// Runs at most once per frame number unless forced; a forced call in the same frame adds deltaTime
// to every texture again. Without a time manager the frame number is 0 on every call. The order
// matters: dependencies and steps come first, because a step may queue an update that the passes
// below then draw in the same call.
void CustomRenderTextureManager::UpdateWithTimeStep(bool force, float deltaTime)
{
    TimeManager* time = GetTimeManagerPtr();
    const int frame = time != nullptr ? time->GetFrameCount() : 0;
    if (frame == m_LastFrame && !force)
        return;
    m_LastFrame = frame;
    // Put off until a texture exists, so a run without any makes neither the blit material nor the
    // depth state.
    if (!m_ResourcesCreated && !m_Textures.empty())
        CreateBlitResources();
    RefreshDependencies();
    for (CustomRenderTextureSource* texture : m_Textures)
        StepTexture(*texture, deltaTime);
    InitializationPass(m_PendingInitializations);
    InitializationPass(m_RealtimeInitializations);
    UpdatePass(m_PendingUpdates, true);
    // The pending list is new each time and is always sorted. UpdatePass sorts in place, so the
    // realtime list keeps its order and needs sorting again only after AddTexture has set
    // m_SortPending.
    UpdatePass(m_RealtimeUpdates, m_SortPending);
    m_PendingUpdates.clear();
    m_PendingInitializations.clear();
    m_SortPending = false;
}

// Brings one texture's derived state up to date before the passes rely on it: its surface exists,
// the zone arrays follow the zones and the second buffer fits the texture.
void CustomRenderTextureManager::StepTexture(CustomRenderTextureSource& texture, float deltaTime)
{
    CustomRenderTextureState& state = texture.state;
    state.timeSinceUpdate += deltaTime;
    if (state.texture != nullptr && !state.texture->IsCreated())
        state.texture->Create();
    if (state.zonesDirty)
    {
        // The extent is filled into a copy, so state.zoneSettings itself keeps its own width,
        // height and depth. Code that needs the real depth later, such as UpdatePass, has to read
        // it from the texture.
        CustomRenderTextureZoneSettings settings = state.zoneSettings;
        if (state.texture != nullptr)
        {
            settings.width = state.texture->GetWidth();
            settings.height = state.texture->GetHeight();
            settings.depth = state.texture->GetVolumeDepth();
        }
        RebuildZoneArrays(state.zones.data(), int(state.zones.size()), settings, state.zoneArrays);
        state.zonesDirty = false;
    }
    KeepSecondBuffer(state);
    // A material changed since it was last seen: the texture is drawn again with it.
    const uint32_t updateHash = MaterialHash(state.updateMaterial);
    // The initialization material counts only while initializationSource is 1; otherwise both the
    // stored and the fresh hash are 0 and its edits queue nothing. RecomputeDependencies uses the
    // same rule, and the two must stay alike or the texture would look changed at every step.
    const uint32_t initializationHash = state.initializationSource == 1 ? MaterialHash(state.initializationMaterial) : 0u;
    if (updateHash != state.updateMaterialHash || initializationHash != state.initializationMaterialHash)
    {
        // Also stores the new hashes, which is what keeps the next step from seeing the same
        // change again. The material may now read other textures, so the dependencies have to be
        // settled before UpdatePass sorts.
        RecomputeDependencies(texture);
        QueueUpdate(&texture, 1);
    }
}

// Gives the shader the texture's extent and the image being drawn. For image 2 of a 3D texture of
// depth 8 the info vector ends in 8 and 2, and the parameters hold 2/8 = 0.25 as the slice
// position and 1 as the 3D mark. A depth of 0 gives position 0 instead of a division by zero. The
// caller must have checked that state.texture is set.
void CustomRenderTextureManager::SetImageInputs(Material& material, const CustomRenderTextureState& state, int image) const
{
    const RenderTexture& texture = *state.texture;
    const int depth = texture.GetVolumeDepth();
    material.SetVector(FastPropertyName(m_PropertyIDs[kPropertyInfo]),
                       Vector4f(float(texture.GetWidth()), float(texture.GetHeight()), float(depth), float(image)));
    material.SetVector(FastPropertyName(m_PropertyIDs[kPropertyParameters]),
                       Vector4f(state.zoneSettings.texelSpace ? 1.0f : 0.0f, depth > 0 ? float(image) / float(depth) : 0.0f,
                                texture.GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f));
}

void CustomRenderTextureManager::InitializationPass(const dynamic_array<CustomRenderTextureSource*>& list)
{
    if (list.empty())
        return;
    RenderTexture* previous = RenderTexture::GetActive(0);
    bool anyDoubleBuffered = false;
    for (CustomRenderTextureSource* texture : list)
    {
        CustomRenderTextureState& state = texture->state;
        if (state.texture == nullptr)
            continue;
        const int images = InitializationImageCount(*state.texture);
        // A double-buffered texture is initialized in both buffers, so the first update finds the
        // same starting contents in the one it reads and the one it draws into.
        const bool second = FirstTarget(state) != state.texture;
        for (int image = 0; image < images; ++image)
        {
            SetActiveImage(FirstTarget(state), image);
            DrawInitialization(state, image);
            if (second)
            {
                SetActiveImage(state.texture, image);
                DrawInitialization(state, image);
            }
        }
        anyDoubleBuffered = anyDoubleBuffered || (second && images > 0);
    }
    if (anyDoubleBuffered)
        RenderTexture::SetActive(previous, 0, -1, 0);
}

// Tries three sources in turn: the initialization material when initializationSource is 1, then
// the initialization texture through the blit material, then a plain clear to the initialization
// colour. A missing material or texture falls through to the next source, so source 1 without a
// material still uses the texture if there is one. The colour tints the texture copy by way of
// _Color.
void CustomRenderTextureManager::DrawInitialization(CustomRenderTextureState& state, int image)
{
    const Vector2f scale(1.0f, 1.0f), offset(0.0f, 0.0f);
    if (state.initializationSource == 1 && state.initializationMaterial != nullptr)
    {
        SetImageInputs(*state.initializationMaterial, state, image);
        ImageFilters::BlitWithMaterial(GetGlobalShaderContext(), nullptr, state.texture, 0, *state.initializationMaterial, 0, 0, scale, offset);
        return;
    }
    Material* blit = GetBlitMaterial();
    if (state.initializationTexture != nullptr && blit != nullptr)
    {
        blit->SetColor(FastPropertyName(FastPropertyName::Make("_Color")), state.initializationColor);
        blit->SetTexture(FastPropertyName(FastPropertyName::Make("_MainTex")), state.initializationTexture);
        // The texture is the blit's source too, so that the copy binds it as the material does.
        ImageFilters::BlitWithMaterial(GetGlobalShaderContext(), state.initializationTexture, state.texture, 0, *blit, 0, 0, scale, offset);
        return;
    }
    if (IsGfxDevice())
        GetGfxDevice().Clear(kGfxClearColor, state.initializationColor, 1.0f, 0);
}

void CustomRenderTextureManager::QueueDependencyRefresh(CustomRenderTextureSource* texture)
{
    if (texture == nullptr)
        return;
    // While RefreshDependencies walks one list, new requests go to the other. Pushing into the
    // walked list could move its storage under the reference held there.
    dynamic_array<CustomRenderTextureSource*>& list = m_RefreshLists[m_RefreshIndex ^ (m_Refreshing ? 1 : 0)];
    if (std::find(list.begin(), list.end(), texture) == list.end())
        list.push_back(texture);
}

// Empties the current list, flips to the other one and goes on until the list it flips to is
// empty, so requests made during the walk are served in the same call.
void CustomRenderTextureManager::RefreshDependencies()
{
    m_Refreshing = true;
    while (!m_RefreshLists[m_RefreshIndex].empty())
    {
        dynamic_array<CustomRenderTextureSource*>& list = m_RefreshLists[m_RefreshIndex];
        // By index: a recomputation may queue into the other list, never into this one.
        for (size_t index = 0; index < list.size(); ++index)
            RecomputeDependencies(*list[index]);
        list.clear();
        m_RefreshIndex ^= 1;
    }
    m_Refreshing = false;
}

// Linear search among the managed textures. Null means that the ID belongs to a texture this
// manager does not draw, or to one that has been removed.
CustomRenderTextureSource* CustomRenderTextureManager::FindByTextureID(int32_t instanceID) const
{
    for (CustomRenderTextureSource* texture : m_Textures)
        if (texture->state.texture != nullptr && texture->state.texture->GetInstanceID() == instanceID)
            return texture;
    return nullptr;
}

namespace
{
// Keeps the set ascending and free of duplicates, which the binary search here and in EraseOrdered
// depends on. Inserting 8 into {3, 7, 9} places it before 9; inserting 7 changes nothing.
void InsertOrdered(dynamic_array<int32_t>& set, int32_t id)
{
    int32_t* at = std::lower_bound(set.begin(), set.end(), id);
    if (at == set.end() || *at != id)
        set.insert(at, id);
}

void EraseOrdered(dynamic_array<int32_t>& set, int32_t id)
{
    int32_t* at = std::lower_bound(set.begin(), set.end(), id);
    if (at != set.end() && *at == id)
        set.erase(at);
}
} // namespace

// Records one read on both sides: the source's ID in this texture's dependencies and this
// texture's ID in the source's dependents. Reads of the texture itself are dropped, since
// DrawUpdate binds a double-buffered texture to its own material and it would otherwise depend on
// itself. Textures without a manager entry are dropped too, as nothing here draws them.
// state.texture must be set, which RecomputeDependencies checks first.
void CustomRenderTextureManager::AddDependency(CustomRenderTextureSource& texture, Texture* read)
{
    if (read == nullptr || read == texture.state.texture)
        return;
    CustomRenderTextureSource* source = FindByTextureID(read->GetInstanceID());
    if (source == nullptr)
        return;
    InsertOrdered(texture.state.dependencies, read->GetInstanceID());
    InsertOrdered(source->state.dependents, texture.state.texture->GetInstanceID());
}

// Rebuilds the texture's dependency set from its initialization texture and from each texture
// property of both materials, and stores the material hashes that StepTexture compares against.
void CustomRenderTextureManager::RecomputeDependencies(CustomRenderTextureSource& texture)
{
    CustomRenderTextureState& state = texture.state;
    state.updateMaterialHash = MaterialHash(state.updateMaterial);
    state.initializationMaterialHash = state.initializationSource == 1 ? MaterialHash(state.initializationMaterial) : 0u;
    // The old sources must forget this texture before the set is cleared, because the set is the
    // only record of which sources to visit. Sources no longer managed are passed over.
    if (state.texture != nullptr)
        for (int32_t id : state.dependencies)
            if (CustomRenderTextureSource* source = FindByTextureID(id))
                EraseOrdered(source->state.dependents, state.texture->GetInstanceID());
    state.dependencies.clear();
    if (state.texture == nullptr)
        return;
    AddDependency(texture, state.initializationTexture);
    // The textures of both materials count here whatever initializationSource is, unlike the hash
    // above.
    for (Material* material : {state.updateMaterial, state.initializationMaterial})
    {
        const ShaderPropertySheet* sheet = material != nullptr ? material->GetPropertySheet() : nullptr;
        if (sheet == nullptr)
            continue;
        for (int index = sheet->GetRangeBegin(kShaderPropTexture); index < sheet->GetRangeEnd(kShaderPropTexture); ++index)
            AddDependency(texture, Texture::FindByTextureID(uint32_t(sheet->GetTextureBinding(index).textureID)));
    }
}

// The callback through which OrderByDependencies reads the graph; user is the manager. The
// returned array is the texture's own set, not a copy, so it is good only until that set changes.
const int32_t* CustomRenderTextureManager::FindDependencies(int32_t instanceID, int& count, void* user)
{
    for (CustomRenderTextureSource* texture : static_cast<CustomRenderTextureManager*>(user)->m_Textures)
        if (texture->state.texture != nullptr && texture->state.texture->GetInstanceID() == instanceID)
        {
            count = int(texture->state.dependencies.size());
            return texture->state.dependencies.data();
        }
    count = 0;
    return nullptr;
}

// Draws every texture of the list that is due, sorting the list itself first when asked. A texture
// queued several times is drawn that many times, and its copies keep their relative order.
void CustomRenderTextureManager::UpdatePass(dynamic_array<CustomRenderTextureSource*>& list, bool sort)
{
    if (list.empty())
        return;
    if (sort && list.size() > 1)
    {
        m_SortIDs.clear();
        // A source without a texture still adds an ID, 0, because the order that comes back is
        // made of list positions and both arrays must line up.
        for (CustomRenderTextureSource* texture : list)
            m_SortIDs.push_back(texture->state.texture != nullptr ? texture->state.texture->GetInstanceID() : 0);
        OrderByDependencies(m_SortIDs.data(), int(m_SortIDs.size()), &FindDependencies, this, m_SortOrder);
        m_SortScratch.clear();
        for (int index : m_SortOrder)
            m_SortScratch.push_back(list[size_t(index)]);
        // The sorted entries become the list and the old storage becomes the scratch for the next
        // sort, so neither is allocated anew each time.
        list.swap(m_SortScratch);
    }
    RenderTexture* previous = RenderTexture::GetActive(0);
    bool drew = false;
    for (CustomRenderTextureSource* texture : list)
    {
        CustomRenderTextureState& state = texture->state;
        if (state.texture == nullptr)
            continue;
        // Only realtime textures wait for their period. With a period of 0.5 and steps of 0.2,
        // counting from 0, the times 0.2 and 0.4 are skipped and 0.6 draws. The time then restarts
        // at 0, so the extra 0.1 is not carried over. A period of 0 draws at every update.
        if (texture->GetUpdateMode() == 1 && state.updatePeriod > state.timeSinceUpdate)
            continue;
        state.timeSinceUpdate = 0.0f;
        // Makes both buffers hold the same contents before new zones are drawn, since a zone need
        // not cover the whole image and the rest of it has to stay valid.
        if (FirstTarget(state) != state.texture)
            CopyTexture(state.secondBuffer, state.texture);
        int first = 0, end = 1;
        const TextureDimension dimension = state.texture->GetDimension();
        if (dimension == kTexDimCUBE)
            end = 6;
        else if (dimension == kTexDim3D)
        {
            end = std::max(state.texture->GetVolumeDepth(), 0);
            // With zones, only the span of slices they touch is drawn. The depth comes from the
            // texture because StepTexture filled it only into its copy of the settings. An empty
            // span draws nothing.
            if (!state.zones.empty())
            {
                CustomRenderTextureZoneSettings settings = state.zoneSettings;
                settings.depth = state.texture->GetVolumeDepth();
                if (!GetZoneSliceRange(state.zoneArrays, settings, first, end))
                    first = end = 0;
            }
        }
        for (int image = first; image < end; ++image)
        {
            // One bit per face: a mask of 5 draws faces 0 and 2.
            if (dimension == kTexDimCUBE && (state.cubeFaceMask & (1u << image)) == 0)
                continue;
            SetActiveImage(FirstTarget(state), image);
            DrawUpdate(state, image);
            drew = true;
        }
        // Counts updates, not draws: it also rises when the face mask or the zone span left
        // nothing to draw.
        ++state.updateCount;
    }
    if (drew)
        RenderTexture::SetActive(previous, 0, -1, 0);
}

// Draws all zone batches into the image that the caller has made the render target. The zone
// arrays must be current, which StepTexture sees to before the passes.
void CustomRenderTextureManager::DrawUpdate(CustomRenderTextureState& state, int image)
{
    Material* material = state.updateMaterial;
    if (material == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* texture = state.texture;
    GfxDisplayRect viewport;
    viewport.width = texture->GetWidth();
    viewport.height = texture->GetHeight();
    device.SetViewport(viewport);
    const TextureDimension dimension = texture->GetDimension();
    const int selfSlots[3][2] = {{kPropertySelf2D, kTexDim2D}, {kPropertySelf3D, kTexDim3D}, {kPropertySelfCube, kTexDimCUBE}};
    // Sets all three self slots each time and at most one to the texture: the slot of its
    // dimension, when double buffered. The others are cleared, so a material shared between
    // textures keeps no binding from the one drawn before.
    for (const auto& slot : selfSlots)
        material->SetTexture(FastPropertyName(m_PropertyIDs[slot[0]]), state.doubleBuffered && dimension == slot[1] ? texture : nullptr);
    SetImageInputs(*material, state, image);
    device.SetDepthState(m_DepthState);

    const CustomRenderTextureZoneArrays& arrays = state.zoneArrays;
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    // Index of the batch's first zone in the parallel arrays. It must advance by each batch's
    // count, even when the pass is not drawn, or later batches would show the wrong zones: batches
    // of 16 and 4 start at 0 and 16.
    size_t zone = 0;
    for (size_t index = 0; index < arrays.batches.size(); ++index)
    {
        const CustomRenderTextureZoneBatch& batch = arrays.batches[index];
        const int count = batch.zoneCount;
        // Stops when the batches claim more zones than the arrays hold, so the copies below cannot
        // read past their end.
        if (count <= 0 || zone + size_t(count) > arrays.centers.size())
            break;
        // A batch that asks for a swap needs both buffers level again after the batches before it.
        // The first batch is left out because UpdatePass copied before its first image.
        if (index > 0 && batch.needsSwap && FirstTarget(state) != texture)
            CopyTexture(state.secondBuffer, texture);
        const int pass = batch.pass == -1 ? state.zoneSettings.defaultPass : batch.pass;
        // All 16 entries each time, the batch's zones first: a material's array keeps the size it
        // was first given, so a shorter first batch would cut the zones of every later one.
        Vector4f centers[kMaxZonesPerBatch], sizes[kMaxZonesPerBatch];
        std::fill(centers, centers + kMaxZonesPerBatch, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        std::fill(sizes, sizes + kMaxZonesPerBatch, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        std::copy(&arrays.centers[zone], &arrays.centers[zone] + count, centers);
        std::copy(&arrays.sizesAndRotations[zone], &arrays.sizesAndRotations[zone] + count, sizes);
        material->SetVectorArray(FastPropertyName(m_PropertyIDs[kPropertyCenters]), centers, kMaxZonesPerBatch);
        material->SetVectorArray(FastPropertyName(m_PropertyIDs[kPropertySizesAndRotations]), sizes, kMaxZonesPerBatch);
        // The shader reads the zones' indices as raw 32-bit integers through a float array.
        float ids[kMaxZonesPerBatch] = {};
        // Copied as bits, not converted: index 1 must arrive as 0x00000001, while the float 1.0
        // would be 0x3F800000. Entries past the count stay 0.
        std::memcpy(ids, &arrays.primitiveIDs[zone], sizeof(float) * size_t(count));
        material->SetFloatArray(FastPropertyName(m_PropertyIDs[kPropertyPrimitiveIDs]), ids, kMaxZonesPerBatch);
        // A negative result means the pass could not be set, and the batch is then not drawn. Each
        // zone takes six vertices, so three zones draw 18.
        if (material->SetPassWithShader(pass, GetGlobalShaderContext(), subShader) >= 0)
            device.DrawProcedural(0, 6 * count, 1);
        zone += size_t(count);
    }
}

// Adding a texture twice changes nothing, so it is stepped once per update. Its modes at this
// moment decide which realtime lists it joins.
void CustomRenderTextureManager::AddTexture(CustomRenderTextureSource* texture)
{
    if (texture == nullptr || std::find(m_Textures.begin(), m_Textures.end(), texture) != m_Textures.end())
        return;
    m_Textures.push_back(texture);
    if (texture->GetUpdateMode() == 1)
    {
        m_RealtimeUpdates.push_back(texture);
        m_SortPending = true;
    }
    if (texture->GetInitializationMode() == 1)
        m_RealtimeInitializations.push_back(texture);
}

// Clears the texture out of every list the passes and the refresh walk, so no pointer to it stays
// behind there, and frees the second buffer the manager made for it. Removing a texture that was
// never added is allowed; removing null does nothing.
void CustomRenderTextureManager::RemoveTexture(CustomRenderTextureSource* texture)
{
    for (dynamic_array<CustomRenderTextureSource*>* list :
         {&m_Textures, &m_PendingInitializations, &m_PendingUpdates, &m_RealtimeInitializations, &m_RealtimeUpdates})
        EraseFrom(*list, texture);
    for (dynamic_array<CustomRenderTextureSource*>& list : m_RefreshLists)
        EraseFrom(list, texture);
    if (texture != nullptr)
        DropSecondBuffer(texture->state);
}

// Realtime textures are ignored because their own list already draws them. Otherwise the texture
// is pushed count times, and each entry is one full update; a count of 0 or less queues nothing.
void CustomRenderTextureManager::QueueUpdate(CustomRenderTextureSource* texture, int count)
{
    if (texture == nullptr || texture->GetUpdateMode() == 1)
        return;
    for (int index = 0; index < count; ++index)
        m_PendingUpdates.push_back(texture);
}

void CustomRenderTextureManager::QueueInitialization(CustomRenderTextureSource* texture)
{
    if (texture == nullptr || texture->GetInitializationMode() == 1)
        return;
    // Unlike updates, an initialization is queued once at most, since repeating it would draw the
    // same start contents again.
    if (std::find(m_PendingInitializations.begin(), m_PendingInitializations.end(), texture) == m_PendingInitializations.end())
        m_PendingInitializations.push_back(texture);
}

// Turns the user's zones into the flat arrays and batches that DrawUpdate feeds to the shader.
// Entry i of the three arrays always describes the same zone, and the batches cover the entries in
// order. The arrays are rebuilt from empty, so nothing of an earlier set survives.
void CustomRenderTextureManager::RebuildZoneArrays(const CustomRenderTextureUpdateZone* zones, int count,
                                                   const CustomRenderTextureZoneSettings& settings, CustomRenderTextureZoneArrays& arrays)
{
    arrays.centers.clear();
    arrays.sizesAndRotations.clear();
    arrays.primitiveIDs.clear();
    arrays.batches.clear();
    const float width = float(settings.width), height = float(settings.height), depth = float(settings.depth);
    // No zones means one zone over the whole texture in the default pass. In texel space a 256 by
    // 128 texture of depth 1 gives centre (128, 64, 0.5) and size (256, 128, 1).
    if (zones == nullptr || count <= 0)
    {
        const Vector4f center = settings.texelSpace ? Vector4f(width / 2.0f, height / 2.0f, depth / 2.0f, 0.0f)
                                                    : Vector4f(0.5f, 0.5f, 0.5f, 0.0f);
        const Vector4f size = settings.texelSpace ? Vector4f(width, height, depth, 0.0f) : Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
        AddZone(center, size, 0, -1, false, settings.defaultPass, arrays);
        return;
    }
    // Wrap tests run in normalized units; shifts are one texture extent in the zones' own units.
    const float unitX = settings.texelSpace && width > 0.0f ? width : 1.0f;
    const float unitY = settings.texelSpace && height > 0.0f ? height : 1.0f;
    for (int index = 0; index < count; ++index)
    {
        const CustomRenderTextureUpdateZone& zone = zones[index];
        const Vector4f center(zone.center.x, zone.center.y, zone.center.z, 0.0f);
        const Vector4f size(zone.size.x, zone.size.y, zone.size.z, zone.rotation);
        const uint32_t id = uint32_t(index);
        AddZone(center, size, id, zone.pass, zone.needsSwap, settings.defaultPass, arrays);
        if (!settings.wrapZones)
            continue;
        const float x = zone.center.x / unitX, y = zone.center.y / unitY;
        const float halfX = zone.size.x / unitX / 2.0f, halfY = zone.size.y / unitY / 2.0f;
        // Half the zone's diagonal, the radius of a circle that holds the zone at any rotation, so
        // the angle itself need not be looked at. The test is generous: a centred zone of full
        // size has r of about 0.71 and counts as crossing all four edges.
        const float r = std::sqrt(halfX * halfX + halfY * halfY);
        const bool right = x + r > 1.0f, left = x - r < 0.0f, top = y + r > 1.0f, bottom = y - r < 0.0f;
        // Each crossed edge adds a copy shifted by one extent, and two crossed edges that meet add
        // a corner copy as well. A zone at x 0.9, y 0.5 of size 0.4 by 0.2 has r of about 0.22,
        // crosses only the right edge and gets one copy at x -0.1. Copies keep the zone's ID, pass
        // and swap request but take up batch room of their own.
        const struct
        {
            bool wraps;
            float dx, dy;
        } copies[] = {
            {right, -unitX, 0.0f},          {left, unitX, 0.0f},           {top, 0.0f, -unitY},          {bottom, 0.0f, unitY},
            {right && top, -unitX, -unitY}, {right && bottom, -unitX, unitY}, {left && top, unitX, -unitY}, {left && bottom, unitX, unitY},
        };
        for (const auto& copy : copies)
            if (copy.wraps)
                AddZone(Vector4f(center.x + copy.dx, center.y + copy.dy, center.z, 0.0f), size, id, zone.pass, zone.needsSwap,
                        settings.defaultPass, arrays);
    }
}

// Fills order with positions in instanceIDs such that dependencies come before the entries that
// read them. Since the walk follows the callback and not the list, indirect reads count even
// through a texture that is not listed: if A reads B and B reads C, then C goes before A in a list
// of only those two.
void CustomRenderTextureManager::OrderByDependencies(const int32_t* instanceIDs, int count, CustomRenderTextureDependencies dependencies,
                                                     void* user, dynamic_array<int>& order)
{
    order.clear();
    if (count <= 0)
        return;
    // Each entry's transitive dependencies, walked once per entry; a visited list bounds cycles.
    std::vector<std::vector<int32_t>> reach(static_cast<size_t>(count));
    std::vector<int32_t> open;
    for (int index = 0; index < count; ++index)
    {
        std::vector<int32_t>& seen = reach[size_t(index)];
        open.push_back(instanceIDs[index]);
        while (!open.empty())
        {
            const int32_t id = open.back();
            open.pop_back();
            int direct = 0;
            const int32_t* list = dependencies != nullptr ? dependencies(id, direct, user) : nullptr;
            for (int d = 0; list != nullptr && d < direct; ++d)
                if (std::find(seen.begin(), seen.end(), list[d]) == seen.end())
                {
                    seen.push_back(list[d]);
                    open.push_back(list[d]);
                }
        }
    }
    auto reaches = [&](int from, int32_t id) {
        const std::vector<int32_t>& seen = reach[size_t(from)];
        return std::find(seen.begin(), seen.end(), id) != seen.end();
    };
    // j must come before i when i depends on j and j does not depend on i: a strict order, so
    // taking the first ready entry in list order always finds one and keeps the order stable.
    auto mustPrecede = [&](int j, int i) { return reaches(i, instanceIDs[j]) && !reaches(j, instanceIDs[i]); };
    std::vector<bool> placed(static_cast<size_t>(count), false);
    // Each round places one entry and then starts again from the front. For [A, B] where A reads
    // B, the first round passes over A and places B, the second places A, and order becomes [1,
    // 0].
    for (int round = 0; round < count; ++round)
        for (int i = 0; i < count; ++i)
        {
            if (placed[size_t(i)])
                continue;
            bool ready = true;
            for (int j = 0; j < count && ready; ++j)
                ready = placed[size_t(j)] || j == i || !mustPrecede(j, i);
            if (ready)
            {
                placed[size_t(i)] = true;
                order.push_back(i);
                break;
            }
        }
}

// Finds the single span [first, end) that covers all zones; slices lying between two separate
// zones are inside it too. In normalized units with depth 8, a zone at z 0.5 of size 0.5 starts at
// floor(0.25 * 8) = 2, is 4 slices long and gives [2, 6). Returns false when no slice is left, for
// instance when each zone lies outside the volume.
bool CustomRenderTextureManager::GetZoneSliceRange(const CustomRenderTextureZoneArrays& arrays, const CustomRenderTextureZoneSettings& settings,
                                                   int& first, int& end)
{
    const int depth = settings.depth;
    int lowest = INT_MAX, highest = 0;
    for (size_t index = 0; index < arrays.centers.size(); ++index)
    {
        const float z = arrays.centers[index].z, size = arrays.sizesAndRotations[index].z;
        const float start = settings.texelSpace ? std::floor(z - size / 2.0f) : std::floor((z - size / 2.0f) * float(depth));
        const float extent = settings.texelSpace ? std::floor(size) : std::floor(size * float(depth));
        // Infinite or NaN values are left out here because a NaN would pass through the clamp and
        // make the conversion to int undefined.
        if (!std::isfinite(start) || !std::isfinite(extent))
            continue;
        // Cut to the slices before converting, so that no float outside int range is converted.
        const int zoneFirst = int(std::clamp(start, 0.0f, float(std::max(depth, 0))));
        const int zoneEnd = int(std::clamp(start + extent, 0.0f, float(std::max(depth, 0))));
        lowest = std::min(lowest, zoneFirst);
        highest = std::max(highest, zoneEnd);
    }
    // Without one usable zone lowest was never set; 0 and 0 then give an empty span.
    first = lowest == INT_MAX ? 0 : lowest;
    end = highest;
    return first < end;
}

void CustomRenderTextureManager::OnDeviceResourcesRebuilt()
{
    // Only a manager that made its resources makes them again: a run without textures makes none.
    CustomRenderTextureManager* manager = s_CustomTextureManager;
    if (manager == nullptr)
        return;
    if (manager->m_ResourcesCreated)
        manager->CreateBlitResources();
    // The textures' surfaces went with the device: each is drawn again from its start, its update
    // material's zone arrays emptied to the shader's 16 entries.
    Vector4f noVectors[kMaxZonesPerBatch];
    std::fill(noVectors, noVectors + kMaxZonesPerBatch, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    const float noFloats[kMaxZonesPerBatch] = {};
    for (CustomRenderTextureSource* texture : manager->m_Textures)
    {
        if (Material* material = texture->state.updateMaterial)
        {
            material->SetVectorArray(FastPropertyName(manager->m_PropertyIDs[kPropertyCenters]), noVectors, kMaxZonesPerBatch);
            material->SetVectorArray(FastPropertyName(manager->m_PropertyIDs[kPropertySizesAndRotations]), noVectors, kMaxZonesPerBatch);
            material->SetFloatArray(FastPropertyName(manager->m_PropertyIDs[kPropertyPrimitiveIDs]), noFloats, kMaxZonesPerBatch);
        }
        // Both calls only queue. The next update recreates missing surfaces in StepTexture and
        // then initializes before it updates. Realtime textures are ignored by these calls and are
        // served from their own lists.
        manager->QueueInitialization(texture);
        manager->QueueUpdate(texture, 1);
    }
}

// The material is looked up by instance ID at each use instead of being held by pointer, so one
// that has been destroyed meanwhile comes back as null.
Material* CustomRenderTextureManager::GetBlitMaterial() const
{
    return dynamic_pptr_cast<Material>(Object::IDToPointer(m_BlitMaterial));
}

// Safe to run again after a device rebuild: a material that is still alive is kept, while the
// depth state is always made anew.
void CustomRenderTextureManager::CreateBlitResources()
{
    if (GetBlitMaterial() == nullptr)
    {
        m_BlitMaterial = 0;
        if (Shader* shader = ScriptMapper::LookupShader("Hidden/BlitCopy"))
            if (Material* material = Material::CreateFromShader(shader, kCopyMaterialHideFlags))
                m_BlitMaterial = material->GetInstanceID();
    }
    m_DepthState = nullptr;
    if (IsGfxDevice())
    {
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = kDepthCompareAlways;
        m_DepthState = GetGfxDevice().CreateDepthState(depth);
    }
    // Set even when the shader was not found, so the lookup is not repeated every frame.
    // Initialization from a texture then falls back to the clear colour.
    m_ResourcesCreated = true;
}

void InitializeCustomRenderTextureManager()
{
    // A second call keeps the existing manager, so the callback and the loop step are not
    // registered twice.
    if (s_CustomTextureManager == nullptr)
    {
        s_CustomTextureManager = ZELKO_NEW(CustomRenderTextureManager, kMemRenderer)();
        GetGfxDeviceCallbackList(kGfxDeviceResourceRecreateCallbacks).Register(&CustomRenderTextureManager::OnDeviceResourcesRebuilt);
        InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateCustomRenderTextures, &UpdateCustomRenderTexturesStep);
    }
    InitializeAsyncUploadManager();
}

void CleanupCustomRenderTextureManager()
{
    CleanupAsyncUploadManager();
    if (s_CustomTextureManager != nullptr)
    {
        // The loop step and the device callback are taken out before the manager is deleted, so
        // neither can run on a freed one. The textures are not touched, as the manager does not
        // own them.
        InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateCustomRenderTextures, nullptr);
        GetGfxDeviceCallbackList(kGfxDeviceResourceRecreateCallbacks).Unregister(&CustomRenderTextureManager::OnDeviceResourcesRebuilt);
        ZELKO_DELETE(s_CustomTextureManager, kMemRenderer);
    }
}
