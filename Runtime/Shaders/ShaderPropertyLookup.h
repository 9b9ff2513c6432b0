#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// The value lookups of program parameters: the first sheet (the material's), then the second (the
// global one), then the device's built-in values for tagged names, then a default. They keep no
// state and allocate nothing; they read on the thread that owns the sheets.
namespace Tessik
{
// Where a value came from.
enum PropertyValueSource : int32_t
{
    kPropertyFromFirstSheet = 0,
    kPropertyFromSecondSheet = 1,
    kPropertyFromBuiltins = 2,
    kPropertyNoName = 3,  // the name ID -1
    kPropertyNotFound = 4
};

// A looked-up value: its elements, the sheet's value offset (the built-in index; -1 for a
// default), how many elements the source holds and where it came from.
struct PropertyValueRef
{
    const void* value;
    int32_t offset;
    int32_t count;
    int32_t source;
};

// A looked-up texture: the binding (copied, so built-in and default bindings need no storage of
// their own), the sheet's value offset or the built-in index (-1 for the default) and the source.
struct TextureBindingRef
{
    TextureBinding binding;
    int32_t index;
    int32_t source;
};

// A tagged name reads the device's built-ins of its tag whatever type is asked (a float its first
// component); a tagged index past its table, or no device, is not found. Defaults: 0, zero
// vector, identity matrix.
PropertyValueRef LookupFloatValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID);
PropertyValueRef LookupVectorValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID);
PropertyValueRef LookupMatrixValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID);
// Buffers have no built-ins, and a handle of 0 counts as absent: the search goes on.
PropertyValueRef LookupBufferValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID);

// A binding counts when it holds a texture of the required dimension (1 takes any); one without
// such a texture stands for the built-in texture its property names as default. Otherwise the
// default binding of the dimension.
TextureBindingRef LookupTextureBinding(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID,
                                       int requiredDimension, int defaultKind);
// The built-in texture a sheet's binding names as its default, as LookupTextureBinding takes it
// for a binding without a fitting texture (its index, source kPropertyFromBuiltins); false when it
// names none that fits.
bool LookupDefaultTextureBinding(const TextureBinding& binding, int requiredDimension, TextureBindingRef& out);
// The same from a built-in block the caller holds (the device's), for writers that resolve many.
// In line: a bind's stream writer asks it for every texture its material leaves unset.
inline bool LookupDefaultTextureBinding(const TextureBinding& binding, int requiredDimension, const BuiltinShaderParamValues& builtins,
                                        TextureBindingRef& out)
{
    const int defaultName = binding.defaultTextureName;
    if (defaultName == -1 || (defaultName & kBuiltinNameTagMask) != kBuiltinTextureNameTag)
        return false;
    const int index = defaultName & ~kBuiltinNameTagMask;
    if (index >= kBuiltinTextureCount)
        return false;
    const BuiltinTextureSlot& slot = builtins.textures[index];
    if (slot.textureID == 0 || (requiredDimension != kTexBindAny && slot.dimension != requiredDimension))
        return false;
    out.binding = TextureBinding::MakeEmpty();
    out.binding.textureID = slot.textureID;
    out.binding.dimension = slot.dimension;
    out.index = index;
    out.source = kPropertyFromBuiltins;
    return true;
}
// The sheet's binding as LookupTextureBinding takes it, or its default built-in; false when
// neither fits or the sheet has no such property.
bool LookupSheetTextureBinding(const ShaderPropertySheet& sheet, int nameID, int requiredDimension, TextureBinding& out);
}

// The device's built-in texture of a tagged texture name when it holds a texture of the required
// dimension (1 any); null otherwise, also without a device.
const BuiltinTextureSlot* GetBuiltinTextureBinding(int nameID, int requiredDimension);

// Fills the 16-byte texture record of a draw and answers the texture ID written. A binding whose
// multisampling differs from the sampler's logs an error and binds the default texture of its
// dimension instead; an empty binding binds that default too.
TextureID ResolveTextureParameter(const Tessik::TextureBinding& binding, int bindIndex, int samplerIndex, bool samplerMultisampled,
                                  TextureBinding& out);

// Writes the time vectors of the device's built-ins ("_Time", "_LastTime", "_SinTime", "_CosTime",
// "_PiTime", "zelko_DeltaTime") for the time in seconds; a negative time takes the time manager's.
// Main thread; nothing without a device.
void SetShaderTimeValues(float time);
// The same for a given time and the frame's plain and smoothed delta times ("_LastTime" takes the
// plain one, "zelko_DeltaTime" both limited to 0.005-0.2 s), into any built-in block.
void WriteShaderTimeValues(BuiltinShaderParamValues& builtins, float time, float frameDelta, float smoothDelta);
