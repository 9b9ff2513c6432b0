/*
 * Carries what textures of different kinds share: the device handle from construction to cleanup,
 * the sampler settings, and a process-wide map from handles to objects. Setters store a value and
 * push the settings to the device when it changed; an upload enters the handle in the map, and
 * cleanup takes it out before the handle is freed. Streamed textures take a second route:
 * UploadAsync queues a request, FillAsyncUploadRequest describes it, and ReuploadToDevice waits
 * for it later. The reload functions at class level drive subclasses through the virtual
 * UnloadFromDevice and ReloadToDevice.
 */
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/RealGfxDeviceOwnership.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Utilities/DynamicArray.h"
#include <cstring>
#include <map>
#include <type_traits>

RTTI Texture::s_TypeRecord;

namespace
{
// TextureID to texture, for the textures that reached the device. Main thread.
struct TextureIdMapRecord
{
    // Plain pointers that own nothing, so a texture has to leave the map before it is destroyed;
    // CleanupBeforeDestroy sees to that.
    std::map<uint32_t, Texture*> map;
};
LazyStaticObject<TextureIdMapRecord> s_TextureIdMap(kMemTexture, "Graphics", "TextureIdMap", false);

std::map<uint32_t, Texture*>& TextureIdMap()
{
    return s_TextureIdMap.GetOrCreate().map;
}

// 0 leaves no level out.
int s_MasterTextureLimit = 0;
}

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(0), m_UsageMode(0), m_ColorSpace(0), m_ForcedFallbackFormat(4), m_DownscaleFallback(false),
      m_TexelSizeX(1.0f), m_TexelSizeY(1.0f), m_MipCount(1)
{
    // Without a device (data tools) the handle comes from the allocator every device draws on.
    m_TexID = IsGfxDevice() ? uint32_t(GetRealGfxDevice().CreateTextureID()) : GetTextureIdAllocator().Create();
}

// Everything that refers to the handle is cleared before the handle goes back. Once freed, the
// number may be given to another texture, and a map entry or shader property left behind would
// then name the wrong one.
void Texture::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // A handle of 0 means this part has already run, so a second call ends here.
    if (m_TexID == 0)
        return;
    UnregisterTextureID(m_TexID);
    // After graphics shutdown there is no context left to hold the ID.
    if (ShaderContext* context = FindGlobalShaderContext(); context != nullptr)
        context->m_Properties.ClearTextureReferences(m_TexID);
    BuiltinTextures::ForgetDefaultTexture(m_TexID);
    // The branch asks whether a device exists now, not who gave the ID. Both sides draw on the
    // same allocator, so a texture made before the device came up can be freed through it.
    if (IsGfxDevice())
        GetRealGfxDevice().FreeTextureID(TextureID(m_TexID));
    else
        GetTextureIdAllocator().Free(m_TexID);
    m_TexID = 0;
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

// Writes the fields directly instead of using the setters, so nothing is sent to the device. The
// sampler settings stay as they are; Texture2D::Reset resets them for its class.
void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

// The old name has to be compared before Super::SetName replaces it. Null counts as the empty
// string here, so setting null on a texture named "" sends nothing to the device, while a texture
// with no name yet sends whatever comes.
void Texture::SetName(const char* name)
{
    const char* current = GetName();
    if (m_TexID != 0 && IsGfxDevice() && (current == nullptr || std::strcmp(current, name != nullptr ? name : "") != 0))
        GetGfxDevice().SetTextureName(TextureID(m_TexID), name);
    Super::SetName(name);
}

int Texture::GetActiveTextureColorSpace() const
{
    // Data stored as sRGB (1) gives 1 while rendering linear and 0 otherwise, so the result can
    // change with the project setting although the texture did not.
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

int32_t Texture::GetUploadGraphicsFormat(int32_t textureFormat) const
{
    const int colorSpace = GetActiveTextureColorSpace();
    const int32_t graphicsFormat = GetGraphicsFormatForTextureFormat(textureFormat, colorSpace != 0);
    // 0 from the first lookup means there is no sRGB entry. The second lookup then takes the
    // linear one, so such a format still uploads in a linear project.
    return colorSpace != 0 && graphicsFormat == 0 ? GetGraphicsFormatForTextureFormat(textureFormat, false) : graphicsFormat;
}

void Texture::ApplySamplerSettings()
{
    // A power of two has one bit set, which v & (v - 1) clears: 64 & 63 is 0, but 96 & 95 is 64.
    // The test for v > 0 keeps 0 from passing. One side that fails is enough, so 256 x 100 counts
    // as non-power-of-two.
    const auto isPowerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    const bool npot = !isPowerOfTwo(GetWidth()) || !isPowerOfTwo(GetHeight());
    ApplyTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetShadowSamplingMode(), npot);
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    // The call is virtual: in Texture2D the change also reaches the padded copy.
    ApplySamplerSettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySamplerSettings();
}

void Texture::SetWrapMode(int mode)
{
    GLTextureSettings& s = m_TextureSettings;
    // All axes must match to skip the call: with U and V on clamp but W on repeat, setting clamp
    // still writes and sends.
    if (s.m_WrapU == mode && s.m_WrapV == mode && s.m_WrapW == mode)
        return;
    s.m_WrapU = s.m_WrapV = s.m_WrapW = mode;
    ApplySamplerSettings();
}

// Sends sampler settings, not texels. Texture2D reads the mode when it prepares an upload, so a
// change that affects the image itself needs another upload.
void Texture::SetUsageMode(int mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySamplerSettings();
}

// Unlike SetStoredColorSpace, which just writes the field, this also tells the device.
void Texture::SetColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySamplerSettings();
}

// The last texture to register a handle owns the entry. 0 means no handle and is ignored.
void Texture::RegisterTextureID(uint32_t textureID)
{
    if (textureID != 0)
        TextureIdMap()[textureID] = this;
}

void Texture::UnregisterTextureID(uint32_t textureID)
{
    auto found = TextureIdMap().find(textureID);
    // Erases the entry if it still points to this object; when another texture has registered the
    // same handle since, its entry stays.
    if (found != TextureIdMap().end() && found->second == this)
        TextureIdMap().erase(found);
}

Texture* Texture::FindByTextureID(uint32_t textureID)
{
    auto found = TextureIdMap().find(textureID);
    return found != TextureIdMap().end() ? found->second : nullptr;
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Has to be stored before the reload below, because Texture2D::UploadToDevice reads the limit
    // for its mip skip.
    s_MasterTextureLimit = limit;
    if (!reload)
        return;
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::GetTypeStatic(), objects, false);
    // Remembers what was unloaded, so the last pass uploads exactly those textures once the fence
    // has been passed.
    dynamic_array<Texture*> reloaded(kMemTempAlloc);
    for (Object* object : objects)
    {
        Texture* texture = static_cast<Texture*>(object);
        // A texture with a single level looks the same under any limit, and one that cannot be
        // made again would be lost by the unload.
        if (!texture->HasMipMap() || !texture->IsReloadable())
            continue;
        texture->UnloadFromDevice(false);
        reloaded.push_back(texture);
    }
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.WaitOnCPUFence(device.InsertCPUFence());
    }
    for (Texture* texture : reloaded)
        texture->ReloadToDevice();
    if (void (*markSprites)() = GetTextureHooks().markAllSpriteRenderDataChanged)
        markSprites();
}

void Texture::ReloadAllTextures(bool unload, bool upload, bool force)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::GetTypeStatic(), objects, true);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    for (InstanceID id : ids)
    {
        // Reloading one texture may load or drop others: each is looked up again.
        Texture* texture = FromInstanceID(id);
        if (texture == nullptr)
            continue;
        // Unload and upload run texture by texture with no fence between them, unlike in
        // SetMasterTextureLimit.
        if (unload)
            texture->UnloadFromDevice(force);
        if (upload)
            texture->ReloadToDevice();
    }
    if (void (*markSprites)() = GetTextureHooks().markAllSpriteRenderDataChanged)
        markSprites();
}

TextureHooks& GetTextureHooks()
{
    // Built on the first call, so a layer that installs its hook before main does not depend on
    // the order in which static objects are initialised.
    static TextureHooks hooks;
    return hooks;
}

Texture* Texture::FromInstanceID(InstanceID instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    // The ID may belong to an object of another type, so the type test has to come before the
    // static cast.
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

bool Texture::UploadAsync(int mipOffset)
{
    if (!HasStreamedData())
        return false;
    // A later call overwrites the handle: IsAsyncUploadDone and ReuploadToDevice then speak of the
    // newest request.
    m_AsyncUploadHandle = QueueTextureAsyncUpload(this, mipOffset);
    return true;
}

bool Texture::UploadAsyncClamped(int limit)
{
    // With 10 levels, a limit of 3 gives 3, 12 gives 10 and -1 gives 0.
    int mipOffset = limit < GetMipCount() ? limit : GetMipCount();
    return UploadAsync(mipOffset > 0 ? mipOffset : 0);
}

// Also true when nothing was ever queued or the manager is gone, so a true result does not prove
// that an upload took place.
bool Texture::IsAsyncUploadDone() const
{
    const AsyncUploadManager* manager = AsyncUploadManager::Get();
    return m_AsyncUploadHandle.IsNull() || manager == nullptr || manager->IsUploadDone(m_AsyncUploadHandle);
}

// Writes the common fields and neutral defaults first, then lets the class override them.
// FillAsyncUploadRequestData must stay last: Texture2D replaces the size, the format and the mip
// count set here.
void Texture::FillAsyncUploadRequest(TextureUploadInstruction& request, int mipOffset)
{
    request.textureID = m_TexID;
    request.readBuffer = request.convertedBuffer = nullptr;
    request.secondaryImage = request.decompressedImage = TextureUploadImageDesc();
    request.reservedSize = 0;
    request.jobKind = 0;
    request.name = GetName() != nullptr ? GetName() : "";
    request.forcedFallbackFormat = m_ForcedFallbackFormat;
    request.flags = m_DownscaleFallback ? uint8_t(TextureUploadInstruction::kFlagDownscaleFallback) : uint8_t(0);
    request.imageCount = 1;
    request.arrayCount = 0;
    request.faceSize = request.elementSize = 0;
    request.depth = 0;
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    request.dataWidth = GetDataWidth();
    request.dataHeight = GetDataHeight();
    request.mipBias = m_TextureSettings.m_MipBias;
    const GLTextureSettings& s = m_TextureSettings;
    // The mip count sits in the low byte of this word; Texture2D writes that byte again after
    // leaving levels out.
    request.settings = TextureUploadInstruction::PackSettings(GetMipCount(), s.m_Aniso, GetDimension(), m_UsageMode, s.m_FilterMode, s.m_WrapU,
                                                              s.m_WrapV, s.m_WrapW);
    // Joined by "or", since the fallback flag is already in the byte; the mask keeps the colour
    // space inside its own bits.
    request.flags |= uint8_t(GetActiveTextureColorSpace() & TextureUploadInstruction::kFlagColorSpaceMask);
    request.mipsToSkip = mipOffset;
    FillAsyncUploadRequestData(request, mipOffset);
}

bool Texture::ReuploadToDevice()
{
    if (!HasStreamedData())
        return false;
    RegisterTextureID(m_TexID);
    if (!m_AsyncUploadHandle.IsNull())
    {
        // Without the manager (its class life over) the request it had is gone: nothing to wait for.
        AsyncUploadManager* manager = AsyncUploadManager::Get();
        if (manager != nullptr && !manager->IsUploadDone(m_AsyncUploadHandle))
        {
            // The manager's uploads read its ring by address, and it reuses (or frees, to resize)
            // the ring as soon as each returns: they run on the real device, held here, never as
            // commands a render worker would replay later.
            const RealGfxDeviceOwnership owner;
            // Null without a device; otherwise the real device when it is present, else the one
            // GetGfxDevice answers.
            GfxDevice* device = !IsGfxDevice() ? nullptr : IsRealGfxDevicePresent() ? &GetRealGfxDevice() : &GetGfxDevice();
            const QualitySettings* quality = GetQualitySettingsPtr();
            manager->WaitForUpload(device, m_AsyncUploadHandle, quality != nullptr ? quality->GetAsyncUploadBufferSize() : 4);
        }
        // A handle that is not null counts as success, whether the upload was waited for, had
        // finished before or went away with its manager.
        return true;
    }
    ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.", GetInstanceID());
    return false;
}

void Texture::PublishUploadedTexture(GfxDevice& device)
{
    RegisterTextureID(m_TexID);
    ApplySamplerSettings();
    device.SetTextureName(TextureID(m_TexID), GetName());
}

void Texture::FillStreamedSource(TextureUploadInstruction& request, int32_t format, int imageCount) const
{
    request.format = format;
    request.decompressedImage.format = format;
    FileSystem* files = GetFileSystem();
    request.path = files != nullptr ? files->ToAbsolute(m_StreamData.path.c_str()) : m_StreamData.path;
    request.fileOffset = uint32_t(m_StreamData.offset);
    request.imageCount = uint32_t(imageCount);
}

bool Texture::CanReloadFromDisk() const
{
    // The order matters: GetPersistentManager is reached only after the check that the manager
    // exists.
    return IsPersistent() && IsPersistentManagerCreated() && GetPersistentManager().CanLoadObject(GetInstanceID());
}

bool Texture::ReloadFromDisk(const SharedTextureData* data, bool readable)
{
    if (data != nullptr || readable)
        return false;
    // Reading the file again also reads the stored sampler settings, which would undo changes made
    // at run time; so they are kept aside and put back.
    const GLTextureSettings settings = m_TextureSettings;
    if (IsPersistent() && IsPersistentManagerCreated())
        GetPersistentManager().ReloadFromDisk(*this);
    m_TextureSettings = settings;
    ApplySamplerSettings();
    // True even when there was no file to read: without CPU data the caller has nothing to upload
    // and must stop here.
    return true;
}

void FillTextureBindingInfo(TextureBindingInfo& info, const Texture* texture, bool useMain)
{
    if (texture == nullptr)
    {
        info.textureID = 0;
        return;
    }
    info.textureID = useMain ? uint32_t(texture->GetMainTextureID()) : uint32_t(texture->GetTextureID());
    info.dimension = texture->GetDimension();
    info.vrUsage = 0;
    info.bindMultisampled = uint8_t(texture->IsMultisampledBinding() != 0);
    info.texelSizeX = texture->GetStoredTexelSizeX();
    info.texelSizeY = texture->GetStoredTexelSizeY();
    info.width = float(useMain ? texture->GetWidth() : texture->GetDataWidth());
    info.height = float(useMain ? texture->GetHeight() : texture->GetDataHeight());
    const Vector4f decode = TextureDecodeVector(texture->GetUsageMode(), texture->GetActiveTextureColorSpace());
    info.decode[0] = decode.x;
    info.decode[1] = decode.y;
    info.decode[2] = decode.z;
    info.decode[3] = decode.w;
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a texture holds no references of its own
    else
    {
        // The order and names of these fields are the stored layout, so a change here changes what
        // saved textures mean.
        transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
        transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
        // The bool leaves the position off a boundary; padding it lets the subclass's fields start
        // aligned, on reading and writing alike.
        transfer.Align();
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Texture)

void Texture::RegisterClass()
{
    // Abstract, because GetWidth and GetHeight have no body here.
    RegisterObjectClassOf<Texture>("Texture", "", "Core", 27, kClassFlagAbstract, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
