/*
 * Lets animation curves drive renderer properties: material slots, shader properties,
 * receive-shadows, sorting order and the trail width. For slots and shader properties,
 * GenerateBinding packs an attribute path into one 32-bit word, BindValue unpacks the word into an
 * index, and the get and set methods use the index a bound curve carries. The remaining properties
 * are pairs of free functions handed to a GenericPropertyBinding under their path.
 * RegisterRendererAnimationBindings creates the binding objects and must run with the animation
 * module present; until then GetRendererBinding returns null.
 */
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include <cmath>
#include <cstring>
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Null until registration. This pointer doubles as the mark that registration has already run.
RendererAnimationBinding* s_SlotBinding = nullptr;
RendererMaterialAnimationBinding* s_MaterialBinding = nullptr;
GenericPropertyBinding* s_GenericBinding = nullptr;
GenericPropertyBinding* s_TrailWidthBinding = nullptr;

const char kMaterialsPrefix[] = "m_Materials.Array.data[";
const char kMaterialPrefix[] = "material.";
// Keeps the low 28 bits of a name's hash, leaving the top four of the attribute word for component
// and kind. Generating and binding must use the same mask, or the lookup by hash fails.
constexpr uint32_t kNameKeyMask = 0x0FFFFFFF;
// SetFloatValue skips the realtime lightmap update for a renderer whose dynamic lightmap index is
// above this.
constexpr uint16_t kLastRealtimeLightmap = 0xFFFD;

// Null for a missing target and for an object of another class, so callers need just one test
// before they use the result.
Renderer* AsRenderer(Object* object)
{
    return object != nullptr && object->Is<Renderer>() ? static_cast<Renderer*>(object) : nullptr;
}

float GetReceiveShadows(Object& target, const BoundCurve&)
{
    // The cast is unchecked here and in the accessors below. It holds because each pair is
    // registered for the class it casts to.
    return static_cast<Renderer&>(target).GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadows(Object& target, const BoundCurve&, float value)
{
    // Curves carry floats, so anything further than 0.001 from zero, on either side, counts as on:
    // 0.0005 is off, while 0.5 and -1 are on.
    static_cast<Renderer&>(target).SetReceiveShadows(value > 0.001f || value < -0.001f);
}

float GetSortingOrder(Object& target, const BoundCurve&)
{
    return float(static_cast<Renderer&>(target).GetSortingOrder());
}

void SetSortingOrder(Object& target, const BoundCurve&, float value)
{
    Renderer& renderer = static_cast<Renderer&>(target);
    int16_t order;
    // The conversion must come first, since order is only set when it succeeds. An unchanged order
    // skips the setter, so a constant curve does not set it again on each sample.
    if (SortingOrderFromCurveValue(value, order) && order != renderer.GetSortingOrder())
        renderer.SetSortingOrder(order);
}

float GetTrailWidthMultiplier(Object& target, const BoundCurve&)
{
    return static_cast<TrailRenderer&>(target).GetParameters().widthMultiplier;
}

// The shape may be shared with geometry jobs still building: the write goes to the trail's own copy.
void SetTrailWidthMultiplier(Object& target, const BoundCurve&, float value)
{
    static_cast<TrailRenderer&>(target).GetWritableParameters().widthMultiplier = value;
}
}

bool SortingOrderFromCurveValue(float value, int16_t& out)
{
    if (std::isnan(value))
        return false;
    // In double: in float, -1.0 - 0.99999994 rounds to -2. Saturated before converting, since a
    // value outside the 16-bit range has no defined conversion.
    double v = double(value) + 0.5;
    // Makes the truncation below act as a floor for negative values. -1.6 becomes -1.1, then
    // -2.09999994, and truncates to -2; -1.5 becomes -1.0, then -1.99999994, and gives -1.
    if (v < 0.0)
        v -= 0.99999994;
    // Infinities end up at the limits too, and 40000 gives 32767. NaN has already been turned away
    // above.
    v = std::fmin(std::fmax(v, -32768.0), 32767.0);
    out = int16_t(std::trunc(v));
    return true;
}

// ---- Material slots ----

bool RendererAnimationBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const
{
    // Slots hold object references, so a float curve with the same path is refused.
    if (!isPPtrCurve)
        return false;
    const char* text = attribute.c_str();
    // The size of the array counts the terminating zero, which must not take part in the
    // comparison.
    const size_t prefixLength = sizeof(kMaterialsPrefix) - 1;
    const char* close = strchr(text, ']');
    // The last test keeps the length below from wrapping around when a bracket closes before the
    // prefix ends. For "m_Materials.Array.data[2]" the prefix is 23 characters, the bracket sits
    // at offset 24 and one digit remains.
    if (strncmp(text, kMaterialsPrefix, prefixLength) != 0 || close == nullptr || close < text + prefixLength)
        return false;
    const char* digits = text + prefixLength;
    const size_t length = size_t(close - digits);
    if (length == 0)
        return false;
    // A minus sign passes only as the first character; the parsed number is then tested for being
    // negative.
    for (size_t i = 0; i < length; ++i)
        if ((digits[i] < '0' || digits[i] > '9') && !(i == 0 && digits[i] == '-'))
            return false;
    const int32_t index = StringToInt(digits, length);
    // A negative slot would address memory before the material array.
    if (index < 0)
        return false;
    // The slot number is stored as it is, and BindValue hands it back as the curve's index.
    outBinding.attribute = uint32_t(index);
    outBinding.isPPtrCurve = true;
    return true;
}

// The slot is not compared with the material count here. Each read and write does that instead, so
// a curve bound past the end takes effect once the renderer has enough materials.
const RTTI* RendererAnimationBinding::BindValue(Object&, const GenericBinding& binding, int32_t& outIndex) const
{
    // Read as signed, a word with its top bit set would be a negative slot.
    if (!binding.isPPtrCurve || int32_t(binding.attribute) < 0)
        return nullptr;
    outIndex = int32_t(binding.attribute);
    return Material::GetTypeStatic();
}

void RendererAnimationBinding::SetObjectValue(const BoundCurve& bound, int32_t instanceID) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer != nullptr && bound.index >= 0 && bound.index < renderer->GetMaterialCount())
        renderer->SetMaterialID(instanceID, bound.index);
}

int32_t RendererAnimationBinding::GetObjectValue(const BoundCurve& bound) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer != nullptr && bound.index >= 0 && bound.index < renderer->GetMaterialCount())
        return renderer->GetMaterialID(bound.index);
    return 0;
}

// ---- Material properties ----

bool RendererMaterialAnimationBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const
{
    if (isPPtrCurve)
        return false;
    const char* text = attribute.c_str();
    const size_t prefixLength = sizeof(kMaterialPrefix) - 1;
    if (strncmp(text, kMaterialPrefix, prefixLength) != 0)
        return false;
    const core::string property(text + prefixLength);
    // The first dot ends the property name, and exactly one character may follow it. "_Color.r"
    // has its dot at 6 and a size of 8, so it passes; "_A.b.c" has its dot at 2 and a size of 6,
    // so it is refused.
    const size_t dot = property.find('.');
    if (dot == core::string::npos)
    {
        // The handle itself is not used further. The name is entered so that BindValue can find it
        // again from its hash alone.
        FastPropertyName name;
        FastPropertyName::InitByName(name, property.c_str());
        outBinding.attribute = (FastPropertyName::HashName(property.c_str()) & kNameKeyMask) | (kKindFloat << 30);
        outBinding.isPPtrCurve = false;
        return true;
    }
    if (property.size() != dot + 2)
        return false;
    uint32_t component;
    uint32_t kind;
    // The letter picks both component and kind: g and y are both component 1, but one marks a
    // colour and the other a vector.
    switch (property[dot + 1])
    {
        case 'r': component = 0, kind = kKindColor; break;
        case 'g': component = 1, kind = kKindColor; break;
        case 'b': component = 2, kind = kKindColor; break;
        case 'a': component = 3, kind = kKindColor; break;
        case 'x': component = 0, kind = kKindVector; break;
        case 'y': component = 1, kind = kKindVector; break;
        case 'z': component = 2, kind = kKindVector; break;
        case 'w': component = 3, kind = kKindVector; break;
        default: return false;
    }
    const core::string name = property.substr(0, dot);
    FastPropertyName interned;
    FastPropertyName::InitByName(interned, name.c_str());
    // A blue colour component adds 2 << 28 and 1 << 30, so the word's top hex digit is 6; for the
    // w of a vector it is 3.
    outBinding.attribute = (FastPropertyName::HashName(name.c_str()) & kNameKeyMask) | (component << 28) | (kind << 30);
    outBinding.isPPtrCurve = false;
    return true;
}

// Turns the word into an index in m_Resolved, which is mutable because binding is a const call.
// Entries are only ever appended, so an index given out earlier stays valid.
const RTTI* RendererMaterialAnimationBinding::BindValue(Object&, const GenericBinding& binding, int32_t& outIndex) const
{
    if (binding.isPPtrCurve)
        return nullptr;
    // Only the hash is stored in the word, so a name that is not in the name table cannot be
    // bound.
    const int32_t id = FastPropertyName::FindByHash(binding.attribute & kNameKeyMask);
    if (id == -1)
        return nullptr;
    // A word whose top hex digit is 6 gives component 2 and kind 1. The kind needs no mask, as
    // only two bits remain after the shift.
    const Resolved resolved{FastPropertyName(id), uint8_t((binding.attribute >> 28) & 3), uint8_t(binding.attribute >> 30)};
    // Curves on the same name, component and kind share one entry, so binding again does not make
    // the table grow.
    for (size_t i = 0; i < m_Resolved.size(); ++i)
        if (m_Resolved[i].name == resolved.name && m_Resolved[i].component == resolved.component && m_Resolved[i].kind == resolved.kind)
        {
            outIndex = int32_t(i);
            return &GetSimpleTypeRecord(kSimpleTypeFloat);
        }
    m_Resolved.push_back(resolved);
    outIndex = int32_t(m_Resolved.size()) - 1;
    return &GetSimpleTypeRecord(kSimpleTypeFloat);
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer == nullptr || bound.index < 0 || size_t(bound.index) >= m_Resolved.size())
        return 0.0f;
    const Resolved& property = m_Resolved[size_t(bound.index)];
    // The renderer's own sheet wins over its materials, since that is where SetFloatValue writes.
    // A property the sheet lacks falls through to the materials.
    if (const ShaderPropertySheet* sheet = renderer->GetCustomProperties())
    {
        if (property.kind == kKindFloat)
        {
            const int index = sheet->FindPropertyInRange(property.name, kShaderPropFloat);
            if (index >= 0)
                return sheet->GetFloat(index);
        }
        else
        {
            const int index = sheet->FindVectorIndex(property.name);
            if (index >= 0)
                return sheet->GetVector(index)[property.component];
        }
    }
    for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
    {
        // Empty slots and materials without the property are passed over; the first match decides,
        // even if later materials hold another value.
        Material* material = renderer->GetMaterial(slot);
        if (material == nullptr || !material->HasProperty(property.name))
            continue;
        if (property.kind == kKindFloat)
            return material->GetFloat(property.name);
        // Vectors are read through the colour getter as well, with r, g, b, a standing for x, y,
        // z, w.
        const ColorRGBAf color = material->GetColor(property.name);
        const float components[4] = {color.r, color.g, color.b, color.a};
        return components[property.component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer == nullptr || bound.index < 0 || size_t(bound.index) >= m_Resolved.size())
        return;
    const Resolved& property = m_Resolved[size_t(bound.index)];
    // The first write gives the renderer a sheet if it had none. The materials are not touched, so
    // other renderers that use them keep their values.
    ShaderPropertySheet& sheet = renderer->GetOrCreateCustomProperties();
    // Only a colour carries the gamma-space flag; a vector's components are passed without it.
    if (property.kind == kKindFloat)
        sheet.SetFloat(property.name, 0, value);
    else
        sheet.SetVectorComponent(property.name, property.component, Vector4f(), property.kind == kKindColor ? ShaderPropertySheet::kFlagGammaSpace : 0, value);
    // The write above changed the sheet's contents, so the hash is brought up to date before any
    // of the early returns below.
    sheet.ComputeHash();
    // The blue component is the last an animated colour writes: the realtime lightmap hears the
    // finished emission colour once.
    static const FastPropertyName kEmissionColor(FastPropertyName::Make("_EmissionColor"));
    // A float property has component 0, so it always leaves here.
    if (property.component != 2 || property.name != kEmissionColor || renderer->GetLightmapIndexDynamic() > kLastRealtimeLightmap)
        return;
    IEnlighten* enlighten = GetIEnlighten();
    const int index = sheet.FindVectorIndex(kEmissionColor);
    if (enlighten == nullptr || index < 0)
        return;
    // Read back from the sheet because this call received a single component, while the lightmap
    // takes the whole colour.
    const Vector4f emission = sheet.GetVector(index);
    enlighten->UpdateRendererEmissiveColor(renderer, ColorRGBAf(emission.x, emission.y, emission.z, emission.w));
}

// ---- Registration ----

void RegisterRendererAnimationBindings()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation module nothing is created, and a repeated call while the bindings exist
    // does nothing.
    if (animation == nullptr || s_SlotBinding != nullptr)
        return;
    s_SlotBinding = ZELKO_NEW(RendererAnimationBinding, kMemAnimation)();
    s_MaterialBinding = ZELKO_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
    s_GenericBinding = ZELKO_NEW(GenericPropertyBinding, kMemAnimation)();
    // The type record names the property's real type, although both accessors exchange floats with
    // the curve.
    s_GenericBinding->Register("m_ReceiveShadows", GetSimpleTypeRecord(kSimpleTypeBool), &GetReceiveShadows, &SetReceiveShadows, 0);
    s_GenericBinding->Register("m_SortingOrder", GetSimpleTypeRecord(kSimpleTypeInt), &GetSortingOrder, &SetSortingOrder, 0);
    animation->RegisterAnimationBinding(*Renderer::GetTypeStatic(), kRendererMaterialSlotBindingKind, s_SlotBinding);
    animation->RegisterAnimationBinding(*Renderer::GetTypeStatic(), kRendererMaterialPropertyBindingKind, s_MaterialBinding);
    animation->RegisterAnimationBinding(*Renderer::GetTypeStatic(), kRendererGenericBindingKind, s_GenericBinding);
    // A separate object, because it is registered for the trail class while the three above belong
    // to the renderer class.
    s_TrailWidthBinding = ZELKO_NEW(GenericPropertyBinding, kMemAnimation)();
    s_TrailWidthBinding->Register("m_Parameters.widthMultiplier", GetSimpleTypeRecord(kSimpleTypeFloat), &GetTrailWidthMultiplier,
                                  &SetTrailWidthMultiplier, 0);
    animation->RegisterAnimationBinding(*TrailRenderer::GetTypeStatic(), kTrailWidthBindingKind, s_TrailWidthBinding);
}

void CleanupRendererAnimationBindings()
{
    ZELKO_DELETE(s_SlotBinding, kMemAnimation);
    ZELKO_DELETE(s_MaterialBinding, kMemAnimation);
    ZELKO_DELETE(s_GenericBinding, kMemAnimation);
    ZELKO_DELETE(s_TrailWidthBinding, kMemAnimation);
}

namespace
{
// The renderer class registers and cleans up these bindings through its hooks, installed before main.
const RunBeforeMain s_RendererHookInstaller([] {
    RendererClassHooks& hooks = GetRendererClassHooks();
    hooks.registerAnimationBindings = &RegisterRendererAnimationBindings;
    hooks.cleanupAnimationBindings = &CleanupRendererAnimationBindings;
});
}

// Also null for a known kind whose binding has not been created.
const IAnimationBinding* GetRendererBinding(int32_t kind)
{
    switch (kind)
    {
        case kRendererMaterialSlotBindingKind: return s_SlotBinding;
        case kRendererMaterialPropertyBindingKind: return s_MaterialBinding;
        case kRendererGenericBindingKind: return s_GenericBinding;
        case kTrailWidthBindingKind: return s_TrailWidthBinding;
        default: return nullptr;
    }
}
