/*
 * Exposes the settings of particle modules as floats, each addressed by a module-local index, so
 * that a caller holding a name or an index can read and write them without knowing the field. Each
 * binding class has a table of names, value types and indices, a getter that maps an index to a
 * field, and a setter that maps the same index back to it. RegisterProperties hands the table to a
 * registrar together with the binding itself. The numbering is the sole link between the three, so
 * a changed index must change in the table, the getter and the setter alike. Module fields are
 * written after SyncJobs(true), because the jobs read the same module objects.
 */
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include "Runtime/ParticleSystem/ParticleSystem.h"

// Registers each row of the derived class's table under a key made from its name. The registrar
// receives this object's address, so the binding must outlive any later use the registrar makes of
// it.
void IParticleSystemModulePropertyBindings::RegisterProperties(ParticleSystemPropertyBinding& registrar)
{
    // GetNames fills the count in as it returns the table, so that call has to come before the
    // loop.
    size_t count = 0;
    const ParticleSystemPropertyName* names = GetNames(count);
    // The index registered is the one stored in the row, not the loop position: the first row of
    // the main module's table carries index 3, so i would name a different property there.
    for (size_t i = 0; i < count; ++i)
        registrar.AddProperty(ParticlePropertyKey(names[i].name), this, names[i].valueType, names[i].index);
}

namespace ParticlePropertySetters
{
// Reads an animated float as a switch with a narrow dead zone around zero: 0.0005 and exactly
// 0.001f are off, 0.5 and -1 are on. NaN fails both comparisons and is therefore off.
bool IsTrue(float value)
{
    return value < -0.001f || value > 0.001f;
}

// Writes a boolean field through IsTrue, the common path for switches here. The noise module's
// damping does not use it, since it has a different threshold.
void SetSwitch(ParticleSystem& system, bool& field, float value)
{
    // The sync comes before the store because a running job may be reading this very field;
    // storing first would race with it.
    system.SyncJobs(true);
    field = IsTrue(value);
}

// Writes the curve's main scalar, rebuilds the form derived from it, then applies the caller's
// clamp. The clamp is a pointer to a member function, called without a test, so it must not be
// null. Callers with no limit to enforce pass RebuildOptimized in its place.
void SetCurveScalar(ParticleSystem& system, MinMaxCurve& curve, float value, void (MinMaxCurve::*clamp)())
{
    // Jobs are synced before the scalar changes, because scalar and fitted form must not be read
    // while one is new and the other still old.
    system.SyncJobs(true);
    curve.scalar = value;
    // The rebuild runs after the store, as it works from the curve's current contents; run earlier
    // it would fit the previous scalar.
    curve.RebuildOptimized();
    // The clamp modifies the curve a second time, so the jobs are synced again right before it.
    system.SyncJobs(true);
    (curve.*clamp)();
}

// Writes the curve's lower scalar. This path makes no rebuild call of its own, unlike
// SetCurveScalar: what follows the store is whatever the passed clamp does, which is a rebuild
// when the caller passes RebuildOptimized.
void SetCurveMinScalar(ParticleSystem& system, MinMaxCurve& curve, float value, void (MinMaxCurve::*clamp)())
{
    system.SyncJobs(true);
    curve.minScalar = value;
    // As in SetCurveScalar, the sync is repeated because the clamp is a separate modification of
    // the curve.
    system.SyncJobs(true);
    (curve.*clamp)();
}

// Colour channels have no range limit, so values such as 2.5 or -1 are kept exactly as given.
void SetColorChannel(ParticleSystem& system, float& channel, float value)
{
    SetUnclamped(system, channel, value);
}

// Stores the float untouched after the sync, for fields whose sign and size are both free, such as
// the shape's position, rotation and mesh normal offset.
void SetUnclamped(ParticleSystem& system, float& field, float value)
{
    system.SyncJobs(true);
    field = value;
}

// Stores the value limited to [low, high], with both bounds themselves allowed. Expects low not to
// exceed high. Infinite bounds turn the limit off, which the external forces multiplier uses.
void SetClampedFloat(ParticleSystem& system, float& field, float value, float low, float high)
{
    system.SyncJobs(true);
    // With bounds 0 and 1, -0.2 becomes 0, 1.7 becomes 1 and 0.4 is kept. A NaN compares false
    // with both bounds and is stored as it is, in contrast to SetClampedInt.
    field = value < low ? low : (value > high ? high : value);
}

// Stores a float in an integer field, limited first and converted afterwards. The bounds are
// compared as floats, so high should be exactly representable as a float: INT32_MAX would round up
// to 2147483648, which no int32_t can hold.
void SetClampedInt(ParticleSystem& system, int32_t& field, float value, int32_t low, int32_t high)
{
    system.SyncJobs(true);
    // NaN takes the lower bound: converting it to an integer is undefined.
    const float clamped = !(value >= float(low)) ? float(low) : (value > float(high) ? float(high) : value);
    // The conversion drops the fraction, so 3.9 becomes 3. It is defined for any input because the
    // clamped value already lies between the two bounds.
    field = int32_t(clamped);
}
}

namespace
{
// The one property every module but the main one has: its switch.
constexpr uint64_t kSwitchIndex = 0;

// The counterpart of IsTrue: a switch read here as 1 or 0 and written back through SetSwitch keeps
// its state.
float AsFloat(bool flag)
{
    return flag ? 1.0f : 0.0f;
}

// Curves bound as (scalar, minScalar) index pairs from firstIndex on, in list order. Returns the
// curve an index names, or null.
MinMaxCurve* FindBoundCurve(std::initializer_list<MinMaxCurve*> curves, uint64_t firstIndex, uint64_t index, bool& isMinimum)
{
    // The first comparison guards the second: the indices are unsigned, so subtracting a larger
    // firstIndex would wrap to a huge number. Three curves from index 1 accept 1 to 6. On a miss
    // isMinimum is left as it was.
    if (index < firstIndex || index - firstIndex >= 2 * curves.size())
        return nullptr;
    const uint64_t offset = index - firstIndex;
    // Even offsets name the scalar, odd ones the minScalar, matching the order of the rows in the
    // name tables.
    isMinimum = (offset & 1u) != 0;
    // Index 4 with firstIndex 1 has offset 3: the minimum of the second curve. The list holds
    // pointers and one of them is returned by value, so the result stays usable after the caller's
    // temporary list is gone.
    return curves.begin()[offset / 2];
}

// Looks an index up among the listed curves and reads the matching end. On false the value is left
// untouched, so callers preset it to 0 and can try one group of curves after another on the same
// variable.
bool ReadBoundCurve(std::initializer_list<MinMaxCurve*> curves, uint64_t firstIndex, uint64_t index, float& value)
{
    bool isMinimum = false;
    const MinMaxCurve* curve = FindBoundCurve(curves, firstIndex, index, isMinimum);
    if (curve == nullptr)
        return false;
    // A curve contributes just these two numbers to the bindings; neither its mode nor its keys
    // are consulted, so the scalars are reported whatever the curve is set to.
    value = isMinimum ? curve->minScalar : curve->scalar;
    return true;
}

// Writes one end of a listed curve and runs the group's clamp on it. False means the index lies
// outside this group and nothing was written or synced, which lets callers chain groups with
// different clamps and stop at the first that accepts.
bool WriteBoundCurve(ParticleSystem& system, std::initializer_list<MinMaxCurve*> curves, uint64_t firstIndex, uint64_t index, float value,
    void (MinMaxCurve::*clamp)())
{
    bool isMinimum = false;
    MinMaxCurve* curve = FindBoundCurve(curves, firstIndex, index, isMinimum);
    if (curve == nullptr)
        return false;
    // The two ends take different setters, since writing the scalar is followed by a rebuild
    // before the clamp and writing the minimum is not. Both receive the same clamp.
    if (isMinimum)
        ParticlePropertySetters::SetCurveMinScalar(system, *curve, value, clamp);
    else
        ParticlePropertySetters::SetCurveScalar(system, *curve, value, clamp);
    return true;
}

// Speed ranges: one end written, then neither end below 0.
void SetSpeedRangeEnd(ParticleSystem& system, float (&range)[2], int end, float value)
{
    // The end must be 0 for the lower speed or 1 for the upper one, as it indexes the array
    // directly; callers obtain it by subtracting the range's first index from an index they have
    // already checked.
    system.SyncJobs(true);
    range[end] = value;
    // Both ends are visited, so a negative number already in the other end is raised too. Writing
    // -3 to the lower end of (2, 5) gives (0, 5). The ends are not ordered against each other:
    // writing 9 to the lower end gives (9, 5).
    for (float& bound : range)
        bound = bound < 0.0f ? 0.0f : bound;
}

// A module bound as its switch at 0, its curves as (scalar, minScalar) pairs from 1 on, and, where
// it has one (range not null), its speed range's two ends right after the curves.
float GetCurvesAndSpeedRange(const ParticleSystemModule& module, std::initializer_list<MinMaxCurve*> curves, const float (*range)[2],
    uint64_t index)
{
    // The switch is tested first because the curve lookup starts at 1 and would report index 0 as
    // unknown.
    if (index == kSwitchIndex)
        return AsFloat(module.enabled);
    // Each curve takes two indices after the switch: three curves fill 1 to 6, so the range sits
    // at 7 and 8. Adding a curve to a caller's list therefore moves the range, and the name table
    // has to move with it.
    const uint64_t rangeStart = 1 + 2 * curves.size();
    // With a null range the two indices after the curves are ordinary unknown indices and read 0.
    if (range != nullptr && (index == rangeStart || index == rangeStart + 1))
        return (*range)[index - rangeStart];
    // The preset is the answer for an index no curve claims, because ReadBoundCurve then leaves
    // the variable alone and its result is not examined.
    float value = 0.0f;
    ReadBoundCurve(curves, 1, index, value);
    return value;
}

// The writing mirror of GetCurvesAndSpeedRange, with the same index layout; both must be given the
// same curves in the same order, or a value would be written to one field and read from another.
// It suits modules whose curves have no limits. Those that need a clamp read through the shared
// getter but write with WriteBoundCurve directly.
void SetCurvesAndSpeedRange(ParticleSystem& system, ParticleSystemModule& module, std::initializer_list<MinMaxCurve*> curves, float (*range)[2],
    uint64_t index, float value)
{
    // Computed as in the getter: one index for the switch and two for each curve.
    const uint64_t rangeStart = 1 + 2 * curves.size();
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else if (range != nullptr && (index == rangeStart || index == rangeStart + 1))
        SetSpeedRangeEnd(system, *range, int(index - rangeStart), value);
    else
        WriteBoundCurve(system, curves, 1, index, value, &MinMaxCurve::RebuildOptimized);
}

// Three components bound one by one; after a write all three are kept in [low, high].
void SetClampedComponent(ParticleSystem& system, Vector3f& vector, int component, float value, float low, float high)
{
    // The component must be 0, 1 or 2; callers derive it from a switch case that covers exactly
    // three indices.
    system.SyncJobs(true);
    // The new value is stored unclamped and then corrected by the loop below, which is acceptable
    // because the jobs have been synced first.
    vector[component] = value;
    // Clamping covers the two components that were not written as well, so a write to x can also
    // change a y that was out of bounds.
    for (float* c : {&vector.x, &vector.y, &vector.z})
        *c = *c < low ? low : (*c > high ? high : *c);
}

// A gradient's two colours bound channel by channel from firstIndex on: minColor r, g, b, a, then
// maxColor r, g, b, a.
float* FindBoundChannel(MinMaxGradient& gradient, uint64_t firstIndex, uint64_t index)
{
    // Eight channels are bound from firstIndex: 9 as the start accepts 9 to 16. The lower bound is
    // tested first because the unsigned subtraction would otherwise wrap.
    if (index < firstIndex || index - firstIndex >= 8)
        return nullptr;
    const uint64_t offset = index - firstIndex;
    // The first four offsets select the minimum colour, the next four the maximum. Offset 5 is
    // thus the maximum colour, and 5 % 4 = 1 selects its green channel.
    ColorRGBAf& color = offset < 4 ? gradient.minColor : gradient.maxColor;
    // The order of these pointers is the order of the r, g, b, a rows in the name tables. They
    // point into the gradient itself, so a write through the result changes the module, and the
    // result is valid as long as the gradient is.
    float* channels[] = {&color.r, &color.g, &color.b, &color.a};
    return channels[offset % 4];
}

// Reads a channel, or 0 when the index is outside the gradient's eight. The caller cannot tell
// that 0 from a black channel. The gradient is taken as non-const because the lookup it shares
// with WriteBoundChannel hands out writable pointers.
float ReadBoundChannel(MinMaxGradient& gradient, uint64_t firstIndex, uint64_t index)
{
    const float* channel = FindBoundChannel(gradient, firstIndex, index);
    return channel != nullptr ? *channel : 0.0f;
}

// Writes a channel if the index belongs to this gradient. The result tells the caller whether to
// try another group, as the trail module does with its two gradients and then its curves.
bool WriteBoundChannel(ParticleSystem& system, MinMaxGradient& gradient, uint64_t firstIndex, uint64_t index, float value)
{
    float* channel = FindBoundChannel(gradient, firstIndex, index);
    if (channel == nullptr)
        return false;
    ParticlePropertySetters::SetColorChannel(system, *channel, value);
    return true;
}

// A module bound as its switch at 0 and one float field at 1, kept in [low, high] on a write.
float GetSwitchAndFloat(const ParticleSystemModule& module, float field, uint64_t index)
{
    // The field arrives by value, since reading needs no access to the module beyond its switch.
    if (index == kSwitchIndex)
        return AsFloat(module.enabled);
    return index == 1 ? field : 0.0f;
}

// Takes the field by reference to store into it; it must belong to the same system, whose jobs are
// the ones synced. An index other than 0 or 1 changes nothing and syncs nothing.
void SetSwitchAndFloat(ParticleSystem& system, ParticleSystemModule& module, float& field, uint64_t index, float value, float low, float high)
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else if (index == 1)
        ParticlePropertySetters::SetClampedFloat(system, field, value, low, high);
}

// The largest float an int32_t holds: the float of INT32_MAX rounds up past it.
constexpr int32_t kLargestFloatInt = 2147483520;
}

// Layout: switch at 0, four limit curves at 1 to 8, dampen at 9 and the drag curve at 10 and 11.
// Dampen splits the curves into two groups, which is why the getter and the setter below look
// curves up twice.
const ParticleSystemPropertyName* ClampVelocityModulePropertyBindings::GetNames(size_t& count) const
{
    // The table is a local static, so the returned pointer stays valid after the call, and callers
    // neither copy nor free it. The other bindings keep their tables the same way.
    static const ParticleSystemPropertyName kNames[] = {
        {"ClampVelocityModule.enabled", kParticlePropertyBool, 0},
        {"ClampVelocityModule.x.scalar", kParticlePropertyFloat, 1},
        {"ClampVelocityModule.x.minScalar", kParticlePropertyFloat, 2},
        {"ClampVelocityModule.y.scalar", kParticlePropertyFloat, 3},
        {"ClampVelocityModule.y.minScalar", kParticlePropertyFloat, 4},
        {"ClampVelocityModule.z.scalar", kParticlePropertyFloat, 5},
        {"ClampVelocityModule.z.minScalar", kParticlePropertyFloat, 6},
        {"ClampVelocityModule.magnitude.scalar", kParticlePropertyFloat, 7},
        {"ClampVelocityModule.magnitude.minScalar", kParticlePropertyFloat, 8},
        {"ClampVelocityModule.dampen", kParticlePropertyFloat, 9},
        {"ClampVelocityModule.drag.scalar", kParticlePropertyFloat, 10},
        {"ClampVelocityModule.drag.minScalar", kParticlePropertyFloat, 11}};
    // Counted from the array, so a new row is included without further change. The matching case
    // in GetFloat and SetFloat still has to be added by hand.
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// Reads without syncing, as the other getters here do: the jobs only read modules, so a read
// beside them does not conflict. An index without a field gives 0.
float ClampVelocityModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    ClampVelocityModule& module = system.GetModules().clampVelocity;
    if (index == kSwitchIndex)
        return AsFloat(module.enabled);
    if (index == 9)
        return module.dampen;
    float value = 0.0f;
    // The first group covers 1 to 8. When it declines the index, drag is tried with its own start
    // at 10, and value still holds 0 if that declines it too.
    if (!ReadBoundCurve({&module.x, &module.y, &module.z, &module.magnitude}, 1, index, value))
        ReadBoundCurve({&module.drag}, 10, index, value);
    return value;
}

// Routes by index as the getter does, adding each field's limit: dampen stays within 0 and 1, the
// four limit curves use ClampScalarsNonNegative and drag uses ClampScalars. The differing clamps
// are a second reason for keeping drag in a group of its own.
void ClampVelocityModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    ClampVelocityModule& module = system.GetModules().clampVelocity;
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else if (index == 9)
        ParticlePropertySetters::SetClampedFloat(system, module.dampen, value, 0.0f, 1.0f);
    else if (!WriteBoundCurve(system, {&module.x, &module.y, &module.z, &module.magnitude}, 1, index, value, &MinMaxCurve::ClampScalarsNonNegative))
        WriteBoundCurve(system, {&module.drag}, 10, index, value, &MinMaxCurve::ClampScalars);
}

// Layout: switch at 0, three curves at 1 to 6, five single fields at 7 to 11. The row for
// collidesWithDynamic is typed as a float although the field behind it is a switch.
const ParticleSystemPropertyName* CollisionModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"CollisionModule.enabled", kParticlePropertyBool, 0},
        {"CollisionModule.m_Dampen.scalar", kParticlePropertyFloat, 1},
        {"CollisionModule.m_Dampen.minScalar", kParticlePropertyFloat, 2},
        {"CollisionModule.m_Bounce.scalar", kParticlePropertyFloat, 3},
        {"CollisionModule.m_Bounce.minScalar", kParticlePropertyFloat, 4},
        {"CollisionModule.m_EnergyLossOnCollision.scalar", kParticlePropertyFloat, 5},
        {"CollisionModule.m_EnergyLossOnCollision.minScalar", kParticlePropertyFloat, 6},
        {"CollisionModule.minKillSpeed", kParticlePropertyFloat, 7},
        {"CollisionModule.maxKillSpeed", kParticlePropertyFloat, 8},
        {"CollisionModule.collidesWithDynamic", kParticlePropertyFloat, 9},
        {"CollisionModule.radiusScale", kParticlePropertyFloat, 10},
        {"CollisionModule.colliderForce", kParticlePropertyFloat, 11}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// The single fields are answered by the switch statement, and whatever falls out of it is tried as
// a curve.
float CollisionModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    CollisionModule& module = system.GetModules().collision;
    switch (index)
    {
        case kSwitchIndex: return AsFloat(module.enabled);
        case 7: return module.minKillSpeed;
        case 8: return module.maxKillSpeed;
        // Reported as 1 or 0, in keeping with the setter, which writes this field through
        // SetSwitch.
        case 9: return AsFloat(module.collidesWithDynamic);
        case 10: return module.radiusScale;
        case 11: return module.colliderForce;
        default: break;
    }
    float value = 0.0f;
    // The list order fixes the numbering: dampen 1 and 2, bounce 3 and 4, energy loss 5 and 6.
    // SetFloat spells the same starts out one by one.
    ReadBoundCurve({&module.m_Dampen, &module.m_Bounce, &module.m_EnergyLossOnCollision}, 1, index, value);
    return value;
}

// Writes a collision field with its own limits. The two kill speeds are limited independently, so
// a write does not keep the minimum below the maximum.
void CollisionModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    CollisionModule& module = system.GetModules().collision;
    switch (index)
    {
        case kSwitchIndex: ParticlePropertySetters::SetSwitch(system, module.enabled, value); return;
        case 7: ParticlePropertySetters::SetClampedFloat(system, module.minKillSpeed, value, 0.0f, FLT_MAX); return;
        case 8: ParticlePropertySetters::SetClampedFloat(system, module.maxKillSpeed, value, 0.0f, FLT_MAX); return;
        case 9: ParticlePropertySetters::SetSwitch(system, module.collidesWithDynamic, value); return;
        // The floor of 0.0001 keeps the scale above zero, while the other floats of this module
        // may be exactly 0.
        case 10: ParticlePropertySetters::SetClampedFloat(system, module.radiusScale, value, 0.0001f, FLT_MAX); return;
        case 11: ParticlePropertySetters::SetClampedFloat(system, module.colliderForce, value, 0.0f, FLT_MAX); return;
        default: break;
    }
    // The curves are tried one at a time, with starts 1, 3 and 5, because bounce takes a different
    // clamp from its neighbours. The && chain stops at the first curve that accepts, so a single
    // curve is written.
    if (!WriteBoundCurve(system, {&module.m_Dampen}, 1, index, value, &MinMaxCurve::ClampScalarsToUnit) &&
        !WriteBoundCurve(system, {&module.m_Bounce}, 3, index, value, &MinMaxCurve::ClampScalarsToTwo))
        WriteBoundCurve(system, {&module.m_EnergyLossOnCollision}, 5, index, value, &MinMaxCurve::ClampScalarsToUnit);
}

// Layout: the eight vector curves of two streams at 1 to 16, then four colours of four channels at
// 17 to 32. The finders below compute fields from these numbers, so rows cannot be moved
// independently of them.
const ParticleSystemPropertyName* CustomDataModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"CustomDataModule.enabled", kParticlePropertyBool, 0},
        {"CustomDataModule.vector0_0.scalar", kParticlePropertyFloat, 1},
        {"CustomDataModule.vector0_0.minScalar", kParticlePropertyFloat, 2},
        {"CustomDataModule.vector0_1.scalar", kParticlePropertyFloat, 3},
        {"CustomDataModule.vector0_1.minScalar", kParticlePropertyFloat, 4},
        {"CustomDataModule.vector0_2.scalar", kParticlePropertyFloat, 5},
        {"CustomDataModule.vector0_2.minScalar", kParticlePropertyFloat, 6},
        {"CustomDataModule.vector0_3.scalar", kParticlePropertyFloat, 7},
        {"CustomDataModule.vector0_3.minScalar", kParticlePropertyFloat, 8},
        {"CustomDataModule.vector1_0.scalar", kParticlePropertyFloat, 9},
        {"CustomDataModule.vector1_0.minScalar", kParticlePropertyFloat, 10},
        {"CustomDataModule.vector1_1.scalar", kParticlePropertyFloat, 11},
        {"CustomDataModule.vector1_1.minScalar", kParticlePropertyFloat, 12},
        {"CustomDataModule.vector1_2.scalar", kParticlePropertyFloat, 13},
        {"CustomDataModule.vector1_2.minScalar", kParticlePropertyFloat, 14},
        {"CustomDataModule.vector1_3.scalar", kParticlePropertyFloat, 15},
        {"CustomDataModule.vector1_3.minScalar", kParticlePropertyFloat, 16},
        {"CustomDataModule.color0.minColor.r", kParticlePropertyFloat, 17},
        {"CustomDataModule.color0.minColor.g", kParticlePropertyFloat, 18},
        {"CustomDataModule.color0.minColor.b", kParticlePropertyFloat, 19},
        {"CustomDataModule.color0.minColor.a", kParticlePropertyFloat, 20},
        {"CustomDataModule.color0.maxColor.r", kParticlePropertyFloat, 21},
        {"CustomDataModule.color0.maxColor.g", kParticlePropertyFloat, 22},
        {"CustomDataModule.color0.maxColor.b", kParticlePropertyFloat, 23},
        {"CustomDataModule.color0.maxColor.a", kParticlePropertyFloat, 24},
        {"CustomDataModule.color1.minColor.r", kParticlePropertyFloat, 25},
        {"CustomDataModule.color1.minColor.g", kParticlePropertyFloat, 26},
        {"CustomDataModule.color1.minColor.b", kParticlePropertyFloat, 27},
        {"CustomDataModule.color1.minColor.a", kParticlePropertyFloat, 28},
        {"CustomDataModule.color1.maxColor.r", kParticlePropertyFloat, 29},
        {"CustomDataModule.color1.maxColor.g", kParticlePropertyFloat, 30},
        {"CustomDataModule.color1.maxColor.b", kParticlePropertyFloat, 31},
        {"CustomDataModule.color1.maxColor.a", kParticlePropertyFloat, 32}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

namespace
{
// Indices 17 to 32: stream 0's minimum and maximum colours, then stream 1's, r, g, b, a each.
float* FindCustomDataChannel(CustomDataModule& module, uint64_t index)
{
    // Null for anything but a colour index is what sends both callers on to the vector curves.
    if (index < 17 || index > 32)
        return nullptr;
    // Eight channels make up one stream. Index 30 has offset 13: stream 1, and 13 % 8 = 5, the
    // green of its maximum colour.
    const uint64_t offset = index - 17;
    return FindBoundChannel(module.color[offset / 8], 0, offset % 8);
}

// Indices 1 to 16: the scalar and minimum of vector s_j, k = 4 × s + j, at 1 + 2k and 2 + 2k.
MinMaxCurve* FindCustomDataVector(CustomDataModule& module, uint64_t index, uint64_t& pairStart)
{
    // Testing the range first also keeps index 0 from wrapping in the subtraction below.
    if (index < 1 || index > 16)
        return nullptr;
    // Index 12 gives k = 5, hence vector[1][1], and its pair starts at 11; 12 is then one past the
    // start, the minimum.
    const uint64_t k = (index - 1) / 2;
    // The start of the pair is handed back so that the caller can use the generic curve helpers
    // with a list of one. It is left alone when the result is null.
    pairStart = 1 + 2 * k;
    return &module.vector[k / 4][k % 4];
}
}

// Tries the colour channels and then the vector curves; the two index ranges do not overlap, so
// the order of the tests does not affect the result.
float CustomDataModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    CustomDataModule& module = system.GetModules().customData;
    if (index == kSwitchIndex)
        return AsFloat(module.enabled);
    if (const float* channel = FindCustomDataChannel(module, index))
        return *channel;
    // This start matters only when a curve is found, as the lookup then replaces it before
    // ReadBoundCurve uses it.
    uint64_t pairStart = 0;
    float value = 0.0f;
    if (MinMaxCurve* curve = FindCustomDataVector(module, index, pairStart))
        ReadBoundCurve({curve}, pairStart, index, value);
    return value;
}

// Uses the same two finders as the getter, so a field is read and written at the same index.
// Channels are stored without limits, and curves are rebuilt but not clamped. An index past 32 is
// ignored.
void CustomDataModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    CustomDataModule& module = system.GetModules().customData;
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else if (float* channel = FindCustomDataChannel(module, index))
        ParticlePropertySetters::SetColorChannel(system, *channel, value);
    else
    {
        uint64_t pairStart = 0;
        // The pointer is tested before use because an index that is neither switch, channel nor
        // vector arrives here too.
        if (MinMaxCurve* curve = FindCustomDataVector(module, index, pairStart))
            WriteBoundCurve(system, {curve}, pairStart, index, value, &MinMaxCurve::RebuildOptimized);
    }
}

// Two rows in the layout shared with the trigger module: the switch at 0 and one float at 1.
const ParticleSystemPropertyName* ExternalForcesModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"ExternalForcesModule.enabled", kParticlePropertyBool, 0},
        {"ExternalForcesModule.multiplier", kParticlePropertyFloat, 1}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// The module is passed for its switch and the multiplier for index 1; other indices read 0.
float ExternalForcesModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    ExternalForcesModule& module = system.GetModules().externalForces;
    return GetSwitchAndFloat(module, module.multiplier, index);
}

void ExternalForcesModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    ExternalForcesModule& module = system.GetModules().externalForces;
    // The infinite bounds make the clamp a plain store: a negative multiplier is kept, as are very
    // large ones.
    SetSwitchAndFloat(system, module, module.multiplier, index, value, -INFINITY, INFINITY);
}

// Layout: switch at 0, the curves x, y, z at 1 to 6, and a second switch right after them at 7.
const ParticleSystemPropertyName* ForceModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"ForceModule.enabled", kParticlePropertyBool, 0},
        {"ForceModule.x.scalar", kParticlePropertyFloat, 1},
        {"ForceModule.x.minScalar", kParticlePropertyFloat, 2},
        {"ForceModule.y.scalar", kParticlePropertyFloat, 3},
        {"ForceModule.y.minScalar", kParticlePropertyFloat, 4},
        {"ForceModule.z.scalar", kParticlePropertyFloat, 5},
        {"ForceModule.z.minScalar", kParticlePropertyFloat, 6},
        {"ForceModule.randomizePerFrame", kParticlePropertyBool, 7}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// Index 7 is answered before the curves; three curves from 1 end at 6, so it would otherwise read
// as unknown.
float ForceModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    ForceModule& module = system.GetModules().force;
    if (index == kSwitchIndex)
        return AsFloat(module.enabled);
    if (index == 7)
        return AsFloat(module.randomizePerFrame);
    float value = 0.0f;
    ReadBoundCurve({&module.x, &module.y, &module.z}, 1, index, value);
    return value;
}

// The force curves have no limits, so RebuildOptimized stands in the clamp's place. They are
// written here rather than through SetCurvesAndSpeedRange because that helper has no slot for the
// switch at 7.
void ForceModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    ForceModule& module = system.GetModules().force;
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else if (index == 7)
        ParticlePropertySetters::SetSwitch(system, module.randomizePerFrame, value);
    else
        WriteBoundCurve(system, {&module.x, &module.y, &module.z}, 1, index, value, &MinMaxCurve::RebuildOptimized);
}

// Layout: three strength curves at 1 to 6, four single fields at 7 to 10, then seven curves at 11
// to 24. The setter splits the last run again at 19, where the amounts begin.
const ParticleSystemPropertyName* NoiseModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"NoiseModule.enabled", kParticlePropertyBool, 0},
        {"NoiseModule.strength.scalar", kParticlePropertyFloat, 1},
        {"NoiseModule.strength.minScalar", kParticlePropertyFloat, 2},
        {"NoiseModule.strengthY.scalar", kParticlePropertyFloat, 3},
        {"NoiseModule.strengthY.minScalar", kParticlePropertyFloat, 4},
        {"NoiseModule.strengthZ.scalar", kParticlePropertyFloat, 5},
        {"NoiseModule.strengthZ.minScalar", kParticlePropertyFloat, 6},
        {"NoiseModule.frequency", kParticlePropertyFloat, 7},
        {"NoiseModule.damping", kParticlePropertyBool, 8},
        {"NoiseModule.octaveMultiplier", kParticlePropertyFloat, 9},
        {"NoiseModule.octaveScale", kParticlePropertyFloat, 10},
        {"NoiseModule.scrollSpeed.scalar", kParticlePropertyFloat, 11},
        {"NoiseModule.scrollSpeed.minScalar", kParticlePropertyFloat, 12},
        {"NoiseModule.remap.scalar", kParticlePropertyFloat, 13},
        {"NoiseModule.remap.minScalar", kParticlePropertyFloat, 14},
        {"NoiseModule.remapY.scalar", kParticlePropertyFloat, 15},
        {"NoiseModule.remapY.minScalar", kParticlePropertyFloat, 16},
        {"NoiseModule.remapZ.scalar", kParticlePropertyFloat, 17},
        {"NoiseModule.remapZ.minScalar", kParticlePropertyFloat, 18},
        {"NoiseModule.positionAmount.scalar", kParticlePropertyFloat, 19},
        {"NoiseModule.positionAmount.minScalar", kParticlePropertyFloat, 20},
        {"NoiseModule.rotationAmount.scalar", kParticlePropertyFloat, 21},
        {"NoiseModule.rotationAmount.minScalar", kParticlePropertyFloat, 22},
        {"NoiseModule.sizeAmount.scalar", kParticlePropertyFloat, 23},
        {"NoiseModule.sizeAmount.minScalar", kParticlePropertyFloat, 24}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// The four single fields in the middle are picked out first, and the remaining indices are tried
// against the two runs of curves.
float NoiseModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    NoiseModule& module = system.GetModules().noise;
    switch (index)
    {
        case kSwitchIndex: return AsFloat(module.enabled);
        case 7: return module.frequency;
        case 8: return AsFloat(module.damping);
        case 9: return module.octaveMultiplier;
        case 10: return module.octaveScale;
        default: break;
    }
    float value = 0.0f;
    // The second list starts at 11 and holds seven curves, ending at 24. Index 16 is offset 5
    // there: the minimum of its third curve, remapY.
    if (!ReadBoundCurve({&module.strength, &module.strengthY, &module.strengthZ}, 1, index, value))
        ReadBoundCurve({&module.scrollSpeed, &module.remap, &module.remapY, &module.remapZ, &module.positionAmount, &module.rotationAmount,
                           &module.sizeAmount},
            11, index, value);
    return value;
}

// Clamps differ by group: the single fields have fixed bounds, strength, scroll speed and the
// remaps use ClampScalarsSigned, and the three amounts are only rebuilt.
void NoiseModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    NoiseModule& module = system.GetModules().noise;
    switch (index)
    {
        case kSwitchIndex: ParticlePropertySetters::SetSwitch(system, module.enabled, value); return;
        // The lower bound keeps the frequency above zero, so an animation reaching 0 or below
        // leaves it at 0.0001.
        case 7: ParticlePropertySetters::SetClampedFloat(system, module.frequency, value, 0.0001f, 100000.0f); return;
        case 8:
            // Unlike the other switches: any value but exactly 0 turns damping on.
            system.SyncJobs(true);
            // A value of 0.0005 turns damping on here, while IsTrue would read it as off. NaN also
            // turns it on, since NaN compares unequal to 0, and negative zero leaves it off.
            module.damping = value != 0.0f;
            return;
        case 9: ParticlePropertySetters::SetClampedFloat(system, module.octaveMultiplier, value, 0.0f, 1.0f); return;
        // The scale cannot drop below 1, so a further octave is never at a lower frequency than
        // the one before it.
        case 10: ParticlePropertySetters::SetClampedFloat(system, module.octaveScale, value, 1.0f, 4.0f); return;
        default: break;
    }
    // Two calls are needed although the clamp is the same, because indices 7 to 10 lie between the
    // runs. The || stops after the run that accepts, and the return keeps the index from reaching
    // the amounts.
    if (WriteBoundCurve(system, {&module.strength, &module.strengthY, &module.strengthZ}, 1, index, value, &MinMaxCurve::ClampScalarsSigned) ||
        WriteBoundCurve(system, {&module.scrollSpeed, &module.remap, &module.remapY, &module.remapZ}, 11, index, value, &MinMaxCurve::ClampScalarsSigned))
        return;
    // The amounts have no clamp; their fitted form is rebuilt in its place.
    WriteBoundCurve(system, {&module.positionAmount, &module.rotationAmount, &module.sizeAmount}, 19, index, value, &MinMaxCurve::RebuildOptimized);
}

// Layout: switch, three curves at 1 to 6, and the speed range at 7 and 8, as the shared helper
// computes it for three curves. The curve named plainly curve comes last here, not first as in the
// size modules.
const ParticleSystemPropertyName* RotationBySpeedModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"RotationBySpeedModule.enabled", kParticlePropertyBool, 0},
        {"RotationBySpeedModule.x.scalar", kParticlePropertyFloat, 1},
        {"RotationBySpeedModule.x.minScalar", kParticlePropertyFloat, 2},
        {"RotationBySpeedModule.y.scalar", kParticlePropertyFloat, 3},
        {"RotationBySpeedModule.y.minScalar", kParticlePropertyFloat, 4},
        {"RotationBySpeedModule.curve.scalar", kParticlePropertyFloat, 5},
        {"RotationBySpeedModule.curve.minScalar", kParticlePropertyFloat, 6},
        {"RotationBySpeedModule.range.x", kParticlePropertyFloat, 7},
        {"RotationBySpeedModule.range.y", kParticlePropertyFloat, 8}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// The list order must follow the table: index 5 is offset 4 and so picks the third entry, curve.
float RotationBySpeedModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    RotationBySpeedModule& module = system.GetModules().rotationBySpeed;
    return GetCurvesAndSpeedRange(module, {&module.x, &module.y, &module.curve}, &module.range, index);
}

// The curves are rebuilt without a clamp, while either end of the range is raised to 0 if
// negative.
void RotationBySpeedModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    RotationBySpeedModule& module = system.GetModules().rotationBySpeed;
    SetCurvesAndSpeedRange(system, module, {&module.x, &module.y, &module.curve}, &module.range, index, value);
}

// The same curve numbering as the by-speed module, without the two range rows.
const ParticleSystemPropertyName* RotationModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"RotationModule.enabled", kParticlePropertyBool, 0},
        {"RotationModule.x.scalar", kParticlePropertyFloat, 1},
        {"RotationModule.x.minScalar", kParticlePropertyFloat, 2},
        {"RotationModule.y.scalar", kParticlePropertyFloat, 3},
        {"RotationModule.y.minScalar", kParticlePropertyFloat, 4},
        {"RotationModule.curve.scalar", kParticlePropertyFloat, 5},
        {"RotationModule.curve.minScalar", kParticlePropertyFloat, 6}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float RotationModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    RotationModule& module = system.GetModules().rotation;
    // The null range tells the helper that indices 7 and 8 name nothing in this module, so they
    // read 0.
    return GetCurvesAndSpeedRange(module, {&module.x, &module.y, &module.curve}, nullptr, index);
}

// Writes the switch or one curve end; an index above 6 is declined by the curve lookup and has no
// effect.
void RotationModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    RotationModule& module = system.GetModules().rotation;
    SetCurvesAndSpeedRange(system, module, {&module.x, &module.y, &module.curve}, nullptr, index, value);
}

// Nearly every index here is a field of its own kind, so the getter and the setter spell the
// indices out instead of sharing a layout helper. Vectors take three consecutive rows and curves
// two.
const ParticleSystemPropertyName* ShapeModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"ShapeModule.enabled", kParticlePropertyBool, 0},
        {"ShapeModule.radius.value", kParticlePropertyFloat, 1},
        {"ShapeModule.radius.spread", kParticlePropertyFloat, 2},
        {"ShapeModule.radius.speed.scalar", kParticlePropertyFloat, 3},
        {"ShapeModule.radius.speed.minScalar", kParticlePropertyFloat, 4},
        {"ShapeModule.radiusThickness", kParticlePropertyFloat, 5},
        {"ShapeModule.angle", kParticlePropertyFloat, 6},
        {"ShapeModule.length", kParticlePropertyFloat, 7},
        {"ShapeModule.boxThickness.x", kParticlePropertyFloat, 8},
        {"ShapeModule.boxThickness.y", kParticlePropertyFloat, 9},
        {"ShapeModule.boxThickness.z", kParticlePropertyFloat, 10},
        {"ShapeModule.arc.value", kParticlePropertyFloat, 11},
        {"ShapeModule.arc.spread", kParticlePropertyFloat, 12},
        {"ShapeModule.arc.speed.scalar", kParticlePropertyFloat, 13},
        {"ShapeModule.arc.speed.minScalar", kParticlePropertyFloat, 14},
        {"ShapeModule.m_MeshMaterialIndex", kParticlePropertyFloat, 15},
        {"ShapeModule.m_MeshNormalOffset", kParticlePropertyFloat, 16},
        {"ShapeModule.alignToDirection", kParticlePropertyBool, 17},
        {"ShapeModule.randomDirectionAmount", kParticlePropertyFloat, 18},
        {"ShapeModule.sphericalDirectionAmount", kParticlePropertyFloat, 19},
        {"ShapeModule.randomPositionAmount", kParticlePropertyFloat, 20},
        {"ShapeModule.m_UseMeshMaterialIndex", kParticlePropertyBool, 21},
        {"ShapeModule.m_UseMeshColors", kParticlePropertyBool, 22},
        {"ShapeModule.m_Position.x", kParticlePropertyFloat, 23},
        {"ShapeModule.m_Position.y", kParticlePropertyFloat, 24},
        {"ShapeModule.m_Position.z", kParticlePropertyFloat, 25},
        {"ShapeModule.m_Rotation.x", kParticlePropertyFloat, 26},
        {"ShapeModule.m_Rotation.y", kParticlePropertyFloat, 27},
        {"ShapeModule.m_Rotation.z", kParticlePropertyFloat, 28},
        {"ShapeModule.m_Scale.x", kParticlePropertyFloat, 29},
        {"ShapeModule.m_Scale.y", kParticlePropertyFloat, 30},
        {"ShapeModule.m_Scale.z", kParticlePropertyFloat, 31},
        {"ShapeModule.m_TextureClipThreshold", kParticlePropertyFloat, 32}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// Maps each index to its field directly. Switches come back as 1 or 0 and the material index as a
// float, as the interface has no other type.
float ShapeModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    ShapeModule& module = system.GetModules().shape;
    switch (index)
    {
        case kSwitchIndex: return AsFloat(module.enabled);
        case 1: return module.radius.value;
        case 2: return module.radius.spread;
        case 3: return module.radius.speed.scalar;
        case 4: return module.radius.speed.minScalar;
        case 5: return module.radiusThickness;
        case 6: return module.angle;
        case 7: return module.length;
        // Subtracting the first case turns the index into a component: 9 - 8 = 1 is y. The other
        // vectors below follow the same pattern from 23, 26 and 29.
        case 8: case 9: case 10: return module.boxThickness[int(index - 8)];
        case 11: return module.arc.value;
        case 12: return module.arc.spread;
        case 13: return module.arc.speed.scalar;
        case 14: return module.arc.speed.minScalar;
        // Integers up to 16777216 convert exactly; larger ones are rounded to the nearest float.
        case 15: return float(module.m_MeshMaterialIndex);
        case 16: return module.m_MeshNormalOffset;
        case 17: return AsFloat(module.alignToDirection);
        case 18: return module.randomDirectionAmount;
        case 19: return module.sphericalDirectionAmount;
        case 20: return module.randomPositionAmount;
        case 21: return AsFloat(module.m_UseMeshMaterialIndex);
        case 22: return AsFloat(module.m_UseMeshColors);
        case 23: case 24: case 25: return module.m_Position[int(index - 23)];
        case 26: case 27: case 28: return module.m_Rotation[int(index - 26)];
        case 29: case 30: case 31: return module.m_Scale[int(index - 29)];
        case 32: return module.m_TextureClipThreshold;
        default: return 0.0f;
    }
}

// Each case calls a helper that syncs the jobs itself, so there is no sync here and an unknown
// index costs none. New cases that write a field directly would have to sync first.
void ShapeModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    using namespace ParticlePropertySetters;
    ShapeModule& module = system.GetModules().shape;
    switch (index)
    {
        case kSwitchIndex: SetSwitch(system, module.enabled, value); break;
        // The radius is kept above zero, while thickness, length and the two spreads may reach 0.
        case 1: SetClampedFloat(system, module.radius.value, value, 0.0001f, FLT_MAX); break;
        case 2: SetClampedFloat(system, module.radius.spread, value, 0.0f, 1.0f); break;
        // The start passed is the first of the two cases, 3, so index 3 writes the scalar and 4
        // the minimum. The arc's speed below does the same from 13.
        case 3: case 4: WriteBoundCurve(system, {&module.radius.speed}, 3, index, value, &MinMaxCurve::RebuildOptimized); break;
        case 5: SetClampedFloat(system, module.radiusThickness, value, 0.0f, 1.0f); break;
        case 6: SetClampedFloat(system, module.angle, value, 0.0f, 90.0f); break;
        case 7: SetClampedFloat(system, module.length, value, 0.0f, FLT_MAX); break;
        // All three thicknesses are held within 0 and 1 after a write to one of them.
        case 8: case 9: case 10: SetClampedComponent(system, module.boxThickness, int(index - 8), value, 0.0f, 1.0f); break;
        // The arc stops at 360 and does not wrap: 400 is stored as 360, not as 40.
        case 11: SetClampedFloat(system, module.arc.value, value, 0.0f, 360.0f); break;
        case 12: SetClampedFloat(system, module.arc.spread, value, 0.0f, 1.0f); break;
        case 13: case 14: WriteBoundCurve(system, {&module.arc.speed}, 13, index, value, &MinMaxCurve::RebuildOptimized); break;
        // Truncated toward zero, never below 0; the top of the clamp is the largest float an int32 holds.
        case 15: SetClampedInt(system, module.m_MeshMaterialIndex, value, 0, 2147483520); break;
        case 16: SetUnclamped(system, module.m_MeshNormalOffset, value); break;
        case 17: SetSwitch(system, module.alignToDirection, value); break;
        case 18: SetClampedFloat(system, module.randomDirectionAmount, value, 0.0f, 1.0f); break;
        case 19: SetClampedFloat(system, module.sphericalDirectionAmount, value, 0.0f, 1.0f); break;
        case 20: SetClampedFloat(system, module.randomPositionAmount, value, 0.0f, FLT_MAX); break;
        case 21: SetSwitch(system, module.m_UseMeshMaterialIndex, value); break;
        case 22: SetSwitch(system, module.m_UseMeshColors, value); break;
        // Position and rotation are free in sign and size, and only the addressed component is
        // touched, unlike the clamped vectors.
        case 23: case 24: case 25: SetUnclamped(system, module.m_Position[int(index - 23)], value); break;
        case 26: case 27: case 28: SetUnclamped(system, module.m_Rotation[int(index - 26)], value); break;
        // A negative scale is raised to 0, so animation cannot mirror the shape along an axis.
        case 29: case 30: case 31: SetClampedComponent(system, module.m_Scale, int(index - 29), value, 0.0f, FLT_MAX); break;
        case 32: SetClampedFloat(system, module.m_TextureClipThreshold, value, 0.0f, 1.0f); break;
        default: break;
    }
}

// The same shape of layout as the by-speed rotation, but the curve named curve is first here and
// takes 1 and 2, followed by y and z.
const ParticleSystemPropertyName* SizeBySpeedModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"SizeBySpeedModule.enabled", kParticlePropertyBool, 0},
        {"SizeBySpeedModule.curve.scalar", kParticlePropertyFloat, 1},
        {"SizeBySpeedModule.curve.minScalar", kParticlePropertyFloat, 2},
        {"SizeBySpeedModule.y.scalar", kParticlePropertyFloat, 3},
        {"SizeBySpeedModule.y.minScalar", kParticlePropertyFloat, 4},
        {"SizeBySpeedModule.z.scalar", kParticlePropertyFloat, 5},
        {"SizeBySpeedModule.z.minScalar", kParticlePropertyFloat, 6},
        {"SizeBySpeedModule.range.x", kParticlePropertyFloat, 7},
        {"SizeBySpeedModule.range.y", kParticlePropertyFloat, 8}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// Index 6 is offset 5 and reads the minimum of z, the last listed curve; 7 and 8 go to the speed
// range.
float SizeBySpeedModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    SizeBySpeedModule& module = system.GetModules().sizeBySpeed;
    return GetCurvesAndSpeedRange(module, {&module.curve, &module.y, &module.z}, &module.range, index);
}

// The list must stay identical to the one in the getter, because the position in it is the curve's
// index.
void SizeBySpeedModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    SizeBySpeedModule& module = system.GetModules().sizeBySpeed;
    SetCurvesAndSpeedRange(system, module, {&module.curve, &module.y, &module.z}, &module.range, index, value);
}

// The indices 1 to 6 match those of the by-speed size module, so both pass their curves in the
// same order; there are no range rows.
const ParticleSystemPropertyName* SizeModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"SizeModule.enabled", kParticlePropertyBool, 0},
        {"SizeModule.curve.scalar", kParticlePropertyFloat, 1},
        {"SizeModule.curve.minScalar", kParticlePropertyFloat, 2},
        {"SizeModule.y.scalar", kParticlePropertyFloat, 3},
        {"SizeModule.y.minScalar", kParticlePropertyFloat, 4},
        {"SizeModule.z.scalar", kParticlePropertyFloat, 5},
        {"SizeModule.z.minScalar", kParticlePropertyFloat, 6}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// No range is passed, so anything past the third curve reads 0.
float SizeModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    SizeModule& module = system.GetModules().size;
    return GetCurvesAndSpeedRange(module, {&module.curve, &module.y, &module.z}, nullptr, index);
}

// The size curves get a rebuild and no clamp from the shared helper, so negative scalars are
// stored as given.
void SizeModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    SizeModule& module = system.GetModules().size;
    SetCurvesAndSpeedRange(system, module, {&module.curve, &module.y, &module.z}, nullptr, index, value);
}

// Layout: the switch, then the gradient's eight channels from 1. The two colours are the only part
// of the gradient bound here.
const ParticleSystemPropertyName* ColorModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"ColorModule.enabled", kParticlePropertyBool, 0},
        {"ColorModule.gradient.minColor.r", kParticlePropertyFloat, 1},
        {"ColorModule.gradient.minColor.g", kParticlePropertyFloat, 2},
        {"ColorModule.gradient.minColor.b", kParticlePropertyFloat, 3},
        {"ColorModule.gradient.minColor.a", kParticlePropertyFloat, 4},
        {"ColorModule.gradient.maxColor.r", kParticlePropertyFloat, 5},
        {"ColorModule.gradient.maxColor.g", kParticlePropertyFloat, 6},
        {"ColorModule.gradient.maxColor.b", kParticlePropertyFloat, 7},
        {"ColorModule.gradient.maxColor.a", kParticlePropertyFloat, 8}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float ColorModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    ColorModule& module = system.GetModules().color;
    // Index 0 is below the first channel, so it has to be answered before the lookup. An index
    // above 8 falls through to the 0 of ReadBoundChannel.
    return index == kSwitchIndex ? AsFloat(module.enabled) : ReadBoundChannel(module.gradient, 1, index);
}

// The result of WriteBoundChannel is dropped because there is no further group to try; an unknown
// index simply writes nothing.
void ColorModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    ColorModule& module = system.GetModules().color;
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else
        WriteBoundChannel(system, module.gradient, 1, index, value);
}

// The colour module's layout with a speed range added after the channels, at 9 and 10.
const ParticleSystemPropertyName* ColorBySpeedModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"ColorBySpeedModule.enabled", kParticlePropertyBool, 0},
        {"ColorBySpeedModule.gradient.minColor.r", kParticlePropertyFloat, 1},
        {"ColorBySpeedModule.gradient.minColor.g", kParticlePropertyFloat, 2},
        {"ColorBySpeedModule.gradient.minColor.b", kParticlePropertyFloat, 3},
        {"ColorBySpeedModule.gradient.minColor.a", kParticlePropertyFloat, 4},
        {"ColorBySpeedModule.gradient.maxColor.r", kParticlePropertyFloat, 5},
        {"ColorBySpeedModule.gradient.maxColor.g", kParticlePropertyFloat, 6},
        {"ColorBySpeedModule.gradient.maxColor.b", kParticlePropertyFloat, 7},
        {"ColorBySpeedModule.gradient.maxColor.a", kParticlePropertyFloat, 8},
        {"ColorBySpeedModule.range.x", kParticlePropertyFloat, 9},
        {"ColorBySpeedModule.range.y", kParticlePropertyFloat, 10}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float ColorBySpeedModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    ColorBySpeedModule& module = system.GetModules().colorBySpeed;
    if (index == kSwitchIndex)
        return AsFloat(module.enabled);
    // Handled apart from GetCurvesAndSpeedRange, because that helper places the range after curves
    // and this module has a gradient in their place.
    if (index == 9 || index == 10)
        return module.range[index - 9];
    return ReadBoundChannel(module.gradient, 1, index);
}

// The speed range goes through SetSpeedRangeEnd and is kept from being negative, while the
// channels have no limits.
void ColorBySpeedModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    ColorBySpeedModule& module = system.GetModules().colorBySpeed;
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else if (index == 9 || index == 10)
        SetSpeedRangeEnd(system, module.range, int(index - 9), value);
    else
        WriteBoundChannel(system, module.gradient, 1, index, value);
}

// Layout: two rate curves at 1 to 4, then the bursts grouped by field rather than by slot: count
// curves at 5 to 20, times from 21, cycle counts from 29, repeat intervals from 37, and the burst
// count last at 45. The arithmetic below relies on eight slots in each group.
const ParticleSystemPropertyName* EmissionModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"EmissionModule.enabled", kParticlePropertyBool, 0},
        {"EmissionModule.rateOverTime.scalar", kParticlePropertyFloat, 1},
        {"EmissionModule.rateOverTime.minScalar", kParticlePropertyFloat, 2},
        {"EmissionModule.rateOverDistance.scalar", kParticlePropertyFloat, 3},
        {"EmissionModule.rateOverDistance.minScalar", kParticlePropertyFloat, 4},
        {"EmissionModule.m_Bursts.Array.data[0].countCurve.scalar", kParticlePropertyFloat, 5},
        {"EmissionModule.m_Bursts.Array.data[0].countCurve.minScalar", kParticlePropertyFloat, 6},
        {"EmissionModule.m_Bursts.Array.data[1].countCurve.scalar", kParticlePropertyFloat, 7},
        {"EmissionModule.m_Bursts.Array.data[1].countCurve.minScalar", kParticlePropertyFloat, 8},
        {"EmissionModule.m_Bursts.Array.data[2].countCurve.scalar", kParticlePropertyFloat, 9},
        {"EmissionModule.m_Bursts.Array.data[2].countCurve.minScalar", kParticlePropertyFloat, 10},
        {"EmissionModule.m_Bursts.Array.data[3].countCurve.scalar", kParticlePropertyFloat, 11},
        {"EmissionModule.m_Bursts.Array.data[3].countCurve.minScalar", kParticlePropertyFloat, 12},
        {"EmissionModule.m_Bursts.Array.data[4].countCurve.scalar", kParticlePropertyFloat, 13},
        {"EmissionModule.m_Bursts.Array.data[4].countCurve.minScalar", kParticlePropertyFloat, 14},
        {"EmissionModule.m_Bursts.Array.data[5].countCurve.scalar", kParticlePropertyFloat, 15},
        {"EmissionModule.m_Bursts.Array.data[5].countCurve.minScalar", kParticlePropertyFloat, 16},
        {"EmissionModule.m_Bursts.Array.data[6].countCurve.scalar", kParticlePropertyFloat, 17},
        {"EmissionModule.m_Bursts.Array.data[6].countCurve.minScalar", kParticlePropertyFloat, 18},
        {"EmissionModule.m_Bursts.Array.data[7].countCurve.scalar", kParticlePropertyFloat, 19},
        {"EmissionModule.m_Bursts.Array.data[7].countCurve.minScalar", kParticlePropertyFloat, 20},
        {"EmissionModule.m_Bursts.Array.data[0].time", kParticlePropertyFloat, 21},
        {"EmissionModule.m_Bursts.Array.data[1].time", kParticlePropertyFloat, 22},
        {"EmissionModule.m_Bursts.Array.data[2].time", kParticlePropertyFloat, 23},
        {"EmissionModule.m_Bursts.Array.data[3].time", kParticlePropertyFloat, 24},
        {"EmissionModule.m_Bursts.Array.data[4].time", kParticlePropertyFloat, 25},
        {"EmissionModule.m_Bursts.Array.data[5].time", kParticlePropertyFloat, 26},
        {"EmissionModule.m_Bursts.Array.data[6].time", kParticlePropertyFloat, 27},
        {"EmissionModule.m_Bursts.Array.data[7].time", kParticlePropertyFloat, 28},
        {"EmissionModule.m_Bursts.Array.data[0].cycleCount", kParticlePropertyFloat, 29},
        {"EmissionModule.m_Bursts.Array.data[1].cycleCount", kParticlePropertyFloat, 30},
        {"EmissionModule.m_Bursts.Array.data[2].cycleCount", kParticlePropertyFloat, 31},
        {"EmissionModule.m_Bursts.Array.data[3].cycleCount", kParticlePropertyFloat, 32},
        {"EmissionModule.m_Bursts.Array.data[4].cycleCount", kParticlePropertyFloat, 33},
        {"EmissionModule.m_Bursts.Array.data[5].cycleCount", kParticlePropertyFloat, 34},
        {"EmissionModule.m_Bursts.Array.data[6].cycleCount", kParticlePropertyFloat, 35},
        {"EmissionModule.m_Bursts.Array.data[7].cycleCount", kParticlePropertyFloat, 36},
        {"EmissionModule.m_Bursts.Array.data[0].repeatInterval", kParticlePropertyFloat, 37},
        {"EmissionModule.m_Bursts.Array.data[1].repeatInterval", kParticlePropertyFloat, 38},
        {"EmissionModule.m_Bursts.Array.data[2].repeatInterval", kParticlePropertyFloat, 39},
        {"EmissionModule.m_Bursts.Array.data[3].repeatInterval", kParticlePropertyFloat, 40},
        {"EmissionModule.m_Bursts.Array.data[4].repeatInterval", kParticlePropertyFloat, 41},
        {"EmissionModule.m_Bursts.Array.data[5].repeatInterval", kParticlePropertyFloat, 42},
        {"EmissionModule.m_Bursts.Array.data[6].repeatInterval", kParticlePropertyFloat, 43},
        {"EmissionModule.m_Bursts.Array.data[7].repeatInterval", kParticlePropertyFloat, 44},
        {"EmissionModule.m_BurstCount", kParticlePropertyFloat, 45}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

namespace
{
// Indices 5 to 20: the count curves of the eight burst slots, in use or not, as (scalar, minScalar)
// pairs; 21 + i, 29 + i and 37 + i: slot i's time, cycle count and repeat interval.
MinMaxCurve* FindBurstCountCurve(EmissionModule& module, uint64_t index, uint64_t& pairStart)
{
    // The rate curves lie below 5, and null for them is what makes the callers turn to the rates.
    if (index < 5 || index > 20)
        return nullptr;
    // Index 8 gives (8 - 5) / 2 = 1, the second slot, whose pair starts at 7; 8 is therefore its
    // minimum.
    const uint64_t slot = (index - 5) / 2;
    pairStart = 5 + 2 * slot;
    return &module.m_Bursts[slot].countCurve;
}
}

// Burst slots are read whether or not m_BurstCount includes them, so a name for slot 7 gives that
// slot's stored number even when two bursts are in use.
float EmissionModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    EmissionModule& module = system.GetModules().emission;
    if (index == kSwitchIndex)
        return AsFloat(module.enabled);
    if (index == 45)
        return float(module.m_BurstCount);
    if (index >= 21 && index < 45)
    {
        // The groups hold eight slots each, so the remainder is the slot and the quotient below is
        // the field. Index 31 has offset 10: slot 2, field 1, its cycle count.
        const ParticleSystemEmissionBurst& burst = module.m_Bursts[(index - 21) % 8];
        switch ((index - 21) / 8)
        {
            case 0: return burst.time;
            case 1: return float(burst.cycleCount);
            // The quotient is at most 2, since index 44 gives 23 / 8 = 2, so the default case is
            // the repeat interval alone.
            default: return burst.repeatInterval;
        }
    }
    float value = 0.0f;
    uint64_t pairStart = 0;
    // Tried before the rates, but the ranges are disjoint, so a miss here only means the index is
    // 1 to 4 or unknown.
    if (MinMaxCurve* curve = FindBurstCountCurve(module, index, pairStart))
        ReadBoundCurve({curve}, pairStart, index, value);
    else
        ReadBoundCurve({&module.rateOverTime, &module.rateOverDistance}, 1, index, value);
    return value;
}

// Writes one emission field with its limit. Setting a field of a slot does not bring the slot into
// use: the number of bursts changes through index 45 alone, where it is truncated and held between
// 0 and kMaxBursts.
void EmissionModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    EmissionModule& module = system.GetModules().emission;
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else if (index == 45)
        ParticlePropertySetters::SetClampedInt(system, module.m_BurstCount, value, 0, EmissionModule::kMaxBursts);
    else if (index >= 21 && index < 45)
    {
        // The same remainder and quotient as in the getter select slot and field. The reference
        // points into the module, so the stores below change it in place.
        ParticleSystemEmissionBurst& burst = module.m_Bursts[(index - 21) % 8];
        switch ((index - 21) / 8)
        {
            case 0: ParticlePropertySetters::SetClampedFloat(system, burst.time, value, 0.0f, FLT_MAX); break;
            // Truncated toward zero, so 2.9 is two cycles. The upper bound is kLargestFloatInt,
            // not INT32_MAX, because the clamp compares floats and the conversion must stay in
            // range.
            case 1: ParticlePropertySetters::SetClampedInt(system, burst.cycleCount, value, 0, kLargestFloatInt); break;
            // Unlike the burst's time, the interval may not be 0; a write of 0 is stored as
            // 0.0001.
            default: ParticlePropertySetters::SetClampedFloat(system, burst.repeatInterval, value, 0.0001f, FLT_MAX); break;
        }
    }
    else
    {
        uint64_t pairStart = 0;
        // Count curves and rate curves share the same clamp, and just the pair's start and the
        // curve differ between the two calls.
        if (MinMaxCurve* curve = FindBurstCountCurve(module, index, pairStart))
            WriteBoundCurve(system, {curve}, pairStart, index, value, &MinMaxCurve::ClampScalarsNonNegative);
        else
            WriteBoundCurve(system, {&module.rateOverTime, &module.rateOverDistance}, 1, index, value, &MinMaxCurve::ClampScalarsNonNegative);
    }
}

// The smallest curve layout: the switch and one curve at 1 and 2.
const ParticleSystemPropertyName* InheritVelocityModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"InheritVelocityModule.enabled", kParticlePropertyBool, 0},
        {"InheritVelocityModule.m_Curve.scalar", kParticlePropertyFloat, 1},
        {"InheritVelocityModule.m_Curve.minScalar", kParticlePropertyFloat, 2}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float InheritVelocityModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    InheritVelocityModule& module = system.GetModules().inheritVelocity;
    // One listed curve means the helper accepts the indices 1 and 2 besides the switch.
    return GetCurvesAndSpeedRange(module, {&module.m_Curve}, nullptr, index);
}

void InheritVelocityModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    InheritVelocityModule& module = system.GetModules().inheritVelocity;
    // Reading uses the shared helper, but writing does not: SetCurvesAndSpeedRange would only
    // rebuild the curve, and this one has to pass through ClampScalarsSigned.
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else
        WriteBoundCurve(system, {&module.m_Curve}, 1, index, value, &MinMaxCurve::ClampScalarsSigned);
}

// Layout: the ratio at 1, four switches at 2 to 5, and two curves at 6 to 9.
const ParticleSystemPropertyName* LightsModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"LightsModule.enabled", kParticlePropertyBool, 0},
        {"LightsModule.ratio", kParticlePropertyFloat, 1},
        {"LightsModule.randomDistribution", kParticlePropertyBool, 2},
        {"LightsModule.useParticleColor", kParticlePropertyBool, 3},
        {"LightsModule.sizeAffectsRange", kParticlePropertyBool, 4},
        {"LightsModule.alphaAffectsIntensity", kParticlePropertyBool, 5},
        {"LightsModule.rangeCurve.scalar", kParticlePropertyFloat, 6},
        {"LightsModule.rangeCurve.minScalar", kParticlePropertyFloat, 7},
        {"LightsModule.intensityCurve.scalar", kParticlePropertyFloat, 8},
        {"LightsModule.intensityCurve.minScalar", kParticlePropertyFloat, 9}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// Several bound names differ from the fields behind them, so go by the index: useParticleColor is
// the field color, sizeAffectsRange is range and alphaAffectsIntensity is intensity.
float LightsModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    LightsModule& module = system.GetModules().lights;
    switch (index)
    {
        case kSwitchIndex: return AsFloat(module.enabled);
        case 1: return module.ratio;
        case 2: return AsFloat(module.randomDistribution);
        case 3: return AsFloat(module.color);
        case 4: return AsFloat(module.range);
        case 5: return AsFloat(module.intensity);
        default: break;
    }
    float value = 0.0f;
    // The curves start at 6 here, so index 8 is offset 2 and reads the scalar of the second one,
    // the intensity.
    ReadBoundCurve({&module.rangeCurve, &module.intensityCurve}, 6, index, value);
    return value;
}

// The ratio is held within 0 and 1 and the four flags go through SetSwitch; the same
// index-to-field pairs as in the getter apply.
void LightsModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    LightsModule& module = system.GetModules().lights;
    switch (index)
    {
        case kSwitchIndex: ParticlePropertySetters::SetSwitch(system, module.enabled, value); return;
        case 1: ParticlePropertySetters::SetClampedFloat(system, module.ratio, value, 0.0f, 1.0f); return;
        case 2: ParticlePropertySetters::SetSwitch(system, module.randomDistribution, value); return;
        case 3: ParticlePropertySetters::SetSwitch(system, module.color, value); return;
        case 4: ParticlePropertySetters::SetSwitch(system, module.range, value); return;
        case 5: ParticlePropertySetters::SetSwitch(system, module.intensity, value); return;
        default: break;
    }
    // Reached by indices outside 0 to 5. Both curves take the same clamp, so one call covers them,
    // and an index past 9 is declined without a write.
    WriteBoundCurve(system, {&module.rangeCurve, &module.intensityCurve}, 6, index, value, &MinMaxCurve::ClampScalarsNonNegative);
}

// The densest mix of kinds: single fields at 1 and 4, curves at 2 and 17, switches at 5 to 8, and
// gradients at 9 and 19. No shared layout fits, so the accessors test the groups one after
// another.
const ParticleSystemPropertyName* TrailModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"TrailModule.enabled", kParticlePropertyBool, 0},
        {"TrailModule.ratio", kParticlePropertyFloat, 1},
        {"TrailModule.lifetime.scalar", kParticlePropertyFloat, 2},
        {"TrailModule.lifetime.minScalar", kParticlePropertyFloat, 3},
        {"TrailModule.minVertexDistance", kParticlePropertyFloat, 4},
        {"TrailModule.dieWithParticles", kParticlePropertyBool, 5},
        {"TrailModule.sizeAffectsWidth", kParticlePropertyBool, 6},
        {"TrailModule.sizeAffectsLifetime", kParticlePropertyBool, 7},
        {"TrailModule.inheritParticleColor", kParticlePropertyBool, 8},
        {"TrailModule.colorOverLifetime.minColor.r", kParticlePropertyFloat, 9},
        {"TrailModule.colorOverLifetime.minColor.g", kParticlePropertyFloat, 10},
        {"TrailModule.colorOverLifetime.minColor.b", kParticlePropertyFloat, 11},
        {"TrailModule.colorOverLifetime.minColor.a", kParticlePropertyFloat, 12},
        {"TrailModule.colorOverLifetime.maxColor.r", kParticlePropertyFloat, 13},
        {"TrailModule.colorOverLifetime.maxColor.g", kParticlePropertyFloat, 14},
        {"TrailModule.colorOverLifetime.maxColor.b", kParticlePropertyFloat, 15},
        {"TrailModule.colorOverLifetime.maxColor.a", kParticlePropertyFloat, 16},
        {"TrailModule.widthOverTrail.scalar", kParticlePropertyFloat, 17},
        {"TrailModule.widthOverTrail.minScalar", kParticlePropertyFloat, 18},
        {"TrailModule.colorOverTrail.minColor.r", kParticlePropertyFloat, 19},
        {"TrailModule.colorOverTrail.minColor.g", kParticlePropertyFloat, 20},
        {"TrailModule.colorOverTrail.minColor.b", kParticlePropertyFloat, 21},
        {"TrailModule.colorOverTrail.minColor.a", kParticlePropertyFloat, 22},
        {"TrailModule.colorOverTrail.maxColor.r", kParticlePropertyFloat, 23},
        {"TrailModule.colorOverTrail.maxColor.g", kParticlePropertyFloat, 24},
        {"TrailModule.colorOverTrail.maxColor.b", kParticlePropertyFloat, 25},
        {"TrailModule.colorOverTrail.maxColor.a", kParticlePropertyFloat, 26}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

namespace
{
// Indices 5 to 8: the trail's four switches after enabled.
bool* FindTrailSwitch(TrailModule& module, uint64_t index)
{
    bool* switches[] = {&module.dieWithParticles, &module.sizeAffectsWidth, &module.sizeAffectsLifetime, &module.inheritParticleColor};
    // The range test is evaluated before the array is indexed, so an index below 5 cannot wrap
    // into it. Index 7 selects the third entry, sizeAffectsLifetime.
    return index >= 5 && index <= 8 ? switches[index - 5] : nullptr;
}
}

// Returns as soon as a group matches. The indices left for the last two lookups are 2 and 3 for
// the lifetime and 17 and 18 for the width.
float TrailModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    TrailModule& module = system.GetModules().trail;
    if (index == kSwitchIndex)
        return AsFloat(module.enabled);
    if (index == 1)
        return module.ratio;
    if (index == 4)
        return module.minVertexDistance;
    if (const bool* flag = FindTrailSwitch(module, index))
        return AsFloat(*flag);
    if (index >= 9 && index <= 16)
        return ReadBoundChannel(module.colorOverLifetime, 9, index);
    // There is no upper bound here: an index past 26 goes to the channel lookup as well, which
    // declines it and gives 0.
    if (index >= 19)
        return ReadBoundChannel(module.colorOverTrail, 19, index);
    float value = 0.0f;
    // The two curves are not neighbours in the numbering, so each is looked up with its own start.
    if (!ReadBoundCurve({&module.lifetime}, 2, index, value))
        ReadBoundCurve({&module.widthOverTrail}, 17, index, value);
    return value;
}

// The groups are disjoint, so at most one write takes place. The && chain moves on only while a
// group declines the index: two gradients, then the lifetime with ClampScalarsToUnit, and finally
// the width with ClampScalarsNonNegative.
void TrailModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    TrailModule& module = system.GetModules().trail;
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else if (index == 1)
        ParticlePropertySetters::SetClampedFloat(system, module.ratio, value, 0.0f, 1.0f);
    else if (index == 4)
        ParticlePropertySetters::SetClampedFloat(system, module.minVertexDistance, value, 0.0f, FLT_MAX);
    else if (bool* flag = FindTrailSwitch(module, index))
        ParticlePropertySetters::SetSwitch(system, *flag, value);
    else if (!WriteBoundChannel(system, module.colorOverLifetime, 9, index, value) && !WriteBoundChannel(system, module.colorOverTrail, 19, index, value) &&
             !WriteBoundCurve(system, {&module.lifetime}, 2, index, value, &MinMaxCurve::ClampScalarsToUnit))
        WriteBoundCurve(system, {&module.widthOverTrail}, 17, index, value, &MinMaxCurve::ClampScalarsNonNegative);
}

// The two-row layout of the external forces module: the switch at 0 and one float at 1.
const ParticleSystemPropertyName* TriggerModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"TriggerModule.enabled", kParticlePropertyBool, 0},
        {"TriggerModule.radiusScale", kParticlePropertyFloat, 1}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// The radius scale is read as stored; its lower bound is applied on the write alone.
float TriggerModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    TriggerModule& module = system.GetModules().trigger;
    return GetSwitchAndFloat(module, module.radiusScale, index);
}

void TriggerModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    TriggerModule& module = system.GetModules().trigger;
    // The same floor as the collision module's radius scale: 0 or a negative number is stored as
    // 0.0001.
    SetSwitchAndFloat(system, module, module.radiusScale, index, value, 0.0001f, FLT_MAX);
}

// Layout: the switch, then two curves at 1 to 4, in the order that both accessors list them.
const ParticleSystemPropertyName* UVModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"UVModule.enabled", kParticlePropertyBool, 0},
        {"UVModule.frameOverTime.scalar", kParticlePropertyFloat, 1},
        {"UVModule.frameOverTime.minScalar", kParticlePropertyFloat, 2},
        {"UVModule.startFrame.scalar", kParticlePropertyFloat, 3},
        {"UVModule.startFrame.minScalar", kParticlePropertyFloat, 4}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float UVModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    UVModule& module = system.GetModules().uv;
    // Both curves are read as stored, without undoing or applying the limit the setter puts on
    // them.
    return GetCurvesAndSpeedRange(module, {&module.frameOverTime, &module.startFrame}, nullptr, index);
}

void UVModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    UVModule& module = system.GetModules().uv;
    // Written without the shared helper because the frame curves need ClampFrameScalars; the list
    // and its start at 1 must still match what the getter's helper uses.
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, module.enabled, value);
    else
        WriteBoundCurve(system, {&module.frameOverTime, &module.startFrame}, 1, index, value, &MinMaxCurve::ClampFrameScalars);
}

// Eleven curves in pairs fill 1 to 22. Their order is repeated in the getter's and the setter's
// lists, so a curve inserted in the middle renumbers those after it in three places.
const ParticleSystemPropertyName* VelocityModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"VelocityModule.enabled", kParticlePropertyBool, 0},
        {"VelocityModule.x.scalar", kParticlePropertyFloat, 1},
        {"VelocityModule.x.minScalar", kParticlePropertyFloat, 2},
        {"VelocityModule.y.scalar", kParticlePropertyFloat, 3},
        {"VelocityModule.y.minScalar", kParticlePropertyFloat, 4},
        {"VelocityModule.z.scalar", kParticlePropertyFloat, 5},
        {"VelocityModule.z.minScalar", kParticlePropertyFloat, 6},
        {"VelocityModule.orbitalX.scalar", kParticlePropertyFloat, 7},
        {"VelocityModule.orbitalX.minScalar", kParticlePropertyFloat, 8},
        {"VelocityModule.orbitalY.scalar", kParticlePropertyFloat, 9},
        {"VelocityModule.orbitalY.minScalar", kParticlePropertyFloat, 10},
        {"VelocityModule.orbitalZ.scalar", kParticlePropertyFloat, 11},
        {"VelocityModule.orbitalZ.minScalar", kParticlePropertyFloat, 12},
        {"VelocityModule.orbitalOffsetX.scalar", kParticlePropertyFloat, 13},
        {"VelocityModule.orbitalOffsetX.minScalar", kParticlePropertyFloat, 14},
        {"VelocityModule.orbitalOffsetY.scalar", kParticlePropertyFloat, 15},
        {"VelocityModule.orbitalOffsetY.minScalar", kParticlePropertyFloat, 16},
        {"VelocityModule.orbitalOffsetZ.scalar", kParticlePropertyFloat, 17},
        {"VelocityModule.orbitalOffsetZ.minScalar", kParticlePropertyFloat, 18},
        {"VelocityModule.radial.scalar", kParticlePropertyFloat, 19},
        {"VelocityModule.radial.minScalar", kParticlePropertyFloat, 20},
        {"VelocityModule.speedModifier.scalar", kParticlePropertyFloat, 21},
        {"VelocityModule.speedModifier.minScalar", kParticlePropertyFloat, 22}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float VelocityModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    VelocityModule& module = system.GetModules().velocity;
    // Index 16 is offset 15: 15 / 2 = 7 picks the eighth entry, orbitalOffsetY, and the odd offset
    // its minimum.
    return GetCurvesAndSpeedRange(module, {&module.x, &module.y, &module.z, &module.orbitalX, &module.orbitalY, &module.orbitalZ, &module.orbitalOffsetX, &module.orbitalOffsetY, &module.orbitalOffsetZ, &module.radial, &module.speedModifier}, nullptr, index);
}

// The velocity curves have no clamp: a write rebuilds the fitted form only.
void VelocityModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    VelocityModule& module = system.GetModules().velocity;
    // The list has to match the getter's entry by entry; with no range passed, an index from 23 on
    // has no effect.
    SetCurvesAndSpeedRange(system, module, {&module.x, &module.y, &module.z, &module.orbitalX, &module.orbitalY, &module.orbitalZ, &module.orbitalOffsetX, &module.orbitalOffsetY, &module.orbitalOffsetZ, &module.radial, &module.speedModifier}, nullptr, index, value);
}

// This table begins at 3 and has no switch row. Indices 0 to 2 are understood by the two accessors
// below but are not listed here, so RegisterProperties does not add them under this binding.
const ParticleSystemPropertyName* InitialModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {
        {"InitialModule.startLifetime.scalar", kParticlePropertyFloat, 3},
        {"InitialModule.startLifetime.minScalar", kParticlePropertyFloat, 4},
        {"InitialModule.startSpeed.scalar", kParticlePropertyFloat, 5},
        {"InitialModule.startSpeed.minScalar", kParticlePropertyFloat, 6},
        {"InitialModule.startSize.scalar", kParticlePropertyFloat, 7},
        {"InitialModule.startSize.minScalar", kParticlePropertyFloat, 8},
        {"InitialModule.startSizeY.scalar", kParticlePropertyFloat, 9},
        {"InitialModule.startSizeY.minScalar", kParticlePropertyFloat, 10},
        {"InitialModule.startSizeZ.scalar", kParticlePropertyFloat, 11},
        {"InitialModule.startSizeZ.minScalar", kParticlePropertyFloat, 12},
        {"InitialModule.startRotationX.scalar", kParticlePropertyFloat, 13},
        {"InitialModule.startRotationX.minScalar", kParticlePropertyFloat, 14},
        {"InitialModule.startRotationY.scalar", kParticlePropertyFloat, 15},
        {"InitialModule.startRotationY.minScalar", kParticlePropertyFloat, 16},
        {"InitialModule.startRotation.scalar", kParticlePropertyFloat, 17},
        {"InitialModule.startRotation.minScalar", kParticlePropertyFloat, 18},
        {"InitialModule.startColor.minColor.r", kParticlePropertyFloat, 19},
        {"InitialModule.startColor.minColor.g", kParticlePropertyFloat, 20},
        {"InitialModule.startColor.minColor.b", kParticlePropertyFloat, 21},
        {"InitialModule.startColor.minColor.a", kParticlePropertyFloat, 22},
        {"InitialModule.startColor.maxColor.r", kParticlePropertyFloat, 23},
        {"InitialModule.startColor.maxColor.g", kParticlePropertyFloat, 24},
        {"InitialModule.startColor.maxColor.b", kParticlePropertyFloat, 25},
        {"InitialModule.startColor.maxColor.a", kParticlePropertyFloat, 26},
        {"InitialModule.randomizeRotationDirection", kParticlePropertyFloat, 27},
        {"InitialModule.gravityModifier.scalar", kParticlePropertyFloat, 28},
        {"InitialModule.gravityModifier.minScalar", kParticlePropertyFloat, 29}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

namespace
{
// Indices 3 to 18: the start curves as (scalar, minScalar) pairs, each with its clamp; 28 and 29
// the gravity multiplier's. Indices 0 to 2 name the system's own settings.
struct InitialCurveBinding
{
    // Points into the module that was searched, so a binding is usable only as long as that module
    // exists.
    MinMaxCurve* curve;
    // The index of the curve's scalar; the minimum is at the next one. The generic curve helpers
    // take it as their firstIndex.
    uint64_t pairStart;
    // Kept with the curve because the limits differ from one start curve to the next, so the
    // setter needs no second lookup by index.
    void (MinMaxCurve::*clamp)();
};

// Finds the curve, the start of its pair and its clamp for an index. On false the output is left
// as it was, so callers must check the result before using the binding.
bool FindInitialCurve(InitialModule& module, uint64_t index, InitialCurveBinding& out)
{
    // Gravity is numbered after the colour channels, away from the other curves, and so cannot
    // take part in the slot arithmetic below.
    if (index == 28 || index == 29)
    {
        out = {&module.gravityModifier, 28, &MinMaxCurve::ClampScalarsSigned};
        return true;
    }
    if (index < 3 || index > 18)
        return false;
    // Parallel to the clamps array that follows: the same slot is used in both, so a curve added
    // to one needs its clamp at the same place in the other.
    MinMaxCurve* curves[] = {&module.startLifetime, &module.startSpeed, &module.startSize, &module.startSizeY, &module.startSizeZ,
        &module.startRotationX, &module.startRotationY, &module.startRotation};
    void (MinMaxCurve::*clamps[])() = {&MinMaxCurve::ClampLifetimeScalars, &MinMaxCurve::ClampScalarsSigned, &MinMaxCurve::ClampScalars,
        &MinMaxCurve::ClampScalars, &MinMaxCurve::ClampScalars, &MinMaxCurve::ClampRotationScalars, &MinMaxCurve::ClampRotationScalars,
        &MinMaxCurve::ClampRotationScalars};
    // Index 14 gives (14 - 3) / 2 = 5, startRotationX with the rotation clamp, and a pair starting
    // at 3 + 2 * 5 = 13, so 14 is its minimum.
    const uint64_t slot = (index - 3) / 2;
    out = {curves[slot], 3 + 2 * slot, clamps[slot]};
    return true;
}
}

// Here index 0 is the system's looping flag, not a module switch as in the other bindings; 1 and 2
// also come from the system and not from the module.
float InitialModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    InitialModule& module = system.GetModules().initial;
    switch (index)
    {
        case 0: return system.GetLooping() ? 1.0f : 0.0f;
        case 1: return system.GetSimulationSpeed();
        case 2: return system.GetStartDelayMultiplier();
        default: break;
    }
    if (index == 27)
        return module.randomizeRotationDirection;
    InitialCurveBinding binding{};
    // Serves both as the colour answer and as the preset: outside 19 to 26 it is 0, which then
    // stands unless a curve claims the index.
    float value = ReadBoundChannel(module.startColor, 19, index);
    // Curve indices and channel indices do not overlap, so this never overwrites a channel that
    // was just read.
    if (FindInitialCurve(module, index, binding))
        ReadBoundCurve({binding.curve}, binding.pairStart, index, value);
    return value;
}

// Sends the system's settings to its own setters and the rest to the module. Each start curve is
// clamped by the function its binding names, and an index that matches no curve is offered to the
// start colour, which ignores it if it is outside 19 to 26.
void InitialModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    InitialModule& module = system.GetModules().initial;
    // Starts empty and is filled by FindInitialCurve in the chain below; only the branch where
    // that succeeds reads it, so the null pointers are not used.
    InitialCurveBinding binding{};
    // The system's own settings wait for its jobs in their setters.
    if (index == 0)
        system.SetLooping(ParticlePropertySetters::IsTrue(value));
    else if (index == 1)
        system.SetSimulationSpeed(value);
    else if (index == 2)
        system.SetStartDelayMultiplier(value);
    else if (index == 27)
        ParticlePropertySetters::SetClampedFloat(system, module.randomizeRotationDirection, value, 0.0f, 1.0f);
    else if (FindInitialCurve(module, index, binding))
        WriteBoundCurve(system, {binding.curve}, binding.pairStart, index, value, binding.clamp);
    else
        WriteBoundChannel(system, module.startColor, 19, index, value);
}
