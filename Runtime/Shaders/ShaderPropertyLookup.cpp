/*
 * Finds the value or texture behind a shader parameter's name ID and writes the device's built-in
 * time vectors. Float, vector and matrix lookups share one search: a tagged name reads the
 * device's built-in tables, any other name tries the first sheet and then the second, and a
 * default ends the search. Texture lookups add a test of the dimension and, for each sheet, a
 * fallback to the built-in texture that the property names. Results for values are pointers into a
 * sheet, the device's block or static defaults, so they hold only as long as that storage does,
 * while texture bindings are copied out. The built-in block is the shared state: the time
 * functions at the end write it and the lookups of tagged names read it.
 */
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include <algorithm>
#include <array>
#include <cmath>
#include "Runtime/GfxDevice/DefaultTextureTables.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
// Room for the largest type a lookup answers: the identity matrix.
const float kZeroValue[16] = {};
const float kIdentityValue[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Static storage matters here: LookupBufferValue returns this constant's address, which must stay
// valid after the call.
const uint32_t kNoBuffer = 0;

// The ID -1 has every bit set and would pass as tagged, so callers rule it out first.
bool IsTaggedName(int nameID)
{
    return (nameID & kBuiltinNameTagMask) != 0;
}

// A tagged name's built-in value, whatever type was asked; null past its table or without a device.
bool FindBuiltinValue(int nameID, Tessik::PropertyValueRef& out)
{
    if (!IsGfxDevice())
        return false;
    const BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    // Clearing the tag bits leaves the index into the table that the tag selects.
    const int index = nameID & ~kBuiltinNameTagMask;
    switch (nameID & kBuiltinNameTagMask)
    {
        case kBuiltinVectorNameTag:
            if (index >= kBuiltinVectorCount)
                return false;
            // The count is cut to what remains of the table, so a reader that trusts it stays
            // inside. With 3 entries left and a listed count of 4, the result says 3.
            out = {&builtins.vectors[index], index, std::min<int>(GetBuiltinVectorCount(index), kBuiltinVectorCount - index),
                   Tessik::kPropertyFromBuiltins};
            return true;
        case kBuiltinMatrixNameTag:
            if (index >= kBuiltinMatrixCount)
                return false;
            out = {&builtins.matrices[index], index, std::min<int>(GetBuiltinMatrixCount(index), kBuiltinMatrixCount - index),
                   Tessik::kPropertyFromBuiltins};
            return true;
        default:
            if (index >= kBuiltinTextureCount)
                return false;
            out = {&builtins.textures[index], index, 1, Tessik::kPropertyFromBuiltins};
            return true;
    }
}

// The type narrows only the search in the sheets; a tagged name is answered by its tag alone. A
// tagged name without a built-in value goes straight to the default and never reaches the sheets.
Tessik::PropertyValueRef FindValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID, ShaderPropertyType type,
                                   const float* defaultValue)
{
    if (nameID == -1)
        return {defaultValue, -1, 1, Tessik::kPropertyNoName};
    Tessik::PropertyValueRef found;
    if (IsTaggedName(nameID))
        return FindBuiltinValue(nameID, found) ? found : Tessik::PropertyValueRef{defaultValue, -1, 1, Tessik::kPropertyNotFound};
    const FastPropertyName name(nameID);
    const ShaderPropertySheet* sheets[2] = {first, second};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr || sheets[s]->GetPropertyCount() == 0)
            continue;
        const int index = sheets[s]->FindPropertyInRange(name, type);
        // The loop index doubles as the source: 0 is kPropertyFromFirstSheet and 1 is
        // kPropertyFromSecondSheet, so the order of the array and those enum values must agree.
        if (index >= 0)
            return {sheets[s]->GetValuePtr(index), sheets[s]->GetValueOffset(index), sheets[s]->GetArraySize(index), s};
    }
    return {defaultValue, -1, 1, Tessik::kPropertyNotFound};
}

// Only the required side can be a wildcard; a binding's own dimension is otherwise compared
// exactly.
bool FitsDimension(int boundDimension, int requiredDimension)
{
    return requiredDimension == kTexBindAny || boundDimension == requiredDimension;
}

// Starts from the empty binding because a slot supplies just the texture and its dimension; the
// other fields keep their empty values.
Tessik::TextureBinding BindingOfSlot(const BuiltinTextureSlot& slot)
{
    Tessik::TextureBinding binding = Tessik::TextureBinding::MakeEmpty();
    binding.textureID = slot.textureID;
    binding.dimension = slot.dimension;
    return binding;
}

// A sheet's binding for the name: itself when it holds a fitting texture, else the built-in its
// property names as default; the built-in's index goes to builtinIndex (-1 for the sheet's own).
bool FindSheetBinding(const ShaderPropertySheet& sheet, int nameID, int requiredDimension, Tessik::TextureBinding& out, int& valueOffset,
                      int& builtinIndex)
{
    if (sheet.GetPropertyCount() == 0)
        return false;
    const int index = sheet.FindPropertyInRange(FastPropertyName(nameID), kShaderPropTexture);
    if (index < 0)
        return false;
    const Tessik::TextureBinding& binding = sheet.GetTextureBinding(index);
    if (binding.textureID != 0 && FitsDimension(binding.dimension, requiredDimension))
    {
        out = binding;
        valueOffset = sheet.GetValueOffset(index);
        builtinIndex = -1;
        return true;
    }
    // The property exists but its texture is absent or of another dimension, so the default it
    // names is tried. The outputs are written only on success.
    Tessik::TextureBindingRef found;
    if (!Tessik::LookupDefaultTextureBinding(binding, requiredDimension, found))
        return false;
    out = found.binding;
    valueOffset = -1;
    builtinIndex = found.index;
    return true;
}
}

Tessik::PropertyValueRef Tessik::LookupFloatValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID)
{
    return FindValue(first, second, nameID, kShaderPropFloat, kZeroValue);
}

Tessik::PropertyValueRef Tessik::LookupVectorValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID)
{
    return FindValue(first, second, nameID, kShaderPropVector, kZeroValue);
}

Tessik::PropertyValueRef Tessik::LookupMatrixValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID)
{
    return FindValue(first, second, nameID, kShaderPropMatrix, kIdentityValue);
}

// Does not go through FindValue, because a property that is present with handle 0 must not end the
// search. If the first sheet holds 0 and the second holds 7, the result points at the 7 with
// source 1.
Tessik::PropertyValueRef Tessik::LookupBufferValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID)
{
    if (nameID == -1)
        return {&kNoBuffer, -1, 1, kPropertyNoName};
    const FastPropertyName name(nameID);
    const ShaderPropertySheet* sheets[2] = {first, second};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr || sheets[s]->GetPropertyCount() == 0)
            continue;
        const int index = sheets[s]->FindPropertyInRange(name, kShaderPropBuffer);
        if (index >= 0 && sheets[s]->GetBufferValue(index) != 0)
            return {sheets[s]->GetValuePtr(index), sheets[s]->GetValueOffset(index), 1, s};
    }
    return {&kNoBuffer, -1, 1, kPropertyNotFound};
}

bool Tessik::LookupDefaultTextureBinding(const TextureBinding& binding, int requiredDimension, TextureBindingRef& out)
{
    // Without a device no built-in fits.
    return IsGfxDevice() && LookupDefaultTextureBinding(binding, requiredDimension, GetGfxDevice().GetBuiltinParamValues(), out);
}

// Each sheet is exhausted, its own texture and then its named default, before the next is asked.
// So a first sheet with an unset texture whose default built-in fits wins over a real texture in
// the second sheet.
Tessik::TextureBindingRef Tessik::LookupTextureBinding(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int nameID,
                                                       int requiredDimension, int defaultKind)
{
    TextureBindingRef found;
    if (nameID != -1)
    {
        // Unlike in FindValue, a tagged name whose built-in is missing or does not fit falls
        // through to the sheets and then to the default for the dimension.
        if (IsTaggedName(nameID))
            if (const BuiltinTextureSlot* slot = GetBuiltinTextureBinding(nameID, requiredDimension))
                return {BindingOfSlot(*slot), nameID & ~kBuiltinNameTagMask, kPropertyFromBuiltins};
        const FastPropertyName name(nameID);
        const ShaderPropertySheet* sheets[2] = {first, second};
        for (int s = 0; s < 2; ++s)
        {
            if (sheets[s] == nullptr)
                continue;
            const int index = sheets[s]->FindPropertyInRange(name, kShaderPropTexture);
            if (index < 0)
                continue;
            const TextureBinding& binding = sheets[s]->GetTextureBinding(index);
            if (binding.textureID != 0 && FitsDimension(binding.dimension, requiredDimension))
            {
                found.binding = binding;
                found.index = sheets[s]->GetValueOffset(index);
                found.source = s;
                return found;
            }
            // When this fails too, the loop moves on: a property without a usable texture does not
            // hide the second sheet's.
            if (LookupDefaultTextureBinding(binding, requiredDimension, found))
                return found;
        }
    }
    // Reached for the ID -1 as well, so a texture lookup reports kPropertyNotFound there, not
    // kPropertyNoName.
    found.binding = BuiltinTextures::DefaultTexEnvForDimension(requiredDimension, defaultKind);
    found.index = -1;
    found.source = kPropertyNotFound;
    return found;
}

// Takes the binding alone; the offset and built-in index that FindSheetBinding also reports are
// dropped. When the result is false, out is left as it was.
bool Tessik::LookupSheetTextureBinding(const ShaderPropertySheet& sheet, int nameID, int requiredDimension, TextureBinding& out)
{
    int valueOffset = -1;
    int builtinIndex = -1;
    return nameID != -1 && FindSheetBinding(sheet, nameID, requiredDimension, out, valueOffset, builtinIndex);
}

// The result points into the device's own block, not at a copy, so later writes to that slot show
// through it.
const BuiltinTextureSlot* GetBuiltinTextureBinding(int nameID, int requiredDimension)
{
    if (nameID == -1 || (nameID & kBuiltinNameTagMask) != kBuiltinTextureNameTag || !IsGfxDevice())
        return nullptr;
    const int index = nameID & ~kBuiltinNameTagMask;
    if (index >= kBuiltinTextureCount)
        return nullptr;
    const BuiltinTextureSlot& slot = GetGfxDevice().GetBuiltinParamValues().textures[index];
    return slot.textureID != 0 && FitsDimension(slot.dimension, requiredDimension) ? &slot : nullptr;
}

// The out parameter is the global TextureBinding, a different type from the Tessik::TextureBinding
// that is read. Both indices are passed through unchanged in every case.
TextureID ResolveTextureParameter(const Tessik::TextureBinding& binding, int bindIndex, int samplerIndex, bool samplerMultisampled,
                                  TextureBinding& out)
{
    out.textureIndex = bindIndex;
    out.samplerIndex = samplerIndex;
    const bool textureMultisampled = binding.multisampled != 0;
    TextureID texture;
    if (textureMultisampled != samplerMultisampled)
    {
        if (textureMultisampled)
            ErrorString("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use Texture2DMS in the shader.");
        else
            ErrorString("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. Please enable the bindMS flag on the texture.");
        out.multisampled = textureMultisampled ? 1u : 0u;
        texture = BuiltinTextures::DefaultTextureIDForDimension(binding.dimension);
    }
    else
    {
        out.multisampled = samplerMultisampled ? 1u : 0u;
        // ID 0 means no texture. An empty binding still carries a dimension, which picks the
        // default.
        texture = binding.textureID != 0 ? binding.textureID : BuiltinTextures::DefaultTextureIDForDimension(binding.dimension);
    }
    out.textureID = texture;
    return texture;
}

void SetShaderTimeValues(float time)
{
    if (!IsGfxDevice())
        return;
    // Without a time manager both deltas stay 0, and WriteShaderTimeValues then raises them to
    // 0.005 for its delta vector.
    float frameDelta = 0.0f;
    float smoothDelta = 0.0f;
    if (const TimeManager* timeManager = GetTimeManagerPtr())
    {
        // Only a negative time is replaced, so 0 is a valid explicit time. The deltas come from
        // the manager either way.
        if (time < 0.0f)
            time = float(timeManager->GetCurTime() + timeManager->GetSceneLoadOffset());
        frameDelta = timeManager->GetDeltaTime();
        smoothDelta = timeManager->GetActiveChannel().smoothDeltaTime;
    }
    else if (time < 0.0f)
        time = 0.0f;
    WriteShaderTimeValues(GetGfxDevice().GetBuiltinParamValues(), time, frameDelta, smoothDelta);
}

void WriteShaderTimeValues(BuiltinShaderParamValues& builtins, float t, float frameDelta, float smoothDelta)
{
    // The lower limit also keeps the reciprocals below finite: 1/dt stays between 5 and 200, even
    // for a frame delta of 0.
    const float dt = std::clamp(frameDelta, 0.005f, 0.2f);
    const float sdt = std::clamp(smoothDelta, 0.005f, 0.2f);
    // Uses the unclamped delta, so the previous time stays exact on long frames. For t = 10 and a
    // delta of 0.5, last is 9.5 while dt is 0.2.
    const float last = t - frameDelta;
    constexpr float kPi = 3.1415927f;
    struct TimeVector
    {
        const char* name;
        Vector4f value;
    };
    // For t = 10, "_Time" is (0.5, 10, 20, 30). The "_PiTime" values wrap at pi: t = 4 gives about
    // 0.858 in the first component. The order of the entries matters, since the cached IDs below
    // are matched to them by position.
    const TimeVector vectors[] = {
        {"_Time", Vector4f(t / 20.0f, t, 2.0f * t, 3.0f * t)},
        {"_LastTime", Vector4f(last / 20.0f, last, 2.0f * last, 3.0f * last)},
        {"_SinTime", Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t))},
        {"_CosTime", Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t))},
        {"_PiTime", Vector4f(std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi), std::fmod(4.0f * t, kPi))},
        {"zelko_DeltaTime", Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt)},
    };
    // Built-in names have fixed IDs: interned once.
    static const std::array<int32_t, 6> s_NameIDs = [&vectors] {
        // The lambda runs at once, during the first call, so its reference to the local array is
        // not used after that array is gone. Later calls reuse the IDs and read just the new
        // values.
        std::array<int32_t, 6> ids{};
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = FastPropertyName::Make(vectors[i].name);
        return ids;
    }();
    static_assert(std::size(vectors) == s_NameIDs.size());
    for (size_t i = 0; i < s_NameIDs.size(); ++i)
    {
        const int nameID = s_NameIDs[i];
        const int index = nameID & ~kBuiltinNameTagMask;
        Assert((nameID & kBuiltinNameTagMask) == kBuiltinVectorNameTag && index < kBuiltinVectorCount);
        // Tests the range again, apart from the assertion, so an ID with another tag or an index
        // past the table is skipped instead of written.
        if ((nameID & kBuiltinNameTagMask) == kBuiltinVectorNameTag && index < kBuiltinVectorCount)
            builtins.vectors[index] = vectors[i].value;
    }
    // Set on every call, whether or not a value differs from the one before.
    builtins.dirty = 1;
}
