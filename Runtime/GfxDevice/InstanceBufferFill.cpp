/*
 * Fills per-instance shader constants into instance buffers, one property at a time, for a chunk
 * of instances. FillAll walks the layout, merges neighbouring builtin properties into blocks, and
 * hands each one to a filler for either the render loop or the draw API. The fillers only decide
 * where an instance's values come from; Write and Store do the stepping and the conversion to
 * float, half or integer. The same FillAll runs directly through FillInstanceBuffers or in a job
 * through ScheduleInstanceFill, which copies the layout and the buffer table first.
 */
#include "Runtime/GfxDevice/InstanceBufferFill.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/SpriteRenderNodeData.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace Instancing
{
namespace
{
// Null until SetSpriteRendererDrawCallback is called, and until then CheckSpriteInstancing refuses
// every node.
std::atomic<const void*> s_SpriteCallback{nullptr};

// Used as a value source, so it must hold as many floats as the largest supported property, the 32
// of a matrix pair.
const float kZeros[32] = {};
const float kOnes[4] = {1, 1, 1, 1};

void WarnUnhandled(const InstancedProperty& p)
{
    WarningString(Format("Instancing: Unhandled property '%s'. Values are undefined.", FastPropertyName::GetName(p.nameID)).c_str());
}

void WarnUnsupported(const InstancedProperty& p)
{
    WarningString(Format("Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.",
                         FastPropertyName::GetName(p.nameID))
                      .c_str());
}

// Tells whether a component count, after block merging, can be written. 32 is accepted only for a
// merged object-to-world block of 32-bit floats, that is a matrix followed by its inverse. Nothing
// above 32 may pass, since the scratch array in WriteAll and kZeros end there.
bool IsSupportedCount(int elementClass, uint32_t components, bool matrixBlock)
{
    if (elementClass == InstancedProperty::kInt32)
        return components >= 1 && components <= 4;
    switch (components)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 12:
    case 16:
        return true;
    case 32:
        return matrixBlock && elementClass == InstancedProperty::kFloat32;
    default:
        return false;
    }
}

// The destination of one property: instance k of the chunk at base + k x stride.
struct Destination
{
    // Already includes the property's own offset inside the instance, so adding the stride leads
    // to the same property of the next instance.
    uint8_t* base;
    uint32_t stride;
    uint32_t components;
    int elementClass;
};

// Converts one instance's values. Sources are always floats, whatever the destination class, and
// memcpy is used throughout so that out needs no particular alignment.
template<int Class>
inline void Store(uint8_t* out, const float* values, uint32_t components)
{
    if constexpr (Class == InstancedProperty::kFloat32)
    {
        // The usual sizes as fixed-size copies, which compile to a few vector moves instead of a
        // library call per instance.
        switch (components)
        {
        case 4:
            memcpy(out, values, 16);
            break;
        case 16:
            memcpy(out, values, 64);
            break;
        case 32:
            memcpy(out, values, 128);
            break;
        default:
            memcpy(out, values, size_t(components) * 4);
            break;
        }
    }
    else if constexpr (Class == InstancedProperty::kFloat16)
    {
        for (uint32_t c = 0; c < components; ++c)
        {
            const uint16_t half = FloatToHalf(values[c]);
            memcpy(out + 2 * c, &half, 2);
        }
    }
    else
    {
        for (uint32_t c = 0; c < components; ++c)
        {
            // The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
            const int32_t value = int32_t(values[c]);
            memcpy(out + 4 * c, &value, 4);
        }
    }
}

// Writes count instances whose values fetch(k, scratch) answers (a pointer to at least the
// property's components floats), the conversion chosen once per property.
template<int Class, class Fetch>
void WriteAll(const Destination& d, uint32_t count, Fetch&& fetch)
{
    // Shared by all instances of the loop, so what fetch builds here is valid only until the next
    // fetch. A fetch whose values already lie in memory ignores it and returns its own pointer,
    // which saves a copy.
    alignas(16) float scratch[32];
    uint8_t* out = d.base;
    for (uint32_t k = 0; k < count; ++k, out += d.stride)
        Store<Class>(out, fetch(k, scratch), d.components);
}

// Picks the conversion outside the loop, so that the inner loop has no branch on the class. Any
// class other than the two float ones is written as 32-bit integers.
template<class Fetch>
void Write(const Destination& d, uint32_t count, Fetch&& fetch)
{
    switch (d.elementClass)
    {
    case InstancedProperty::kFloat32:
        WriteAll<InstancedProperty::kFloat32>(d, count, fetch);
        break;
    case InstancedProperty::kFloat16:
        WriteAll<InstancedProperty::kFloat16>(d, count, fetch);
        break;
    default:
        WriteAll<InstancedProperty::kInt32>(d, count, fetch);
        break;
    }
}

ShaderPropertyType TypeOfShape(int shape)
{
    return shape == InstancedProperty::kScalar ? kShaderPropFloat : (shape == InstancedProperty::kVector ? kShaderPropVector : kShaderPropMatrix);
}

// Finds the property sheet a renderer supplies for one material. A single sheet serves every
// material index, while several are picked by index; an index past the list, or no sheets at all,
// gives null, and the lookup then goes on to the material.
const ShaderPropertySheet* RendererSheetOf(const RenderNode& node, uint32_t materialIndex)
{
    if (node.customPropertyCount == 1)
        return node.customProperties;
    if (node.customPropertyCount > 1 && node.customPropertyList != nullptr && materialIndex < uint32_t(node.customPropertyCount))
        return node.customPropertyList[materialIndex];
    return nullptr;
}

// The offset is passed in rather than looked up, so one lookup can serve all sheets that share a
// layout.
const float* SheetValue(const ShaderPropertySheet& sheet, int valueOffset)
{
    return reinterpret_cast<const float*>(sheet.GetValueData() + valueOffset);
}

// ---- The render-loop form ----

struct RenderLoopFill
{
    const RenderLoopArgs& args;
    uint32_t first;

    const BatchItem& Item(uint32_t k) const
    {
        // itemStride counts elements of instanceItems, not bytes. With a stride of 6 and first 10,
        // instance 2 starts at element 72. The size_t cast keeps the product from wrapping in 32
        // bits.
        return *reinterpret_cast<const BatchItem*>(args.instanceItems + size_t(first + k) * args.itemStride);
    }
    const RenderNode& Node(uint32_t k) const { return args.nodes[Item(k).nodeIndex]; }
    const float* Block(uint32_t k, uint32_t block) const
    {
        // Extra vectors follow the item within its stride: block 3 of the item at element 72 is
        // element 75.
        return &args.instanceItems[size_t(first + k) * args.itemStride + block].x;
    }
};

// Fills a property that is looked up by name, with the renderer's sheet taking precedence over the
// material and zeros last. Searching per instance would be costly, so consecutive instances whose
// sheets have the same layout stamp form a run and share one lookup. Stamps A A B B B give two
// runs, instances 0-1 and 2-4, and two lookups.
void FillOrdinaryRenderLoop(const Destination& d, const InstancedProperty& p, uint32_t count, const ShaderPropertySheet* material,
                            const RenderLoopFill& fill)
{
    uint32_t k = 0;
    while (k < count)
    {
        const ShaderPropertySheet* runSheet = RendererSheetOf(fill.Node(k), fill.Item(k).materialIndex);
        const uint64_t stamp = runSheet != nullptr ? runSheet->GetLayoutStamp() : 0;
        uint32_t end = k + 1;
        while (end < count)
        {
            const ShaderPropertySheet* next = RendererSheetOf(fill.Node(end), fill.Item(end).materialIndex);
            // A missing sheet counts as stamp 0, so the null test is needed to keep it apart from
            // a real sheet whose stamp is 0.
            if ((next != nullptr ? next->GetLayoutStamp() : 0) != stamp || (next == nullptr) != (runSheet == nullptr))
                break;
            ++end;
        }
        int index = -1, valueOffset = -1;
        const int where = LookupInstancedProperty(p.nameID, p.GetShape(), runSheet, material, index, valueOffset);
        Destination run = d;
        run.base = d.base + size_t(k) * d.stride;
        if (where == 0)
        {
            const uint32_t start = k;
            Write(run, end - k, [&](uint32_t i, float*) {
                // Only the offset is common to the run. The values differ, so each instance's own
                // sheet is fetched again.
                return SheetValue(*RendererSheetOf(fill.Node(start + i), fill.Item(start + i).materialIndex), valueOffset);
            });
        }
        else
        {
            const float* value = where == 1 ? SheetValue(*material, valueOffset) : kZeros;
            Write(run, end - k, [value](uint32_t, float*) { return value; });
        }
        // end is at least k + 1, so each pass moves forward.
        k = end;
    }
}

// Fills builtin properties from the render node or from the vectors stored behind each batch item.
// A case that returns has dealt with the property; a case that breaks has met a component count or
// class it can't write, and falls to the warning at the end with the buffer left untouched.
void FillBuiltinRenderLoop(const Destination& d, const InstancedProperty& p, uint32_t count, const RenderLoopFill& fill)
{
    const int index = p.builtinIndex;
    const uint32_t n = d.components;
    const bool float32 = d.elementClass == InstancedProperty::kFloat32;
    const bool floatClass = d.elementClass != InstancedProperty::kInt32;
    switch (index)
    {
    case kInstancedLODFade:
        if (n != 2 || !float32)
            break;
        Write(d, count, [&](uint32_t k, float* s) {
            const float fade = std::fabs(fill.Node(k).lodFade);
            s[0] = fade;
            // The fade in sixteenths, rounded down: 0.3 gives floor(4.8) = 4, so 0.25. The limit
            // of 15 matters for a fade of 1, which would otherwise give 16/16 and now gives
            // 0.9375.
            s[1] = std::fmin(std::floor(16.0f * fade), 15.0f) / 16.0f;
            return s;
        });
        return;
    case kInstancedSpriteFlip:
    case kInstancedSpriteColor:
    {
        const bool flip = index == kInstancedSpriteFlip;
        // Flip alone has 2 components and colour alone 4; 6 is the merged block, with the flip
        // first.
        if (!floatClass || !(flip ? (n == 2 || n == 6) : n == 4))
            break;
        // Only the chunk's first node is checked, yet the customData of every node is cast below.
        // The nodes of a chunk must therefore share the same kind of renderer.
        if (!CheckSpriteInstancing(fill.Node(0)))
        {
            WarningStringObject("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.",
                                fill.Node(0).instanceID);
            return;
        }
        Write(d, count, [&](uint32_t k, float* s) {
            const SpriteRenderNodeData* sprite = static_cast<const SpriteRenderNodeData*>(fill.Node(k).customData);
            float* at = s;
            if (flip)
            {
                at[0] = sprite->flipX ? -1.0f : 1.0f;
                at[1] = sprite->flipY ? -1.0f : 1.0f;
                // In the merged form the colour goes behind the two flip signs, into s[2] to s[5].
                // The pointer returned is still s, the start of the whole block.
                at += 2;
            }
            if (!flip || n == 6)
            {
                const float color[4] = {sprite->color.r, sprite->color.g, sprite->color.b, sprite->color.a};
                memcpy(at, color, sizeof(color));
            }
            return s;
        });
        return;
    }
    case kInstancedSHAr:
    case kInstancedSHAg:
    case kInstancedSHAb:
    case kInstancedSHBr:
    case kInstancedSHBg:
    case kInstancedSHBb:
    case kInstancedSHC:
    {
        // A merged block starts at its first member and reads on through the following vectors: 12
        // components are three of them, 16 are four.
        const bool block = (index == kInstancedSHAr && n == 12) || (index == kInstancedSHBr && n == 16);
        if (!floatClass || (n != 4 && !block))
            break;
        // Relies on the spherical harmonics indices being consecutive and in the same order as the
        // vectors stored in the item.
        const uint32_t at = fill.args.shOffset + uint32_t(index - kInstancedSHAr);
        Write(d, count, [&](uint32_t k, float*) { return fill.Block(k, at); });
        return;
    }
    case kInstancedProbesOcclusion:
        if (!floatClass || n != 4)
            break;
        Write(d, count, [&](uint32_t k, float*) { return fill.Block(k, fill.args.occlusionOffset); });
        return;
    case kInstancedLightmapST:
    case kInstancedDynamicLightmapST:
    {
        // With 8 components the dynamic lightmap's vector is read together with the static one, as
        // it lies directly behind it.
        const bool block = index == kInstancedLightmapST && n == 8;
        if (!float32 || (n != 4 && !block))
            break;
        const uint32_t at = fill.args.lightmapOffset + uint32_t(index - kInstancedLightmapST);
        Write(d, count, [&](uint32_t k, float*) { return fill.Block(k, at); });
        return;
    }
    case kInstancedObjectToWorld:
        if (!float32 || (n != 16 && n != 32))
            break;
        if (n == 16)
        {
            Write(d, count, [&](uint32_t k, float*) { return fill.Node(k).worldMatrix.m_Data; });
        }
        else
        {
            Write(d, count, [&](uint32_t k, float* s) {
                memcpy(s, fill.Node(k).worldMatrix.m_Data, 64);
                // The inverse takes floats 16-31 of the scratch array, which start 64 bytes in and
                // so keep its 16-byte alignment.
                Matrix4x4f::InvertAffine(fill.Node(k).worldMatrix, *reinterpret_cast<Matrix4x4f*>(s + 16));
                return s;
            });
        }
        return;
    case kInstancedWorldToObject:
        if (!float32 || n != 16)
            break;
        Write(d, count, [&](uint32_t k, float* s) {
            Matrix4x4f::InvertAffine(fill.Node(k).worldMatrix, *reinterpret_cast<Matrix4x4f*>(s));
            return s;
        });
        return;
    default:
        break;
    }
    WarnUnhandled(p);
}

// ---- The draw-API form ----

// Instance k (absolute) of a call-sheet array of the shape, then the material's value, then zeros
// (ones for the occlusion default).
void FillOrdinaryDrawAPI(const Destination& d, const InstancedProperty& p, uint32_t first, uint32_t count, const ShaderPropertySheet* material,
                         const DrawAPIArgs& args)
{
    static const int32_t kOcclusionName = GetBuiltinInstancedProperties()[kInstancedProbesOcclusion].nameID;
    const int shape = p.GetShape();
    const ShaderPropertyType type = TypeOfShape(shape);
    // Array elements are spaced by the shape's full size, however many components the property has
    // in the buffer.
    const size_t elementFloats = shape == InstancedProperty::kScalar ? 1 : (shape == InstancedProperty::kVector ? 4 : 16);
    const float* array = nullptr;
    uint32_t arraySize = 0;
    if (args.callSheet != nullptr)
    {
        const int index = args.callSheet->FindPropertyInRange(FastPropertyName(p.nameID), type);
        if (index >= 0)
        {
            array = args.callSheet->GetValuePtr(index);
            arraySize = uint32_t(args.callSheet->GetArraySize(index));
        }
    }
    const float* fallback = p.nameID == kOcclusionName ? kOnes : kZeros;
    if (material != nullptr)
    {
        const int index = material->FindPropertyInRange(FastPropertyName(p.nameID), type);
        if (index >= 0)
            fallback = material->GetValuePtr(index);
    }
    // With no array found arraySize stays 0, so the null array pointer is never used.
    Write(d, count, [&](uint32_t k, float*) { return first + k < arraySize ? array + (first + k) * elementFloats : fallback; });
}

// Elements of the call sheet's matrix array (zeros past its end), their affine inverses, or both.
void FillMatricesDrawAPI(const Destination& d, uint32_t first, uint32_t count, const DrawAPIArgs& args, bool world, bool inverse)
{
    static const int32_t kWorldName = GetBuiltinInstancedProperties()[kInstancedObjectToWorld].nameID;
    const Matrix4x4f* matrices = nullptr;
    uint32_t arraySize = 0;
    if (args.callSheet != nullptr)
    {
        const int index = args.callSheet->FindPropertyInRange(FastPropertyName(kWorldName), kShaderPropMatrix);
        if (index >= 0)
        {
            matrices = reinterpret_cast<const Matrix4x4f*>(args.callSheet->GetValuePtr(index));
            arraySize = uint32_t(args.callSheet->GetArraySize(index));
        }
    }
    Write(d, count, [&](uint32_t k, float* s) {
        if (first + k >= arraySize)
            return kZeros;
        const Matrix4x4f& m = matrices[first + k];
        float* at = s;
        if (world)
        {
            memcpy(at, m.m_Data, 64);
            at += 16;
        }
        if (inverse)
            Matrix4x4f::InvertAffine(m, *reinterpret_cast<Matrix4x4f*>(at));
        // The cast makes both returns of the lambda the same type, which its deduced return type
        // requires.
        return static_cast<const float*>(s);
    });
}

// Overwrites the fourth component of each instance's vector with one channel of its occlusion
// value. It must run after the vector itself has been written, or that write would replace the
// channel again.
void ReplaceSHCOcclusion(const Destination& d, uint32_t first, uint32_t count, const DrawAPIArgs& args)
{
    static const int32_t kOcclusionName = GetBuiltinInstancedProperties()[kInstancedProbesOcclusion].nameID;
    if (args.occlusionChannel < 0 || args.occlusionChannel > 3 || args.callSheet == nullptr)
        return;
    const int index = args.callSheet->FindPropertyInRange(FastPropertyName(kOcclusionName), kShaderPropVector);
    if (index < 0)
        return;
    const Vector4f* values = reinterpret_cast<const Vector4f*>(args.callSheet->GetValuePtr(index));
    const uint32_t size = uint32_t(args.callSheet->GetArraySize(index));
    Destination w = d;
    w.components = 1;
    // Three components in, which is 6 bytes for halves and 12 for the 4-byte classes. The stride
    // is kept, so the other three components are stepped over.
    w.base = d.base + 3 * (d.elementClass == InstancedProperty::kFloat16 ? 2 : 4);
    // Instances without an occlusion element keep the fourth component they have. The test of
    // first comes before the subtraction because size - first is unsigned and would wrap.
    const uint32_t reach = first < size ? std::min(count, size - first) : 0;
    Write(w, reach, [&](uint32_t k, float*) { return &values[first + k][args.occlusionChannel]; });
}

// Fills a builtin property from data given with the call. False sends the property on to
// FillOrdinaryDrawAPI, which looks it up by name and writes all instances again, so values stored
// here before a false result don't last.
bool FillBuiltinDrawAPI(const Destination& d, const InstancedProperty& p, uint32_t first, uint32_t count, const DrawAPIArgs& args)
{
    const int index = p.builtinIndex;
    const uint32_t n = d.components;
    if (index >= kInstancedSHAr && index <= kInstancedSHAb && (args.flags & DrawAPIArgs::kSHAGiven) != 0)
    {
        // One set of coefficients serves the whole draw, so every instance reads the same source.
        // The vectors are adjacent in the array, which lets a merged block read straight through
        // them.
        const float* source = &args.shA[index - kInstancedSHAr].x;
        Write(d, count, [source](uint32_t, float*) { return source; });
        return n == 4 || (index == kInstancedSHAr && n == 12);
    }
    if (index >= kInstancedSHBr && index <= kInstancedSHC && (args.flags & DrawAPIArgs::kSHBGiven) != 0)
    {
        const float* source = &args.shB[index - kInstancedSHBr].x;
        Write(d, count, [source](uint32_t, float*) { return source; });
        return n == 4 || (index == kInstancedSHBr && n == 16);
    }
    if (index == kInstancedProbesOcclusion && (args.flags & DrawAPIArgs::kOcclusionGiven) != 0)
    {
        const float* source = &args.occlusion.x;
        Write(d, count, [source](uint32_t, float*) { return source; });
        return true;
    }
    if ((index == kInstancedObjectToWorld || index == kInstancedWorldToObject) && d.elementClass == InstancedProperty::kFloat32 &&
        (n == 16 || n == 32))
    {
        // Object-to-world with 16 components writes the matrix only, with 32 the matrix and its
        // inverse; world-to-object writes the inverse only.
        FillMatricesDrawAPI(d, first, count, args, index == kInstancedObjectToWorld, index == kInstancedWorldToObject || n == 32);
        return true;
    }
    return false;
}

// Shared by both forms, with Args deciding which fillers are compiled in. Properties that make up
// a block must stand next to each other in the layout, in builtin order, because the block is
// written in one go from its first member's offset.
template<class Args>
void FillAll(const FillLayout& layout, void* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet* material, const Args& args)
{
    const BuiltinInstancedPropertyInfo* builtins = GetBuiltinInstancedProperties();
    for (uint32_t i = 0; i < layout.count; ++i)
    {
        const InstancedProperty& p = layout.properties[i];
        uint32_t components = p.components;
        bool block = false;
        // The index test comes first, since ordinary properties have an index too large for the
        // shift and for the builtins table. A bit in missingMask switches merging off for this
        // call, and the members are then filled one by one.
        if (p.builtinIndex < kBuiltinInstancedPropertyCount && (layout.blockMask >> p.builtinIndex & 1u) != 0 &&
            (args.missingMask >> p.builtinIndex & 1u) == 0)
        {
            const uint32_t length = builtins[p.builtinIndex].blockLength;
            // Starts at 1 because the first member is already counted: three members of 4
            // components make 12.
            for (uint32_t m = 1; m < length && i + m < layout.count; ++m)
                components += layout.properties[i + m].components;
            // Skips the members just merged; the loop's own increment accounts for the first one.
            i += length - 1;
            block = true;
        }
        if (!IsSupportedCount(p.GetClass(), components, block && p.builtinIndex == kInstancedObjectToWorld))
        {
            if (components == 32)
                WarnUnhandled(p);
            else
                WarnUnsupported(p);
            continue;
        }
        Destination d;
        d.base = static_cast<uint8_t*>(buffers[p.bufferIndex]) + p.offset;
        d.stride = p.stride;
        d.components = components;
        d.elementClass = p.GetClass();
        // Decided at compile time, as the two argument types have different members and the other
        // branch would not compile.
        if constexpr (std::is_same_v<Args, RenderLoopArgs>)
        {
            const RenderLoopFill fill{args, first};
            if (p.builtinIndex < kBuiltinInstancedPropertyCount)
                FillBuiltinRenderLoop(d, p, count, fill);
            else
                FillOrdinaryRenderLoop(d, p, count, material, fill);
        }
        else
        {
            if (p.builtinIndex >= kBuiltinInstancedPropertyCount || !FillBuiltinDrawAPI(d, p, first, count, args))
                FillOrdinaryDrawAPI(d, p, first, count, material, args);
            // Only without given coefficients, because those are written in full, fourth component
            // included.
            if (p.builtinIndex == kInstancedSHC && (args.flags & DrawAPIArgs::kSHBGiven) == 0)
                ReplaceSHCOcclusion(d, first, count, args);
        }
    }
}

// ---- Jobs ----

template<class Args>
struct InstanceBufferJobData
{
    MemLabelId label = kMemTempJobAlloc;
    InstancedProperty* properties = nullptr;
    FillLayout layout;
    void** buffers = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
    const ShaderPropertySheet* material = nullptr;
    Args args;
};

// Runs the fill and then destroys its own data. Nobody else frees the block.
template<class Args>
void RunFillJob(void* userData)
{
    InstanceBufferJobData<Args>* data = static_cast<InstanceBufferJobData<Args>*>(userData);
    FillAll(data->layout, data->buffers, data->first, data->count, data->material, data->args);
    if constexpr (std::is_same_v<Args, DrawAPIArgs>)
        data->args.Release();
    // The label lives inside the block and must be read out before the destructor runs.
    const MemLabelId label = data->label;
    void* block = data;
    data->~InstanceBufferJobData<Args>();
    ZELKO_FREE(label, block);
}

// Copies what the job needs from the caller, so the layout and the buffer table may change or go
// away afterwards. The buffers pointed to and the material sheet are not copied, and must stay
// valid until the job has run.
template<class Args>
void Schedule(const InstancingProps& layout, JobFence& fence, void* const* buffers, uint32_t first, uint32_t count, const Args& args)
{
    const size_t propertyCount = layout.GetProperties().size();
    const size_t bufferCount = layout.GetBufferKeys().size();
    // Each part is rounded up to 16 bytes so that the next one starts aligned; 40 bytes, for
    // example, take up 48.
    const size_t headBytes = (sizeof(InstanceBufferJobData<Args>) + 15) & ~size_t(15);
    const size_t propertyBytes = (propertyCount * sizeof(InstancedProperty) + 15) & ~size_t(15);
    uint8_t* block = static_cast<uint8_t*>(
        ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, headBytes + propertyBytes + bufferCount * sizeof(void*), 16));
    InstanceBufferJobData<Args>* data = new (block) InstanceBufferJobData<Args>();
    data->properties = reinterpret_cast<InstancedProperty*>(block + headBytes);
    if (propertyCount != 0)
        memcpy(data->properties, layout.GetProperties().data(), propertyCount * sizeof(InstancedProperty));
    data->buffers = reinterpret_cast<void**>(block + headBytes + propertyBytes);
    if (bufferCount != 0)
        memcpy(data->buffers, buffers, bufferCount * sizeof(void*));
    data->layout = FillLayout{data->properties, uint32_t(propertyCount), layout.GetBlockMask()};
    data->first = first;
    data->count = count;
    data->material = layout.materialSheet;
    data->args = args;
    // The job's own reference to the call sheet, which RunFillJob gives back through Release.
    if constexpr (std::is_same_v<Args, DrawAPIArgs>)
        if (data->args.callSheet != nullptr)
            data->args.callSheet->AddRef();
    // From here on the job owns the block and may already have freed it, so data must not be
    // touched again.
    ScheduleJob(fence, &RunFillJob<Args>, data);
}
}

// Prepares the arguments of one draw call. For each group of coefficients, either its given flag
// or a bit in missingMask is set, so FillAll merges the group only when the call supplied it and
// otherwise lets the members be searched by name.
void DrawAPIArgs::Setup(ShaderPropertySheet* sheet, const Vector4f* shAData, const Vector4f* shBData, const Vector4f* occlusionData, int channel)
{
    Release();
    callSheet = sheet;
    if (callSheet != nullptr)
        callSheet->AddRef();
    const Vector4f* defaults = DefaultLightProbeCoefficients();
    missingMask = (1u << 1) | (1u << 11);
    flags = 0;
    for (int i = 0; i < 3; ++i)
        shA[i] = shAData != nullptr ? shAData[i] : defaults[i];
    // The defaults are seven vectors in a row: 0-2 go to shA and 3-6 to shB.
    for (int i = 0; i < 4; ++i)
        shB[i] = shBData != nullptr ? shBData[i] : defaults[3 + i];
    if (shAData != nullptr)
        flags |= kSHAGiven;
    else
        missingMask |= 1u << 3;
    if (shBData != nullptr)
        flags |= kSHBGiven;
    else
        missingMask |= 1u << 6;
    // The zeros are only a placeholder. Without the flag FillBuiltinDrawAPI doesn't read them, and
    // the property ends up with ones if no sheet has it.
    occlusion = occlusionData != nullptr ? *occlusionData : Vector4f(0, 0, 0, 0);
    if (occlusionData != nullptr)
        flags |= kOcclusionGiven;
    // An explicit occlusion value turns the channel replacement off, as ReplaceSHCOcclusion does
    // nothing for a negative channel.
    occlusionChannel = occlusionData != nullptr ? -1 : channel;
}

void DrawAPIArgs::Release()
{
    if (callSheet != nullptr)
        callSheet->Release();
    // Cleared so that a second call does nothing instead of dropping a reference twice.
    callSheet = nullptr;
}

void FillInstanceBuffers(const FillLayout& layout, void* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet* material,
                         const RenderLoopArgs& args)
{
    FillAll(layout, buffers, first, count, material, args);
}

void FillInstanceBuffers(const FillLayout& layout, void* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet* material,
                         const DrawAPIArgs& args)
{
    FillAll(layout, buffers, first, count, material, args);
}

// Unlike the direct form this takes no material, because the job uses the layout's materialSheet.
void ScheduleInstanceFill(const InstancingProps& layout, JobFence& fence, void* const* buffers, uint32_t first, uint32_t count,
                          const RenderLoopArgs& args)
{
    Schedule(layout, fence, buffers, first, count, args);
}

void ScheduleInstanceFill(const InstancingProps& layout, JobFence& fence, void* const* buffers, uint32_t first, uint32_t count,
                          const DrawAPIArgs& args)
{
    Schedule(layout, fence, buffers, first, count, args);
}

// Searches the renderer's sheet, then the material's, and returns 0 or 1 for the one that has the
// property, or 2 for neither. The type must match as well as the name. Either sheet may be null
// and is then skipped.
int LookupInstancedProperty(int32_t nameID, int shape, const ShaderPropertySheet* rendererSheet, const ShaderPropertySheet* materialSheet,
                            int& index, int& valueOffset)
{
    const ShaderPropertyType type = TypeOfShape(shape);
    const ShaderPropertySheet* sheets[2] = {rendererSheet, materialSheet};
    for (int i = 0; i < 2; ++i)
    {
        if (sheets[i] == nullptr)
            continue;
        index = sheets[i]->FindPropertyInRange(FastPropertyName(nameID), type);
        if (index >= 0)
        {
            valueOffset = sheets[i]->GetValueOffset(index);
            return i;
        }
    }
    // A failed search has already changed index, so both results are set to -1 together.
    index = valueOffset = -1;
    return 2;
}

void SetSpriteRendererDrawCallback(const void* callback)
{
    s_SpriteCallback.store(callback, std::memory_order_release);
}

bool CheckSpriteInstancing(const RenderNode& firstNode)
{
    // The acquire pairs with the release in the setter, so a thread that sees the callback also
    // sees what was written before it was set.
    const void* sprite = s_SpriteCallback.load(std::memory_order_acquire);
    return sprite != nullptr && firstNode.singleDrawCallback == sprite && firstNode.customData != nullptr;
}
}
