/*
 * Holds a recorded command stream and refills its variable values before a replay. FetchValues
 * gathers one call's values into a packed buffer that ApplyValues later writes into the stream;
 * PatchInPlace does both at once, straight into the bytes. All three walk the patches through
 * ForEachPatch, so the packed buffer carries no offsets: the order of the walk is its layout. The
 * constructor drops patches that would reach past the stream, which lets the later writes go
 * without bounds checks.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TextureBinding.h"

namespace
{
// The elements of one float, vector or matrix patch into destination: what its source holds of
// them, then zeros (identity matrices for the matrix kind).
void FetchPatchValue(int kind, const DisplayListValuePatch& patch, const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins,
                     uint8_t* destination)
{
    // Counts below are in elements, offsets in bytes; kind must be one of the three value kinds.
    const uint32_t element = kDisplayListElementSize[kind];
    const uint32_t wanted = patch.elementCount;
    uint32_t copied = 0;
    if (DisplayListSource::IsBuiltin(patch.source))
    {
        const uint32_t index = DisplayListSource::BuiltinIndex(patch.source);
        const uint8_t* table = nullptr;
        uint64_t tableBytes = 0;
        // The index test has to come before the subtraction below, which would otherwise wrap
        // around in unsigned arithmetic. An index out of range, or another kind, leaves the table
        // null and its size 0, so nothing is copied and the fill at the end supplies the whole
        // value.
        if (DisplayListSource::BuiltinKind(patch.source) == 1 && index < uint32_t(kBuiltinVectorCount))
        {
            table = reinterpret_cast<const uint8_t*>(&builtins.vectors[index]);
            tableBytes = uint64_t(kBuiltinVectorCount - index) * sizeof(Vector4f);
        }
        else if (DisplayListSource::BuiltinKind(patch.source) == 2 && index < uint32_t(kBuiltinMatrixCount))
        {
            table = reinterpret_cast<const uint8_t*>(&builtins.matrices[index]);
            tableBytes = uint64_t(kBuiltinMatrixCount - index) * sizeof(Matrix4x4f);
        }
        // Every element the table holds from the index on: never past its end.
        copied = uint32_t(std::min<uint64_t>(wanted, tableBytes / element));
        if (copied != 0)
            memcpy(destination, table, size_t(copied) * element);
    }
    else if (sheet != nullptr)
    {
        int64_t offset = -1;
        uint32_t stored = 0;
        if (DisplayListSource::IsByName(patch.source))
        {
            // A lookup by name takes offset and count from the sheet of this call, while a cached
            // source keeps those noted in the patch. A name the sheet lacks leaves the offset at
            // -1.
            const int index = sheet->FindPropertyInRange(FastPropertyName(DisplayListSource::NameOf(patch.source)), ShaderPropertyType(kind));
            if (index >= 0)
            {
                offset = sheet->GetValueOffset(index);
                stored = uint32_t(sheet->GetArraySize(index));
            }
        }
        else
        {
            offset = DisplayListSource::CachedOffset(patch.source);
            stored = patch.cachedCount;
        }
        // A cached offset was found in the sheet the recording saw: read from another, it counts
        // only when the whole range lies inside that sheet's values.
        if (offset >= 0 && uint64_t(offset) + uint64_t(stored) * element <= sheet->GetValueBytes())
        {
            // With 3 elements stored and 5 wanted, 3 are copied and 2 are left to the fill; with 5
            // stored and 3 wanted, the last 2 are ignored.
            copied = std::min(stored, wanted);
            if (copied != 0)
                memcpy(destination, sheet->GetValueData() + offset, size_t(copied) * element);
        }
    }
    // Elements without a source must still be written: under PatchInPlace the destination holds
    // the previous call's values, which would otherwise be replayed again.
    if (kind == DisplayListPatches::kMatrices)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        for (uint32_t i = copied; i < wanted; ++i)
            memcpy(destination + size_t(i) * element, &identity, element);
    }
    else if (copied < wanted)
        memset(destination + size_t(copied) * element, 0, size_t(wanted - copied) * element);
}

void FetchTextureBinding(const DisplayListTexturePatch& patch, const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins,
                         uint8_t* destination)
{
    // Stays all zeros for a built-in index out of range, a source given by name, a missing sheet,
    // or an offset whose binding would run past the sheet's values.
    TextureBinding binding = {};
    if (DisplayListSource::IsBuiltin(patch.source))
    {
        const uint32_t index = DisplayListSource::BuiltinIndex(patch.source);
        if (index < uint32_t(kBuiltinTextureCount))
        {
            Tessik::TextureBinding value = Tessik::TextureBinding::MakeEmpty();
            // Only the texture and its dimension come from the built-in table; unit and sampler
            // are the patch's own.
            value.textureID = builtins.textures[index].textureID;
            value.dimension = builtins.textures[index].dimension;
            MakeStreamTextureBinding(value, patch.unit, patch.sampler, binding);
        }
    }
    else if (!DisplayListSource::IsByName(patch.source) && sheet != nullptr)
    {
        const uint64_t offset = DisplayListSource::CachedOffset(patch.source);
        if (offset + sizeof(Tessik::TextureBinding) <= sheet->GetValueBytes())
            MakeStreamTextureBinding(sheet->GetTextureBindingAt(int(offset)), patch.unit, patch.sampler, binding);
    }
    memcpy(destination, &binding, sizeof(binding));
}

void FetchBufferValue(const DisplayListBufferPatch& patch, const ShaderPropertySheet* sheet, uint8_t* destination)
{
    uint32_t value = 0;
    if (sheet != nullptr)
    {
        // A negative cached offset means the value is looked up by name in this call's sheet. If
        // that finds nothing either, the word stays 0.
        const int64_t offset = patch.cachedOffset >= 0 ? patch.cachedOffset : sheet->FindBufferValueOffset(FastPropertyName(patch.nameID));
        if (offset >= 0 && uint64_t(offset) + 4 <= sheet->GetValueBytes())
            memcpy(&value, sheet->GetValueData() + offset, 4);
    }
    memcpy(destination, &value, 4);
}

// Visits every patch in the order a call sends its values, with the byte count each takes.
template<class Visit>
void ForEachPatch(const DisplayListPatches& patches, Visit visit)
{
    // The kind doubles as the index of the value list, so kFloats to kMatrices have to be
    // consecutive.
    for (int kind = DisplayListPatches::kFloats; kind <= DisplayListPatches::kMatrices; ++kind)
        for (const DisplayListValuePatch& patch : patches.values[kind])
            visit(kind, &patch, patch.offset, uint32_t(patch.elementCount) * kDisplayListElementSize[kind]);
    for (const DisplayListTexturePatch& patch : patches.textures)
        visit(int(DisplayListPatches::kTextures), &patch, patch.offset, uint32_t(sizeof(TextureBinding)));
    for (const DisplayListBufferPatch& patch : patches.buffers)
        visit(int(DisplayListPatches::kBuffers), &patch, patch.offset, 4u);
}

// The patch pointer has lost its type and kind alone says what to cast it back to, so both must
// come from the same visit of ForEachPatch.
void FetchOne(int kind, const void* patch, const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins, uint8_t* destination)
{
    if (kind <= DisplayListPatches::kMatrices)
        FetchPatchValue(kind, *static_cast<const DisplayListValuePatch*>(patch), sheet, builtins, destination);
    else if (kind == DisplayListPatches::kTextures)
        FetchTextureBinding(*static_cast<const DisplayListTexturePatch*>(patch), sheet, builtins, destination);
    else
        FetchBufferValue(*static_cast<const DisplayListBufferPatch*>(patch), sheet, destination);
}
}

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, uint32_t size, const DisplayListRecordingContext& context)
    : GfxDisplayList(kMemGfxDevice), m_Client(client), m_SetsShaders(context.shadersSet), m_StencilRefBits(context.stencilRefBits)
{
    // The size of the copy does not change after this, so the offsets checked below stay valid for
    // the life of the list.
    m_Bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    for (int kind = 0; kind < 3; ++kind)
        m_Patches.values[kind] = context.patches.values[kind];
    m_Patches.textures = context.patches.textures;
    m_Patches.buffers = context.patches.buffers;
    for (int kind = 0; kind < DisplayListPatches::kKindCount; ++kind)
        m_Patches.totals[kind] = context.patches.totals[kind];
    // A patch that would write outside the bytes is dropped with the values it would take, so
    // that no call writes past them.
    for (int kind = 0; kind < 3; ++kind)
    {
        auto& list = m_Patches.values[kind];
        // Walking backwards, an erase moves only entries that were already checked.
        for (size_t i = list.size(); i-- > 0;)
            if (list[i].offset + uint64_t(list[i].elementCount) * kDisplayListElementSize[kind] > size)
            {
                // Value totals count elements, not patches: dropping a patch of 4 elements takes 4
                // off. The count is read before the erase removes the entry.
                m_Patches.totals[kind] -= list[i].elementCount;
                list.erase(list.begin() + i);
            }
    }
    for (size_t i = m_Patches.textures.size(); i-- > 0;)
        if (m_Patches.textures[i].offset + sizeof(TextureBinding) > size)
            m_Patches.textures.erase(m_Patches.textures.begin() + i);
    // In a stream of 64 bytes a buffer patch at offset 60 just fits, while one at 61 would end at
    // 65 and is dropped.
    for (size_t i = m_Patches.buffers.size(); i-- > 0;)
        if (m_Patches.buffers[i].offset + 4 > size)
            m_Patches.buffers.erase(m_Patches.buffers.begin() + i);
    // These two totals count patches, so they are taken from the lists once the dropping is done.
    m_Patches.totals[DisplayListPatches::kTextures] = m_Patches.textures.size();
    m_Patches.totals[DisplayListPatches::kBuffers] = m_Patches.buffers.size();
    // The pointers are copied without AddRef because the context's references pass to this list;
    // releasing them through the context as well would give them back twice.
    m_CalledLists.assign(context.calledLists.begin(), context.calledLists.end());
    // A mask of 0x21 sets entries 0 and 5; bits above the sixth are ignored.
    for (int s = 0; s < 6; ++s)
        m_ActiveStages[s] = (context.activeStages >> s) & 1u;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    // Gives back the references taken over from the context. One of these may be the last, which
    // destroys the called list here and releases its own called lists in turn.
    for (ThreadedDisplayList* called : m_CalledLists)
        called->Release();
}

uint32_t ThreadedDisplayList::GetActiveStages() const
{
    uint32_t stages = 0;
    for (int s = 0; s < 6; ++s)
        stages |= uint32_t(m_ActiveStages[s] != 0) << s;
    return stages;
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* sheet)
{
    m_Client.CallDisplayList(*this, sheet);
}

void ThreadedDisplayList::FetchValues(const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins, uint8_t* out) const
{
    ForEachPatch(m_Patches, [&](int kind, const void* patch, uint64_t, uint32_t bytes) {
        FetchOne(kind, patch, sheet, builtins, out);
        // Moves on by the patch's full size even when its source was absent, since defaults were
        // written there; later values keep their places.
        out += bytes;
    });
}

void ThreadedDisplayList::ApplyValues(const uint8_t* values)
{
    // The values must have been fetched from this same list: nothing in the buffer tells which
    // patch a byte belongs to.
    ForEachPatch(m_Patches, [&](int, const void*, uint64_t offset, uint32_t bytes) {
        memcpy(m_Bytes.data() + offset, values, bytes);
        values += bytes;
    });
}

void ThreadedDisplayList::PatchInPlace(const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins)
{
    ForEachPatch(m_Patches, [&](int kind, const void* patch, uint64_t offset, uint32_t) { FetchOne(kind, patch, sheet, builtins, m_Bytes.data() + offset); });
}

void ThreadedDisplayList::HoldCalledLists() const
{
    // Adds one reference per entry, so a list entered twice is held twice. Without them the
    // replayed calls would use up the references that the destructor gives back.
    for (ThreadedDisplayList* called : m_CalledLists)
        called->AddRef();
}
