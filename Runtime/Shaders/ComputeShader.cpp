/*
 * Turns stored kernel sources into device programs, gathers the values and resources they need,
 * and dispatches them. MakeKernels picks the variant that fits the device, loads its kernels and
 * lays out their constant buffers in one block of CPU memory. The setters write into that block or
 * into per-kernel slots, and a 32-bit mask tracks which buffers changed. A dispatch first fills in
 * names still open to the shader context, then validates, uploads and binds. Setting a name
 * directly closes it to the context until the kernels are made again.
 */
#include "Runtime/Shaders/ComputeShader.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/TextureBinding.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI ComputeShader::s_TypeRecord;

namespace
{
constexpr uint32_t kComputeShaderCapsBit = 0x4000u;
// These two tag the entries of a kernel's globalResources, so SetGlobalResources knows which kind
// of property to look up.
constexpr int kComputeGlobalTexture = 3;
constexpr int kComputeGlobalBuffer = 4;

bool ComputeShaderSupported()
{
    return (GraphicsCaps::Instance().shaderCapsFlags & kComputeShaderCapsBit) != 0;
}

bool IsOpenGLFamilyRenderer(int api)
{
    return api == kGfxRendererOpenGLES20 || api == kGfxRendererOpenGLES3x || api == kGfxRendererOpenGLESExtra;
}

// OpenGL ES levels 1-4 and desktop levels 5-12 never stand in for each other.
int GLLevelFamily(int level)
{
    // Levels outside 1 to 4, 0 included, count as the second family.
    return level >= 1 && level <= 4 ? 0 : 1;
}

// The bytes a value parameter takes in its buffer.
uint32_t ComputeParameterSize(const ComputeShader::ConstantBufferParam& p)
{
    // A matrix takes 16 bytes per column: four columns give 64, and an array of three such
    // matrices 192. A lone vector is packed, so three columns take 12 bytes, but in an array each
    // element fills a 16-byte slot, so three floats take 48.
    if (p.rows >= 2)
        return 16u * uint32_t(std::max(p.columns, 0)) * uint32_t(p.arraySize > 0 ? p.arraySize : 1);
    if (p.arraySize <= 0)
        return 4u * uint32_t(std::max(p.columns, 0));
    return 16u * uint32_t(p.arraySize);
}

// The device describes vectors by rows with one column and gives every value an array size of at
// least 1; the stored layout has vectors in columns and 0 for no array.
ComputeShader::ConstantBufferParam ComputeParameterOf(const ComputeKernelUniform& u)
{
    // More than one column marks a matrix, whose rows and columns stay as they are. A vector of 3
    // rows and 1 column becomes 1 row and 3 columns.
    const bool matrix = u.columns > 1;
    // Types 0 and 1 pass through and any other becomes 5, which SetValueParam converts as unsigned
    // when the value comes from the globals.
    const int32_t type = u.type == 0 ? 0 : u.type == 1 ? 1 : 5;
    return ComputeShader::ConstantBufferParam{u.nameID, type, u.location, u.arraySize > 1 ? u.arraySize : 0, matrix ? u.rows : 1,
                                              matrix ? u.columns : u.rows};
}

void LogKernelOnce(const core::string& message, InstanceID instanceID)
{
    LogMessageOnce(message, kError, instanceID);
}

// The device skins through the built-in compute shader with these, installed before main.
const RunBeforeMain s_ComputeSkinningHookInstaller([] {
    // The shader travels between the hooks as a void pointer, so each one casts it back to the
    // type findShader returned. Values and buffers are set as direct ones, which closes their
    // names to the shader context.
    ComputeSkinningHooks& hooks = GetComputeSkinningHooks();
    hooks.findShader = [] { return static_cast<void*>(GetBuiltinResourceManager().GetResource<ComputeShader>("internalskinning.compute")); };
    hooks.setValue = [](void* shader, int32_t nameID, size_t byteCount, const void* data) {
        static_cast<ComputeShader*>(shader)->SetValueParam(nameID, byteCount, data, false);
    };
    hooks.setBuffer = [](void* shader, int kernel, int32_t nameID, uint32_t handle) {
        static_cast<ComputeShader*>(shader)->SetBufferParam(kernel, nameID, handle, false);
    };
    hooks.dispatch = [](void* shader, int kernel, int x, int y, int z) { static_cast<ComputeShader*>(shader)->Dispatch(kernel, x, y, z); };
});
}

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

ComputeShader::~ComputeShader()
{
    ReleaseKernels();
}

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the sources are transferred, under the name "m_Variants"; the runtime variants and
    // their programs are rebuilt from them by MakeKernels.
    transfer.Transfer(m_Sources, "m_Variants");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ComputeShader)

void ComputeShader::RegisterClass()
{
    RegisterObjectClassOf<ComputeShader>("ComputeShader", "", "Core", 72, kClassFlagNone);
}

void ComputeShader::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // The sources are filled by now, so the kernels can be built from them.
    MakeKernels();
}

void ComputeShader::SetVariantSources(const std::vector<ComputeShaderVariantSource>& sources)
{
    m_Sources = sources;
    MakeKernels();
}

// With m_Current at -1, FindKernel and FindKernelAt find nothing until MakeKernels chooses a
// variant again.
void ComputeShader::ReleaseKernels()
{
    if (!IsGfxDevice())
    {
        m_Variants.clear();
        m_Current = -1;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    for (Variant& variant : m_Variants)
        for (Kernel& kernel : variant.kernels)
            device.DestroyComputeProgram(kernel.program);
    if (!m_ConstantIDs.empty())
        device.DestroyComputeConstantBuffers(int(m_ConstantIDs.size()), m_ConstantIDs.data());
    m_ConstantIDs.clear();
    m_Variants.clear();
    m_Current = -1;
}

// Rebuilds all runtime state from m_Sources. Every source gets a variant with its kernel names,
// but only the chosen one has its kernels loaded. Values and bindings set earlier are lost, and
// names closed to the shader context are open again.
void ComputeShader::MakeKernels()
{
    ReleaseKernels();
    m_GlobalValues.clear();
    m_ConstantData.clear();
    m_ConstantOffsets.clear();
    m_ConstantSizes.clear();
    m_DirtyMask = 0;
    for (const ComputeShaderVariantSource& source : m_Sources)
    {
        Variant variant;
        variant.api = source.m_Api;
        variant.level = source.m_Level;
        for (const ComputeShaderKernelSource& kernelSource : source.m_Kernels)
        {
            Kernel kernel;
            kernel.name = kernelSource.m_Name;
            variant.kernels.push_back(std::move(kernel));
        }
        m_Variants.push_back(std::move(variant));
    }
    // This call may append to m_Variants, so it must come after the loop that fills it. Nothing
    // below appends again, which keeps the reference valid; later calls use the index.
    Variant& current = GetCompatibleVariant(kCurrentDeviceApi, 0);
    m_Current = int(&current - m_Variants.data());
    // Without a device the chosen variant keeps its kernel names but gets no programs.
    if (!IsGfxDevice())
        return;
    const ComputeShaderVariantSource* source = nullptr;
    for (const ComputeShaderVariantSource& s : m_Sources)
        if (s.m_Api == current.api && s.m_Level == current.level)
        {
            source = &s;
            break;
        }
    // No source matches when the variant is the empty one GetCompatibleVariant appends; it has no
    // kernels to load.
    if (source == nullptr)
        return;
    // Kernels were added in the order of their sources, so one index pairs them.
    for (size_t i = 0; i < current.kernels.size(); ++i)
        LoadKernel(current.kernels[i], source->m_Kernels[i], current);
    // A later kernel may have added buffers that earlier kernels' lists do not reach. The device
    // update takes one binding per buffer of the variant, so the lists are filled up with -1,
    // meaning not used by this kernel.
    for (Kernel& kernel : current.kernels)
        kernel.constantBufferBindings.resize(current.constantBuffers.size(), -1);

    // One block of data for all constant buffers, each at a 16-byte aligned offset.
    uint32_t offset = 0;
    for (const ConstantBuffer& buffer : current.constantBuffers)
    {
        m_ConstantOffsets.push_back(offset);
        m_ConstantSizes.push_back(buffer.size);
        // Sizes are rounded up to the next multiple of 16: buffers of 20 and 64 bytes start at 0
        // and 32, and the block takes 96.
        offset += (buffer.size + 15u) & ~15u;
        for (const ConstantBufferParam& p : buffer.params)
        {
            // The kind the sheet is searched for in SetGlobalValues: 2 for a matrix, 1 for a
            // vector, 0 for a single float.
            const int32_t type = p.rows >= 2 ? 2 : p.columns > 1 ? 1 : 0;
            // A name present in two buffers keeps its first entry, in line with SetValueParam,
            // which stops at the first match.
            m_GlobalValues.emplace(p.nameID, GlobalValue{type, p.arraySize});
        }
    }
    m_ConstantData.assign(offset, 0);
    m_ConstantIDs.assign(current.constantBuffers.size(), 0);
    if (!m_ConstantIDs.empty())
        GetGfxDevice().CreateComputeConstantBuffers(int(m_ConstantIDs.size()), m_ConstantSizes.data(), m_ConstantIDs.data());
    // All buffers start dirty, so the first dispatch that binds one uploads it even if no value
    // was set. Three buffers give 0b111. Shifting a 32-bit 1 by 32 is undefined, hence the
    // separate case.
    m_DirtyMask = current.constantBuffers.size() >= 32 ? ~0u : (1u << current.constantBuffers.size()) - 1u;
}

// Creates one kernel's program and records where its declarations bind. Constant buffers are
// shared by name across the variant: the first kernel to declare one sets its size and members,
// and later ones add only their binding. On failure the kernel keeps its place with a null
// program, so other indices do not shift and PrepareKernelForDispatch reports it as invalid.
bool ComputeShader::LoadKernel(Kernel& kernel, const ComputeShaderKernelSource& source, Variant& variant)
{
    GfxDevice& device = GetGfxDevice();
    kernel.program = device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(source.m_Source.c_str()), source.m_Source.size());
    if (kernel.program == nullptr)
        return false;
    ComputeKernelResources resources;
    device.ResolveComputeProgramResources(kernel.program, resources, false);

    // A declaration that does not fit the kernel's slots, or a value that would be written past
    // its buffer, makes the kernel invalid: nothing of it is ever bound or written.
    bool fits = resources.textures.size() <= size_t(kMaxTextures) && resources.buffers.size() + resources.images.size() <= size_t(kMaxRandomWrites);
    for (const ComputeKernelConstantBuffer& declared : resources.constantBuffers)
    {
        auto found = std::find_if(variant.constantBuffers.begin(), variant.constantBuffers.end(),
                                  [&](const ConstantBuffer& b) { return b.nameID == declared.nameID; });
        if (found == variant.constantBuffers.end())
        {
            // The dirty mask has one bit per buffer, so a 33rd could not be tracked and the kernel
            // is refused.
            if (variant.constantBuffers.size() >= 32)
            {
                fits = false;
                break;
            }
            ConstantBuffer buffer;
            buffer.nameID = declared.nameID;
            buffer.size = declared.size;
            for (const ComputeKernelUniform& member : declared.members)
                buffer.params.push_back(ComputeParameterOf(member));
            variant.constantBuffers.push_back(std::move(buffer));
            found = variant.constantBuffers.end() - 1;
        }
        const size_t index = size_t(found - variant.constantBuffers.begin());
        // The sum is taken in 64 bits, so a large offset cannot wrap it below the size. A 16-byte
        // value at offset 60 of a 64-byte buffer ends at 76 and is refused.
        for (const ConstantBufferParam& p : found->params)
            if (p.offset < 0 || uint64_t(p.offset) + ComputeParameterSize(p) > found->size)
                fits = false;
        if (kernel.constantBufferBindings.size() <= index)
            kernel.constantBufferBindings.resize(index + 1, -1);
        kernel.constantBufferBindings[index] = declared.binding;
    }
    if (!fits)
    {
        device.DestroyComputeProgram(kernel.program);
        kernel.program = nullptr;
        return false;
    }
    for (const ComputeKernelTexture& t : resources.textures)
    {
        kernel.textures.push_back(TextureParam{t.nameID, t.dimension, t.unit, t.sampler});
        kernel.globalResources[t.nameID] = kComputeGlobalTexture;
    }
    // Storage buffers are written by kernels on this device: they bind as random-write buffer targets.
    for (const ComputeKernelBuffer& b : resources.buffers)
    {
        // The dimension of -1 means ValidateKernelBindings accepts whatever dimension is set.
        kernel.randomWrites.push_back(RandomWriteParam{b.nameID, -1, b.binding});
        kernel.globalResources[b.nameID] = kComputeGlobalBuffer;
    }
    for (const ComputeKernelImage& image : resources.images)
    {
        kernel.randomWrites.push_back(RandomWriteParam{image.nameID, -1, image.binding});
        // Marks the slot as a texture from the start, so validation asks for a texture even if
        // nothing was ever set. The index is that of the entry just added.
        kernel.randomWriteTargets[kernel.randomWrites.size() - 1].flags = kRandomWriteTexture;
        kernel.globalResources[image.nameID] = kComputeGlobalTexture;
    }
    kernel.uniforms = resources.uniforms;
    return true;
}

// Returns the variant for an api and level, and appends an empty one if none fits, so references
// into m_Variants may be invalid afterwards. Asking for the current device allows a lower OpenGL
// level as a fallback; an explicit api and level must match exactly in the OpenGL family.
ComputeShader::Variant& ComputeShader::GetCompatibleVariant(int api, int level)
{
    const bool current = api == kCurrentDeviceApi;
    if (current)
    {
        api = IsGfxDevice() ? GetGfxDevice().GetRenderer() : 0;
        level = IsOpenGLFamilyRenderer(api) ? GraphicsCaps::Instance().gles.level : 0;
    }
    if (IsOpenGLFamilyRenderer(api))
    {
        Variant* best = nullptr;
        for (Variant& variant : m_Variants)
        {
            if (variant.api != api)
                continue;
            if (variant.level == level)
                return variant;
            // Keeps the highest level below the device's own within the same family. A device at
            // level 7 with variants at 3, 5 and 6 gets 6; with only 3 it gets none, as 3 is in the
            // other family.
            if (current && variant.level < level && GLLevelFamily(variant.level) == GLLevelFamily(level) &&
                (best == nullptr || variant.level > best->level))
                best = &variant;
        }
        if (best != nullptr)
            return *best;
    }
    else
    {
        // Outside the OpenGL family the level is not compared, and the first variant of the api is
        // taken.
        for (Variant& variant : m_Variants)
            if (variant.api == api)
                return variant;
    }
    // Nothing fits: an empty variant, so that every kernel check fails with its message.
    // Appending may move the variants: the current one is kept by index.
    Variant empty;
    empty.api = api;
    empty.level = level;
    m_Variants.push_back(std::move(empty));
    return m_Variants.back();
}

int ComputeShader::FindKernel(const char* name) const
{
    if (m_Current < 0)
        return -1;
    const std::vector<Kernel>& kernels = m_Variants[m_Current].kernels;
    for (size_t i = 0; i < kernels.size(); ++i)
        if (kernels[i].name == name)
            return int(i);
    return -1;
}

// Turns a kernel index into a pointer, or null when it is out of range or no variant is chosen.
// The pointer reaches into m_Variants and is valid only until the kernels are made again or a
// variant is appended.
ComputeShader::Kernel* ComputeShader::FindKernelAt(int kernel)
{
    if (m_Current < 0 || kernel < 0 || size_t(kernel) >= m_Variants[m_Current].kernels.size())
        return nullptr;
    return &m_Variants[m_Current].kernels[kernel];
}

// Writes a value to the first constant buffer member of that name, or, if there is none, sends it
// to each loaded kernel that declares it as a loose uniform. An unknown name does nothing and
// still returns true.
bool ComputeShader::SetValueParam(int32_t nameID, size_t byteCount, const void* data, bool fromGlobal)
{
    // A directly set name leaves the map, so dispatches stop overwriting it from the context.
    // Values from the globals must not erase: SetGlobalValues is walking this map when it calls
    // here.
    if (!fromGlobal)
        m_GlobalValues.erase(nameID);
    if (m_Current < 0 || data == nullptr)
        return true;
    Variant& variant = m_Variants[m_Current];
    for (size_t b = 0; b < variant.constantBuffers.size(); ++b)
    {
        const ConstantBuffer& buffer = variant.constantBuffers[b];
        for (const ConstantBufferParam& p : buffer.params)
        {
            if (p.nameID != nameID)
                continue;
            // The shorter size counts: a 16-byte vector given to a three-float member writes 12
            // bytes, and data shorter than the member leaves its tail unchanged.
            const size_t size = std::min<size_t>(ComputeParameterSize(p), byteCount);
            std::vector<uint8_t> converted;
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            if (fromGlobal && (p.type == 1 || p.type == 4 || p.type == 5))
            {
                // Global values are floats: integer parameters take them as numbers, word by word.
                converted.resize(size);
                for (size_t i = 0; i + 4 <= size; i += 4)
                {
                    float value;
                    memcpy(&value, bytes + i, 4);
                    if (p.type == 5)
                    {
                        // The cast drops the fraction, so 3.7 is stored as 3. Directly set values
                        // skip this and are copied bit for bit.
                        const uint32_t u = uint32_t(value);
                        memcpy(&converted[i], &u, 4);
                    }
                    else
                    {
                        const int32_t s = int32_t(value);
                        memcpy(&converted[i], &s, 4);
                    }
                }
                bytes = converted.data();
            }
            uint8_t* target = m_ConstantData.data() + m_ConstantOffsets[b] + uint32_t(p.offset);
            const uint32_t bit = b < 32 ? 1u << b : 0u;
            // A clean buffer is marked for upload only when the bytes differ. One already marked
            // needs no comparison, since it is uploaded anyway.
            if ((m_DirtyMask & bit) != 0 || memcmp(target, bytes, size) != 0)
            {
                memcpy(target, bytes, size);
                m_DirtyMask |= bit;
            }
            return true;
        }
    }
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    if (device == nullptr)
        return true;
    // Loose uniforms have no copy in the constant block, so they go to the device at once. They
    // are not in m_GlobalValues either, so the shader context does not supply them.
    for (Kernel& kernel : variant.kernels)
        for (const ComputeKernelUniform& uniform : kernel.uniforms)
            if (uniform.nameID == nameID && kernel.program != nullptr)
                device->SetComputeUniform(kernel.program, uniform, byteCount, data);
    return true;
}

// Stores a texture in the kernel slots of that name, both sampled and random-write. An index out
// of range returns false without a message, unlike SetBufferParam.
bool ComputeShader::SetTextureParam(int kernelIndex, int32_t nameID, uint32_t textureID, int dimension, bool fromGlobal,
                                    bool textureLacksRandomWrite)
{
    Kernel* kernel = FindKernelAt(kernelIndex);
    if (kernel == nullptr)
        return false;
    if (!fromGlobal)
        kernel->globalResources.erase(nameID);
    // An unsampleable texture is not stored: the slots keep what they held, yet the call succeeds.
    if (textureID != 0)
        if (Texture* texture = Texture::FindByTextureID(textureID); texture != nullptr && texture->IsUnsampleable())
            return true;
    for (size_t i = 0; i < kernel->textures.size(); ++i)
        if (kernel->textures[i].nameID == nameID)
        {
            kernel->textureIDs[i] = textureID;
            kernel->textureDimensions[i] = dimension;
        }
    for (size_t i = 0; i < kernel->randomWrites.size(); ++i)
    {
        if (kernel->randomWrites[i].nameID != nameID)
            continue;
        // Reached only when the name is a random-write slot, so a texture without that usage can
        // still be set for sampling.
        if (textureLacksRandomWrite)
        {
            ErrorString(Format("Attempting to bind Texture ID %d as UAV, the texture wasn't created with the UAV usage flag set!", int(textureID)).c_str());
            return false;
        }
        RandomWriteTarget& target = kernel->randomWriteTargets[i];
        target.texture = textureID;
        target.dimension = dimension;
        // The flag tells validation and binding to read the slot's texture; SetBufferParam clears
        // it to select the buffer.
        target.flags |= kRandomWriteTexture;
        break;
    }
    return true;
}

bool ComputeShader::SetBufferParam(int kernelIndex, int32_t nameID, uint32_t handle, bool fromGlobal)
{
    Kernel* kernel = FindKernelAt(kernelIndex);
    if (kernel == nullptr)
    {
        ErrorStringObject(Format("Kernel index (%i) out of range", kernelIndex).c_str(), GetInstanceID());
        return false;
    }
    if (!fromGlobal)
        kernel->globalResources.erase(nameID);
    for (size_t i = 0; i < kernel->buffers.size(); ++i)
        if (kernel->buffers[i].nameID == nameID)
        {
            kernel->bufferHandles[i] = handle;
            break;
        }
    for (size_t i = 0; i < kernel->randomWrites.size(); ++i)
        if (kernel->randomWrites[i].nameID == nameID)
        {
            kernel->randomWriteTargets[i].buffer = handle;
            // The texture id stays in the slot but is ignored while the flag is clear.
            kernel->randomWriteTargets[i].flags &= ~kRandomWriteTexture;
            break;
        }
    return true;
}

// Checks that every slot of the kernel is filled and every declared dimension matches, stopping at
// the first failure. It must run after the global values and resources are applied, because those
// may fill the slots it tests.
bool ComputeShader::ValidateKernelBindings(int kernelIndex)
{
    Kernel* kernel = FindKernelAt(kernelIndex);
    if (kernel == nullptr)
        return false;
    const InstanceID id = GetInstanceID();
    auto notSet = [&](int32_t nameID) {
        LogKernelOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) is not set", GetName(), FastPropertyName::GetName(nameID),
                             kernelIndex),
                      id);
        return false;
    };
    for (size_t i = 0; i < kernel->textures.size(); ++i)
    {
        const TextureParam& p = kernel->textures[i];
        if (kernel->textureIDs[i] == 0)
            return notSet(p.nameID);
        // A declared dimension of -1 accepts any texture.
        if (p.dimension != -1 && p.dimension != kernel->textureDimensions[i])
        {
            LogKernelOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) has mismatching texture dimension (expected %d, got %d)",
                                 GetName(), FastPropertyName::GetName(p.nameID), kernelIndex, p.dimension, kernel->textureDimensions[i]),
                          0);
            return false;
        }
    }
    for (size_t i = 0; i < kernel->buffers.size(); ++i)
        if (kernel->bufferHandles[i] == 0)
            return notSet(kernel->buffers[i].nameID);
    for (size_t i = 0; i < kernel->randomWrites.size(); ++i)
    {
        const RandomWriteParam& p = kernel->randomWrites[i];
        const RandomWriteTarget& target = kernel->randomWriteTargets[i];
        // The flag decides which half of the target is tested. A buffer whose name contains
        // "_counterBuf" may stay unset; PrepareKernelForDispatch then leaves it out of the
        // bindings.
        if ((target.flags & kRandomWriteTexture) != 0)
        {
            if (target.texture == 0)
                return notSet(p.nameID);
            if (p.dimension != -1 && p.dimension != target.dimension)
            {
                LogKernelOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) has mismatching output texture dimension (expected %d, "
                                     "got %d)",
                                     GetName(), FastPropertyName::GetName(p.nameID), kernelIndex, p.dimension, target.dimension),
                              0);
                return false;
            }
        }
        else if (target.buffer == 0 && strstr(FastPropertyName::GetName(p.nameID), "_counterBuf") == nullptr)
            return notSet(p.nameID);
    }
    return true;
}

void ComputeShader::SetBuiltinValue(int32_t nameID, const GlobalValue& global)
{
    if (!IsGfxDevice())
        return;
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // A built-in name holds a tag and an index in one number; the mask separates them.
    const int32_t tag = nameID & kBuiltinNameTagMask;
    const int index = nameID & ~kBuiltinNameTagMask;
    const int wanted = std::max(global.arraySize, 1);
    if (tag == kBuiltinVectorNameTag && index < kBuiltinVectorCount)
    {
        // The smallest of three limits applies: what the parameter asks for, the length of the
        // built-in's run, and the vectors left in the block. A parameter of 8 over a run of 4
        // copies at most 4 vectors, 64 bytes.
        const int count = std::min({wanted, int(GetBuiltinVectorCount(index)), kBuiltinVectorCount - index});
        SetValueParam(nameID, size_t(count) * 16, &values.vectors[index], true);
    }
    else if (tag == kBuiltinMatrixNameTag && index < kBuiltinMatrixCount)
    {
        const int count = std::min({wanted, int(GetBuiltinMatrixCount(index)), kBuiltinMatrixCount - index});
        SetValueParam(nameID, size_t(count) * 64, &values.matrices[index], true);
    }
}

void ComputeShader::SetGlobalValues(ShaderContext& context)
{
    const ShaderPropertySheet& sheet = context.m_Properties;
    // Setting a value from the globals never removes an entry, so the map can be walked directly.
    for (const auto& [nameID, global] : m_GlobalValues)
    {
        if (IsBuiltinPropertyName(nameID))
        {
            SetBuiltinValue(nameID, global);
            continue;
        }
        int type = global.type;
        int index = sheet.FindPropertyInRange(FastPropertyName(nameID), ShaderPropertyType(type));
        // A vector parameter may be fed from a matrix property of the same name. An array of four
        // vectors then takes the 64 bytes of one matrix, and SetValueParam cuts what does not fit.
        if (index < 0 && type == 1)
        {
            index = sheet.FindPropertyInRange(FastPropertyName(nameID), kShaderPropMatrix);
            type = 2;
        }
        // A name the context lacks keeps the value it had in the constant block.
        if (index < 0)
            continue;
        // A size of 0 means no array and counts as one element. A parameter of 8 over a sheet
        // array of 5 takes 5, and its other elements stay as they were.
        const int count = std::min(std::max(global.arraySize, 1), std::max(sheet.GetArraySize(index), 1));
        const float* values = sheet.GetValuePtr(index);
        if (type == 1)
            SetValueParam(nameID, size_t(count) * 16, values, true);
        else if (type == 2)
            SetValueParam(nameID, size_t(count) * 64, values, true);
        else if (global.arraySize <= 0)
            SetValueParam(nameID, 4, values, true);
        else
        {
            // Each float of an array starts a 16-byte slot.
            std::vector<float> slots(size_t(count) * 4, 0.0f);
            // Values 1 and 2 become 1, 0, 0, 0, 2, 0, 0, 0.
            for (int i = 0; i < count; ++i)
                slots[size_t(i) * 4] = values[i];
            SetValueParam(nameID, slots.size() * 4, slots.data(), true);
        }
    }
}

void ComputeShader::SetGlobalResources(Kernel& kernel, int index, ShaderContext& context)
{
    const ShaderPropertySheet& sheet = context.m_Properties;
    // Copied: the setters below leave the map as it is, but the walk must not depend on that.
    const std::map<int32_t, int32_t> globals = kernel.globalResources;
    for (const auto& [nameID, type] : globals)
    {
        // A name missing from the context leaves its slot unchanged, so the resource of an earlier
        // dispatch stays bound.
        if (type == kComputeGlobalBuffer)
        {
            const int found = sheet.FindPropertyInRange(FastPropertyName(nameID), kShaderPropBuffer);
            if (found >= 0)
                SetBufferParam(index, nameID, sheet.GetBufferValue(found), true);
        }
        else if (const Tessik::TextureBinding* binding = sheet.FindTextureBinding(FastPropertyName(nameID)))
            SetTextureParam(index, nameID, binding->textureID, binding->dimension, true, false);
    }
}

// Does everything a dispatch needs short of starting it: checks support, index and program, fills
// in context values, validates, then uploads and binds. It returns false as soon as a check fails.
// A null context means the global one.
bool ComputeShader::PrepareKernelForDispatch(int kernelIndex, ShaderContext* context)
{
    const InstanceID id = GetInstanceID();
    if (!ComputeShaderSupported())
    {
        LogKernelOnce("Platform does not support compute shaders", id);
        return false;
    }
    Kernel* kernel = FindKernelAt(kernelIndex);
    if (kernel == nullptr)
    {
        LogKernelOnce(Format("Kernel index (%i) out of range", kernelIndex), id);
        return false;
    }
    if (kernel->program == nullptr)
    {
        LogKernelOnce(Format("Kernel at index (%i) is invalid", kernelIndex), id);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    device.EndComputeEncoding();
    ShaderContext& sheetContext = context != nullptr ? *context : GetGlobalShaderContext();
    SetGlobalValues(sheetContext);
    SetGlobalResources(*kernel, kernelIndex, sheetContext);
    if (!ValidateKernelBindings(kernelIndex))
        return false;
    // Set only after validation, so a kernel with missing bindings does not replace the device's
    // current program.
    device.SetComputeProgram(kernel->program);

    const Variant& variant = m_Variants[m_Current];
    // The mask names the buffers whose bytes changed since their last upload. The id, size, offset
    // and binding lists all run parallel to the variant's buffers, which MakeKernels arranges.
    if (!variant.constantBuffers.empty())
        device.UpdateComputeConstantBuffers(int(variant.constantBuffers.size()), m_ConstantIDs.data(), m_DirtyMask, m_ConstantData.data(),
                                            m_ConstantSizes.data(), m_ConstantOffsets.data(), kernel->constantBufferBindings.data());

    ComputeResourceBindings bindings;
    for (size_t i = 0; i < kernel->textures.size(); ++i)
    {
        const TextureParam& p = kernel->textures[i];
        bindings.textures.push_back(ComputeResourceBindings::Texture{kernel->textureIDs[i], p.unit, p.sampler < 0 ? 0xFFFFFFFFu : uint32_t(p.sampler),
                                                                     kernel->textureDimensions[i]});
    }
    for (size_t i = 0; i < kernel->buffers.size(); ++i)
        bindings.buffers.push_back(ComputeResourceBindings::Buffer{kernel->bufferHandles[i], uint32_t(kernel->buffers[i].binding), kComputeNoCounter});
    for (size_t i = 0; i < kernel->randomWrites.size(); ++i)
    {
        const RandomWriteTarget& target = kernel->randomWriteTargets[i];
        const uint32_t binding = uint32_t(kernel->randomWrites[i].binding);
        // Textures and storage buffers share the images list, and the flag added to the binding
        // tells them apart. Unset buffers are skipped; after validation these can only be the
        // "_counterBuf" ones.
        if ((target.flags & kRandomWriteTexture) != 0)
            bindings.images.push_back(ComputeResourceBindings::Image{target.texture, binding | kRandomWriteTexture, kComputeNoCounter});
        else if (target.buffer != 0)
            bindings.images.push_back(ComputeResourceBindings::Image{target.buffer, binding, kComputeNoCounter});
    }
    device.UpdateComputeResources(bindings);
    return true;
}

bool ComputeShader::Dispatch(int kernel, int x, int y, int z, ShaderContext* context)
{
    if (!PrepareKernelForDispatch(kernel, context))
        return false;
    // This check comes after preparation, so uploads and bindings have been made by then.
    // Returning here leaves the dirty bits set, and the next dispatch uploads those buffers again.
    if (x < 1 || y < 1 || z < 1)
    {
        ErrorStringObject("Thread group size must be above zero", GetInstanceID());
        return false;
    }
    // Preparation succeeded, so the index is in range and the program is not null.
    GetGfxDevice().DispatchComputeProgram(m_Variants[m_Current].kernels[kernel].program, x, y, z);
    ClearDirtyConstantBuffers(kernel);
    return true;
}

bool ComputeShader::DispatchIndirect(int kernel, GfxBuffer* arguments, uint32_t offset, ShaderContext* context)
{
    // A device handed no arguments would read whatever its indirect binding last held.
    if (arguments == nullptr)
    {
        ErrorStringObject("DispatchIndirect: the arguments buffer is null; nothing is dispatched", GetInstanceID());
        return false;
    }
    // The group counts come from the arguments buffer on the device, so there is no check of them
    // here as in Dispatch.
    if (!PrepareKernelForDispatch(kernel, context))
        return false;
    GetGfxDevice().DispatchComputeProgramIndirect(m_Variants[m_Current].kernels[kernel].program, arguments, offset);
    ClearDirtyConstantBuffers(kernel);
    return true;
}

// Clears the dirty bits of the buffers this kernel binds. Others stay marked until a kernel that
// uses them is dispatched: with mask 0b111 and a kernel binding buffers 0 and 2, 0b010 remains.
void ComputeShader::ClearDirtyConstantBuffers(int kernelIndex)
{
    Kernel* kernel = FindKernelAt(kernelIndex);
    if (kernel == nullptr)
        return;
    for (size_t b = 0; b < kernel->constantBufferBindings.size() && b < 32; ++b)
        if (kernel->constantBufferBindings[b] >= 0)
            m_DirtyMask &= ~(1u << b);
}
