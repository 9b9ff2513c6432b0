/*
 * Builds, stores and steps the records behind the tweens. NewRecord turns an argument table into a
 * record, Start makes sure the driver exists and appends the record to the array held by Tween,
 * and Step takes it through its delay, Begin, Apply and the callbacks. Begin has to run before the
 * first Apply, because it fixes the start and end values that Apply interpolates between. Stopping
 * only sets a flag on the record; flagged records and those with a dead target leave the array in
 * Compact.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Names/GameAssembly.h"
#include "Game/Names/ManagedTexts.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;

namespace TweenHelpers
{
const char kDriverName[] = "TweenDriver";

// The x, y and z bits together, 1 + 2 + 4. Apply compares against it to skip reading the current
// position when a move sets the whole vector.
constexpr int32_t kAllAxes = 7;

using GameTexts::Text;

// Uses the engine's own conversion to bool, which is also false for a destroyed object whose
// reference is not null. A plain null test would let such objects through.
inline bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// A null table, a missing key and a key stored with null all give null, so callers cannot tell
// them apart and treat each as "not given".
inline ManagedObject* Find(TweenArgs* args, const char* key)
{
    if (args == nullptr)
        return nullptr;
    ManagedObject* value = nullptr;
    return args->TryGetValue(Text(key), &value) ? value : nullptr;
}

// Whole numbers, doubles and enumeration values become floats.
inline bool AsFloat(ManagedObject* value, float& out)
{
    if (value == nullptr)
        return false;
    ManagedClass* klass = value->klass;
    // A boxed enumeration is read through its underlying integer type, so a value of 2 becomes
    // 2.0f.
    if (klass->isEnum && klass->enumUnderlyingClass != nullptr)
        klass = klass->enumUnderlyingClass;
    const void* data = UnboxManagedObject(value);
    // Each case reads exactly the width that was boxed; a byte read as an int32 would take in
    // neighbouring memory. Large integers lose precision as floats: 16777217 becomes 16777216. For
    // an unlisted type out is left untouched, so a default set by the caller survives.
    switch (klass->typeCode)
    {
        case kManagedTypeR4: out = *static_cast<const float*>(data); return true;
        case kManagedTypeR8: out = float(*static_cast<const double*>(data)); return true;
        case kManagedTypeI1: out = float(*static_cast<const int8_t*>(data)); return true;
        case kManagedTypeU1: out = float(*static_cast<const uint8_t*>(data)); return true;
        case kManagedTypeI2: out = float(*static_cast<const int16_t*>(data)); return true;
        case kManagedTypeU2: out = float(*static_cast<const uint16_t*>(data)); return true;
        case kManagedTypeI4: out = float(*static_cast<const int32_t*>(data)); return true;
        case kManagedTypeU4: out = float(*static_cast<const uint32_t*>(data)); return true;
        case kManagedTypeI8: out = float(*static_cast<const int64_t*>(data)); return true;
        case kManagedTypeU8: out = float(*static_cast<const uint64_t*>(data)); return true;
        default: return false;
    }
}

// NaN and infinity count as successfully read, which is why NewRecord tests the result with
// isfinite before using it.
inline bool ReadFloat(TweenArgs* args, const char* key, float& out)
{
    return AsFloat(Find(args, key), out);
}

inline bool ReadBool(TweenArgs* args, const char* key)
{
    ManagedObject* value = Find(args, key);
    // A boxed bool needs its own test because AsFloat has no case for it. Numbers follow below: 0
    // is false and anything else, such as 0.5, is true, while a missing key is false.
    if (value != nullptr && value->klass == ManagedClassOf<bool>::Get())
        return *static_cast<const bool*>(UnboxManagedObject(value));
    float number = 0.0f;
    return AsFloat(value, number) && number != 0.0f;
}

// Values of another type are not converted to text: a number stored under the key gives null, the
// same as no entry.
inline ManagedString* ReadString(TweenArgs* args, const char* key)
{
    ManagedObject* value = Find(args, key);
    return value != nullptr && value->klass == ManagedClassOf<ManagedString>::Get() ? static_cast<ManagedString*>(value) : nullptr;
}

inline bool IsOfClass(ManagedObject* value, ManagedClass* klass)
{
    // The exact class is compared first, so the common case needs no walk up the hierarchy. Null
    // is of no class.
    return value != nullptr && (value->klass == klass || ManagedClassIsSubclassOf(value->klass, klass));
}

// A game object, given as itself, as one of its components, or by name.
inline GameObject* AsGameObject(ManagedObject* value)
{
    if (value == nullptr)
        return nullptr;
    // Life is tested before the object is used, since get_gameObject on a destroyed component has
    // nothing to answer from. For callback receivers a null result makes Step fall back to the
    // tween's own target.
    if (IsOfClass(value, &GameObject::s_ManagedClass))
        return Alive(static_cast<Object*>(value)) ? static_cast<GameObject*>(value) : nullptr;
    if (IsOfClass(value, &Component::s_ManagedClass))
        return Alive(static_cast<Object*>(value)) ? static_cast<Component*>(value)->get_gameObject() : nullptr;
    if (value->klass == ManagedClassOf<ManagedString>::Get())
        return GameObject::Find(static_cast<ManagedString*>(value));
    return nullptr;
}

// Takes a name or a number; a missing or unreadable value leaves Linear. Fractions are cut off, so
// 2.9 selects number 2. The isfinite test comes before the cast because converting NaN or infinity
// to an integer is undefined in C++.
inline int32_t ReadEasing(TweenArgs* args)
{
    ManagedObject* value = Find(args, TweenKeys::Easing);
    TweenEasing easing = TweenEasing::Linear;
    float number = 0.0f;
    if (value != nullptr && value->klass == ManagedClassOf<ManagedString>::Get())
        TweenEasingFromName(ManagedStringView(static_cast<ManagedString*>(value)), easing);
    else if (AsFloat(value, number) && std::isfinite(number))
        easing = TweenEasingFromNumber(int32_t(number));
    return int32_t(easing);
}

// Follows the same scheme as ReadEasing with None as the default, so a tween without this argument
// runs once.
inline int32_t ReadLoop(TweenArgs* args)
{
    ManagedObject* value = Find(args, TweenKeys::Loop);
    TweenLoop loop = TweenLoop::None;
    float number = 0.0f;
    if (value != nullptr && value->klass == ManagedClassOf<ManagedString>::Get())
        TweenLoopFromName(ManagedStringView(static_cast<ManagedString*>(value)), loop);
    else if (AsFloat(value, number) && std::isfinite(number))
        loop = TweenLoopFromNumber(int32_t(number));
    return int32_t(loop);
}

// The array is fetched from Tween on every call, so a loop that uses this sees the new array after
// Append has grown it. The index must be below s_RecordCount: slots past it hold null.
inline TweenRecord* RecordAt(int32_t index)
{
    return Tween::s_Records->At<TweenRecord*>(index);
}

inline void EnsureDriver()
{
    // Tests for a living driver, not just a non-null one, so a driver that was destroyed is
    // replaced at the next Start.
    if (Alive(Tween::s_Driver))
        return;
    GameObject* host = GameObject::New(Text(kDriverName));
    host->set_hideFlags(kHideInHierarchy);
    // Without this a scene load would destroy the host, and running tweens would stand still until
    // another Start built a new driver.
    Object::DontDestroyOnLoad(host);
    Tween::s_Driver = host->AddComponent<TweenDriver>();
}

inline void Append(TweenRecord* record)
{
    // Grows only when the array is full, doubling from 16 to 32 to 64, so that most appends copy
    // nothing. The old records are copied before the new array replaces s_Records, because
    // RecordAt reads from the current one.
    if (Tween::s_Records == nullptr || Tween::s_RecordCount == Tween::s_Records->length)
    {
        const int32_t capacity = Tween::s_Records == nullptr ? 16 : Tween::s_Records->length * 2;
        ManagedArray* grown = NewManagedArray(&TweenRecord::s_ManagedClass, capacity);
        for (int32_t i = 0; i < Tween::s_RecordCount; ++i)
            grown->At<TweenRecord*>(i) = RecordAt(i);
        Tween::s_Records = grown;
    }
    Tween::s_Records->At<TweenRecord*>(Tween::s_RecordCount++) = record;
}

// Drops stopped records and records of destroyed targets, keeping the order of the rest.
inline void Compact()
{
    // Packs in place: kept never passes i, so no record is overwritten before it has been read.
    // With A, a stopped B and C, slot 1 receives C and the count becomes 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < Tween::s_RecordCount; ++i)
    {
        TweenRecord* record = RecordAt(i);
        if (!record->m_Stopped && Alive(record->m_Target))
            Tween::s_Records->At<TweenRecord*>(kept++) = record;
    }
    // The tail still holds the old references. Clearing it lets the garbage collector free the
    // dropped records.
    for (int32_t i = kept; i < Tween::s_RecordCount; ++i)
        Tween::s_Records->At<TweenRecord*>(i) = nullptr;
    Tween::s_RecordCount = kept;
}

// A record with the timing and callbacks every kind shares; null for a dead target.
inline TweenRecord* NewRecord(GameObject* target, TweenArgs* args, TweenKind kind)
{
    if (!Alive(target))
        return nullptr;
    auto* record = static_cast<TweenRecord*>(AllocateManagedObject(&TweenRecord::s_ManagedClass));
    record->m_Target = target;
    record->m_Transform = target->get_transform();
    record->m_Kind = int32_t(kind);
    record->m_Time = Tween::kDefaultTime;
    float number = 0.0f;
    // A negative time becomes 0, which Step treats as finished on its first active frame. A
    // missing, non-numeric, NaN or infinite value keeps the default time.
    if (ReadFloat(args, TweenKeys::Time, number) && std::isfinite(number))
        record->m_Time = std::max(number, 0.0f);
    if (ReadFloat(args, TweenKeys::Delay, number) && std::isfinite(number))
        record->m_DelayLeft = std::max(number, 0.0f);
    record->m_Easing = ReadEasing(args);
    record->m_Loop = ReadLoop(args);
    record->m_Name = ReadString(args, TweenKeys::Name);
    record->m_OnComplete = ReadString(args, TweenKeys::OnComplete);
    // Receivers are resolved once, here. A name is looked up when the tween is made, so an object
    // created later under that name is not found.
    record->m_OnCompleteTarget = AsGameObject(Find(args, TweenKeys::OnCompleteTarget));
    record->m_OnUpdate = ReadString(args, TweenKeys::OnUpdate);
    record->m_OnUpdateTarget = AsGameObject(Find(args, TweenKeys::OnUpdateTarget));
    record->m_Local = ReadBool(args, TweenKeys::Local);
    ManagedObject* look = Find(args, TweenKeys::LookTarget);
    // Anything but a Vector3 has to lead to a transform, which is kept by reference so that a
    // moving target can be followed. A Vector3 is copied as a fixed point.
    if (look != nullptr && look->klass != ManagedClassOf<Vector3>::Get())
    {
        if (IsOfClass(look, &Transform::s_ManagedClass))
            record->m_LookTransform = static_cast<Transform*>(look);
        else if (GameObject* lookObject = AsGameObject(look))
            record->m_LookTransform = lookObject->get_transform();
        // A look target that cannot be resolved, such as an unknown name, leaves the flag false,
        // and the tween runs without turning the object.
        record->m_HasLook = record->m_LookTransform != nullptr;
    }
    else if (look != nullptr)
    {
        record->m_LookPoint = *static_cast<const Vector3*>(UnboxManagedObject(look));
        record->m_HasLook = true;
    }
    return record;
}

inline void Start(TweenRecord* record)
{
    // Null is accepted so that the result of NewRecord can be passed straight in, even for a dead
    // target.
    if (record == nullptr)
        return;
    EnsureDriver();
    Append(record);
}

// Start values are read in the same space that SetPosition writes to, both chosen by m_Local.
// Mixing the two would make a child of a moved parent jump.
inline Vector3 GetPosition(TweenRecord* r) { return r->m_Local ? r->m_Transform->get_localPosition() : r->m_Transform->get_position(); }

inline void SetPosition(TweenRecord* r, Vector3 p)
{
    if (r->m_Local)
        r->m_Transform->set_localPosition(p);
    else
        r->m_Transform->set_position(p);
}

inline Vector3 GetEuler(TweenRecord* r) { return r->m_Local ? r->m_Transform->get_localEulerDegrees() : r->m_Transform->get_eulerDegrees(); }

inline void SetEuler(TweenRecord* r, Vector3 e)
{
    if (r->m_Local)
        r->m_Transform->set_localEulerDegrees(e);
    else
        r->m_Transform->set_eulerDegrees(e);
}

// Takes the axes whose bit is set from values and the rest from base. With mask 5, base (1, 2, 3)
// and values (7, 8, 9) give (7, 2, 9).
inline Vector3 Masked(Vector3 base, Vector3 values, int32_t mask)
{
    return Vector3{(mask & 1) ? values.x : base.x, (mask & 2) ? values.y : base.y, (mask & 4) ? values.z : base.z};
}

// The span looks straight into the managed array and copies nothing, so the array has to stay
// referenced while the span is in use. A null path gives an empty span.
inline std::span<const Vector3> PathNodes(ManagedArray* path)
{
    if (path == nullptr)
        return {};
    return {static_cast<const Vector3*>(path->Elements()), size_t(path->length)};
}

inline ManagedArray* NewPointArray(int32_t length)
{
    return NewManagedArray(ManagedClassOf<Vector3>::Get(), length);
}

// Values that are read from the target when the tween begins, after its delay.
inline void Begin(TweenRecord* r)
{
    // Step calls Begin only while this flag is false. Later passes of a loop therefore reuse the
    // same start and end values and do not read the target again.
    r->m_Started = true;
    switch (TweenKind(r->m_Kind))
    {
        case TweenKind::Move:
            r->m_From = GetPosition(r);
            // An axis that was not given gets its start value as its end value, so it has no
            // distance to cover.
            r->m_To = Masked(r->m_From, r->m_To, r->m_Axes);
            break;
        case TweenKind::MovePath:
            if (r->m_FromCurrent)
            {
                // The current position goes in front as the first node, so three nodes become
                // four. A new array is built because m_Path may be shared, and writing into it
                // would change the path for its other users.
                ManagedArray* joined = NewPointArray(r->m_Path->length + 1);
                joined->At<Vector3>(0) = GetPosition(r);
                for (int32_t i = 0; i < r->m_Path->length; ++i)
                    joined->At<Vector3>(i + 1) = r->m_Path->At<Vector3>(i);
                r->m_Path = joined;
            }
            break;
        case TweenKind::Rotate:
        {
            r->m_From = GetEuler(r);
            if (r->m_RelativeTurn)
                r->m_To = Vector3::op_Addition(r->m_From, r->m_To);
            else
            {
                // The end is stored as the start plus the shorter turn, so it may lie outside 0 to
                // 360: from 350 to 10 it becomes 370, a turn of 20 degrees instead of 340
                // backwards. Axes not given get a turn of 0.
                const Vector3 target = Masked(r->m_From, r->m_To, r->m_Axes);
                r->m_To = Vector3{r->m_From.x + TweenShortestAngle(r->m_From.x, target.x),
                                  r->m_From.y + TweenShortestAngle(r->m_From.y, target.y),
                                  r->m_From.z + TweenShortestAngle(r->m_From.z, target.z)};
            }
            break;
        }
        case TweenKind::Look:
        {
            // The position is read once, so a look tween turns to where its target stood at this
            // moment and does not follow it afterwards.
            const Vector3 point = r->m_LookTransform != nullptr && Alive(r->m_LookTransform) ? r->m_LookTransform->get_position() : r->m_LookPoint;
            // The direction below is in world space, so the angles must be read here, and later
            // written by Apply, in world space too.
            r->m_Local = false;
            r->m_From = GetEuler(r);
            const Vector3 direction = Vector3::op_Subtraction(point, r->m_Transform->get_position());
            // When the point coincides with the object there is no direction to look in; the end
            // then equals the start and nothing turns.
            const Vector3 target = Vector3::SqrMagnitude(direction) > 0.0f ? Quaternion::LookRotation(direction).get_eulerDegrees() : r->m_From;
            r->m_To = Vector3{r->m_From.x + TweenShortestAngle(r->m_From.x, target.x),
                              r->m_From.y + TweenShortestAngle(r->m_From.y, target.y),
                              r->m_From.z + TweenShortestAngle(r->m_From.z, target.z)};
            break;
        }
        case TweenKind::Scale:
            r->m_From = r->m_Transform->get_localScale();
            // The m_RelativeTurn flag serves scaling as well: a scale of 2 with an amount of 0.5
            // then ends at 2.5, while without the flag 0.5 is itself the end.
            r->m_To = r->m_RelativeTurn ? Vector3::op_Addition(r->m_From, r->m_To) : Masked(r->m_From, r->m_To, r->m_Axes);
            break;
        case TweenKind::Punch:
            // A punch works on local angles whatever m_Local says, and Apply writes them back the
            // same way. m_To stays the offset that was given.
            r->m_From = r->m_Transform->get_localEulerDegrees();
            break;
        case TweenKind::Color:
            // Apply tests the kinds of component in the same order. Of several materials only the
            // first is read, because Apply gives all of them one common colour.
            if (IsOfClass(r->m_Component, &Light::s_ManagedClass))
                r->m_FromColor = static_cast<Light*>(r->m_Component)->get_color();
            else if (IsOfClass(r->m_Component, &GUITexture::s_ManagedClass))
                r->m_FromColor = static_cast<GUITexture*>(r->m_Component)->get_color();
            else if (r->m_Materials != nullptr && r->m_Materials->length > 0 && Alive(r->m_Materials->At<Material*>(0)))
                r->m_FromColor = r->m_Materials->At<Material*>(0)->get_color();
            break;
        case TweenKind::Audio:
            // The cast is not checked: a record of this kind must have been given an AudioSource
            // as its component.
            r->m_FromValue = static_cast<AudioSource*>(r->m_Component)->get_volume();
            break;
        default:
            break;
    }
}

// Every component follows the same share of the way, computed once.
inline Color EaseColor(TweenRecord* r, float p)
{
    const TweenEasing e = TweenEasing(r->m_Easing);
    const float t = std::clamp(p, 0.0f, 1.0f);
    const float share = TweenEasingShare(e, t);
    return Color{TweenEasedValue(e, r->m_FromColor.r, r->m_ToColor.r, t, share), TweenEasedValue(e, r->m_FromColor.g, r->m_ToColor.g, t, share),
                 TweenEasedValue(e, r->m_FromColor.b, r->m_ToColor.b, t, share), TweenEasedValue(e, r->m_FromColor.a, r->m_ToColor.a, t, share)};
}

// The share depends only on the easing and the clamped time, so one evaluation serves x, y and z,
// as in EaseColor.
inline Vector3 Ease(TweenRecord* r, Vector3 from, Vector3 to, float p)
{
    const TweenEasing e = TweenEasing(r->m_Easing);
    const float t = std::clamp(p, 0.0f, 1.0f);
    const float share = TweenEasingShare(e, t);
    return Vector3{TweenEasedValue(e, from.x, to.x, t, share), TweenEasedValue(e, from.y, to.y, t, share), TweenEasedValue(e, from.z, to.z, t, share)};
}

inline void LookAtTarget(TweenRecord* r)
{
    if (!r->m_HasLook)
        return;
    // A transform is looked at anew on each call, so a moving target is followed. Once it has been
    // destroyed the object keeps its last rotation; the return keeps it from turning to
    // m_LookPoint, which was not set for such a record.
    if (r->m_LookTransform != nullptr)
    {
        if (Alive(r->m_LookTransform))
            r->m_Transform->LookAt(r->m_LookTransform->get_position());
        return;
    }
    r->m_Transform->LookAt(r->m_LookPoint);
}

// Sets the target to its state at fraction p of the way; answers the value of a value tween.
inline float Apply(TweenRecord* r, float p)
{
    const TweenEasing e = TweenEasing(r->m_Easing);
    switch (TweenKind(r->m_Kind))
    {
        case TweenKind::Move:
            // Only the axes given change, so moves of one object along different axes combine.
            SetPosition(r, r->m_Axes == kAllAxes ? Ease(r, r->m_From, r->m_To, p) : Masked(GetPosition(r), Ease(r, r->m_From, r->m_To, p), r->m_Axes));
            // Comes after the move, since the direction to the target depends on the new position.
            LookAtTarget(r);
            break;
        case TweenKind::MovePath:
        {
            const std::span<const Vector3> nodes = PathNodes(r->m_Path);
            // The easing is applied to the fraction of the path, not to each coordinate, so the
            // object stays on the curve while its speed varies.
            const float along = EvaluateTweenEasing(e, 0.0f, 1.0f, p);
            SetPosition(r, TweenPathPoint(nodes, along));
            if (r->m_Orient)
            {
                const Vector3 here = TweenPathPoint(nodes, along);
                // The heading comes from a point slightly further on, capped at the end: from 0.97
                // it looks at 1.0, not 1.02. At the very end both points coincide, the length test
                // below fails and the last rotation stays.
                const Vector3 ahead = TweenPathPoint(nodes, std::min(along + 0.05f, 1.0f));
                const Vector3 direction = Vector3::op_Subtraction(ahead, here);
                if (Vector3::SqrMagnitude(direction) > 1e-12f)
                    r->m_Transform->set_rotation(Quaternion::LookRotation(r->m_Local ? r->m_Transform->TransformDirection(direction) : direction));
            }
            else
                LookAtTarget(r);
            break;
        }
        case TweenKind::Rotate:
        case TweenKind::Look:
            SetEuler(r, Ease(r, r->m_From, r->m_To, p));
            break;
        case TweenKind::Scale:
            // Axes outside the mask keep the scale they have now, so tweens on different axes of
            // one object can run together.
            r->m_Transform->set_localScale(Masked(r->m_Transform->get_localScale(), Ease(r, r->m_From, r->m_To, p), r->m_Axes));
            break;
        case TweenKind::Punch:
        {
            // m_To holds an offset, so the peak is the start plus that offset. The punch curve is
            // used here whatever easing the record carries.
            const Vector3 peak = Vector3::op_Addition(r->m_From, r->m_To);
            r->m_Transform->set_localEulerDegrees(Vector3{EvaluateTweenEasing(TweenEasing::Punch, r->m_From.x, peak.x, p),
                                                          EvaluateTweenEasing(TweenEasing::Punch, r->m_From.y, peak.y, p),
                                                          EvaluateTweenEasing(TweenEasing::Punch, r->m_From.z, peak.z, p)});
            break;
        }
        case TweenKind::Color:
        {
            const Color color = EaseColor(r, p);
            // Each material is tested for life on every call, because one may be destroyed while
            // the tween runs.
            if (IsOfClass(r->m_Component, &Light::s_ManagedClass))
                static_cast<Light*>(r->m_Component)->set_color(color);
            else if (IsOfClass(r->m_Component, &GUITexture::s_ManagedClass))
                static_cast<GUITexture*>(r->m_Component)->set_color(color);
            else if (r->m_Materials != nullptr)
                for (int32_t i = 0; i < r->m_Materials->length; ++i)
                    if (Material* material = r->m_Materials->At<Material*>(i); Alive(material))
                        material->set_color(color);
            break;
        }
        case TweenKind::Audio:
            static_cast<AudioSource*>(r->m_Component)->set_volume(EvaluateTweenEasing(e, r->m_FromValue, r->m_ToValue, p));
            break;
        case TweenKind::Value:
            // A value tween changes nothing on its target; the number reaches the game through the
            // update callback in Step. The other kinds return 0.
            return EvaluateTweenEasing(e, r->m_FromValue, r->m_ToValue, p);
        default:
            break;
    }
    return 0.0f;
}

// A missing method name or a dead receiver is passed over silently, and DontRequireReceiver keeps
// the engine from reporting an error when no component has the method.
inline void Send(GameObject* receiver, ManagedString* method, ManagedObject* value)
{
    if (method == nullptr || !Alive(receiver))
        return;
    receiver->SendMessage(method, value, SendMessageOptions::DontRequireReceiver);
}

// One frame of a record; a record that has ended without a loop is marked stopped.
inline void Step(TweenRecord* r, float seconds)
{
    if (r->m_DelayLeft > 0.0f)
    {
        // With 0.1 s of delay left and a frame of 0.25 s, the remainder is -0.15, so the tween
        // starts with 0.15 s already run. While delay remains the function returns before Begin,
        // so the start values are not read too early.
        r->m_DelayLeft -= seconds;
        if (r->m_DelayLeft > 0.0f)
            return;
        seconds = -r->m_DelayLeft; // the rest of the frame counts toward the tween
        r->m_DelayLeft = 0.0f;
    }
    if (!r->m_Started)
        Begin(r);
    r->m_Elapsed += seconds;
    // Testing m_Time first makes a zero-length tween end at once and keeps the division below from
    // dividing by zero.
    const bool ended = r->m_Time <= 0.0f || r->m_Elapsed >= r->m_Time;
    float p = ended ? 1.0f : r->m_Elapsed / r->m_Time;
    // On the way back of a ping-pong the fraction is mirrored: a quarter of the time elapsed gives
    // 0.75, and the pass ends at exactly 0.
    if (r->m_Reverse)
        p = 1.0f - p;
    const float value = Apply(r, p);
    GameObject* target = r->m_Target;
    // Sent on every step past the delay, the final one included, and after Apply, so the receiver
    // sees the target already moved.
    if (r->m_OnUpdate != nullptr)
        Send(r->m_OnUpdateTarget != nullptr ? r->m_OnUpdateTarget : target, r->m_OnUpdate, BoxManagedValue(ManagedClassOf<float>::Get(), &value));
    // The update callback may have stopped this very record through MarkStopped. It then neither
    // loops nor reports completion.
    if (!ended || r->m_Stopped)
        return;
    switch (TweenLoop(r->m_Loop))
    {
        case TweenLoop::Repeat:
            // The overshoot is carried into the next pass: with a time of 1 s, 1.25 s elapsed
            // becomes 0.25 s, so loops do not drift with the frame rate. A zero time restarts at 0
            // and ends again on each step.
            r->m_Elapsed = r->m_Time > 0.0f ? std::fmod(r->m_Elapsed, r->m_Time) : 0.0f;
            break;
        case TweenLoop::PingPong:
            r->m_Elapsed = r->m_Time > 0.0f ? std::fmod(r->m_Elapsed, r->m_Time) : 0.0f;
            r->m_Reverse = !r->m_Reverse;
            break;
        case TweenLoop::None:
        default:
            r->m_Stopped = true;
            break;
    }
    // Looping tweens get here too, so their completion callback is sent at the end of each pass. A
    // tween without a loop is already marked stopped when its receiver runs.
    if (r->m_OnComplete != nullptr)
        Send(r->m_OnCompleteTarget != nullptr ? r->m_OnCompleteTarget : target, r->m_OnComplete, nullptr);
}

// Sets the flag on each record that pick accepts and leaves the array as it is, so it can be
// called from a callback while records are being stepped.
template<class Pick>
void MarkStopped(Pick pick)
{
    for (int32_t i = 0; i < Tween::s_RecordCount; ++i)
        if (TweenRecord* record = RecordAt(i); pick(record))
            record->m_Stopped = true;
}

// A null target matches nothing, rather than matching records without a target. References are
// compared, not names, so two objects of the same name stay distinct.
inline bool SameTarget(TweenRecord* record, GameObject* target)
{
    return target != nullptr && record->m_Target == target;
}

// Changes only A to Z, so the result does not depend on the system's language: "Ramp_A" becomes
// "ramp_a", while accented letters stay as they are. The name itself is not modified, and it must
// not be null; both callers in TweenPath check that first.
inline ManagedString* LowerCased(ManagedString* name)
{
    std::u16string text(ManagedStringView(name));
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return NewManagedStringFromView(text);
}

// The table is made on first use, so paths can register before any tween has been started.
inline System::Collections::Generic::StringObjectDictionary* Paths()
{
    if (Tween::s_Paths == nullptr)
        Tween::s_Paths = System::Collections::Generic::StringObjectDictionary::New(false);
    return Tween::s_Paths;
}
}
