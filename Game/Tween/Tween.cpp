#include "Game/Tween/Tween.h"
#include "Game/Names/GameAssembly.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Modules/Audio/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;

ManagedArray* Tween::s_Records = nullptr;
int32_t Tween::s_RecordCount = 0;
MonoBehaviour* Tween::s_Driver = nullptr;
GameObject* Tween::s_FadeOverlay = nullptr;
System::Collections::Generic::StringObjectDictionary* Tween::s_Paths = nullptr;

namespace
{
const char kDriverName[] = "TweenDriver";
const char kFadeName[] = "TweenFadeOverlay";
// In front of everything else the legacy GUI draws.
constexpr float kFadeDepth = 999999.0f;
constexpr int32_t kAllAxes = 7;

ManagedString* Text(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// ---- reading an argument table ------------------------------------------------------------------

ManagedObject* Find(TweenArgs* args, const char* key)
{
    if (args == nullptr)
        return nullptr;
    ManagedObject* value = nullptr;
    return args->TryGetValue(Text(key), &value) ? value : nullptr;
}

bool Has(TweenArgs* args, const char* key)
{
    return args != nullptr && args->ContainsKey(Text(key));
}

// Whole numbers, doubles and enumeration values become floats.
bool AsFloat(ManagedObject* value, float& out)
{
    if (value == nullptr)
        return false;
    ManagedClass* klass = value->klass;
    if (klass->isEnum && klass->enumUnderlyingClass != nullptr)
        klass = klass->enumUnderlyingClass;
    const void* data = UnboxManagedObject(value);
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

bool ReadFloat(TweenArgs* args, const char* key, float& out)
{
    return AsFloat(Find(args, key), out);
}

bool ReadBool(TweenArgs* args, const char* key)
{
    ManagedObject* value = Find(args, key);
    if (value != nullptr && value->klass == ManagedClassOf<bool>::Get())
        return *static_cast<const bool*>(UnboxManagedObject(value));
    float number = 0.0f;
    return AsFloat(value, number) && number != 0.0f;
}

ManagedString* ReadString(TweenArgs* args, const char* key)
{
    ManagedObject* value = Find(args, key);
    return value != nullptr && value->klass == ManagedClassOf<ManagedString>::Get() ? static_cast<ManagedString*>(value) : nullptr;
}

bool IsOfClass(ManagedObject* value, ManagedClass* klass)
{
    return value != nullptr && (value->klass == klass || ManagedClassIsSubclassOf(value->klass, klass));
}

// A point: a Vector3, or the position of a transform, game object or component.
bool AsPoint(ManagedObject* value, Vector3& out, bool local)
{
    if (value == nullptr)
        return false;
    if (value->klass == ManagedClassOf<Vector3>::Get())
    {
        out = *static_cast<const Vector3*>(UnboxManagedObject(value));
        return true;
    }
    Transform* transform = nullptr;
    if (IsOfClass(value, &Transform::s_ManagedClass))
        transform = static_cast<Transform*>(value);
    else if (IsOfClass(value, &GameObject::s_ManagedClass) && Alive(static_cast<Object*>(value)))
        transform = static_cast<GameObject*>(value)->get_transform();
    else if (IsOfClass(value, &Component::s_ManagedClass) && Alive(static_cast<Object*>(value)))
        transform = static_cast<Component*>(value)->get_transform();
    if (!Alive(transform))
        return false;
    out = local ? transform->get_localPosition() : transform->get_position();
    return true;
}

// A game object, given as itself, as one of its components, or by name.
GameObject* AsGameObject(ManagedObject* value)
{
    if (value == nullptr)
        return nullptr;
    if (IsOfClass(value, &GameObject::s_ManagedClass))
        return Alive(static_cast<Object*>(value)) ? static_cast<GameObject*>(value) : nullptr;
    if (IsOfClass(value, &Component::s_ManagedClass))
        return Alive(static_cast<Object*>(value)) ? static_cast<Component*>(value)->get_gameObject() : nullptr;
    if (value->klass == ManagedClassOf<ManagedString>::Get())
        return GameObject::Find(static_cast<ManagedString*>(value));
    return nullptr;
}

int32_t ReadEasing(TweenArgs* args)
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

int32_t ReadLoop(TweenArgs* args)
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

// The axis values given as "x", "y", "z" replace those of base; the mask says which were given.
int32_t ReadAxes(TweenArgs* args, Vector3& values)
{
    int32_t mask = 0;
    if (ReadFloat(args, TweenKeys::X, values.x))
        mask |= 1;
    if (ReadFloat(args, TweenKeys::Y, values.y))
        mask |= 2;
    if (ReadFloat(args, TweenKeys::Z, values.z))
        mask |= 4;
    return mask;
}

// "amount" as a Vector3, or as one number for every axis, else the axis values.
Vector3 ReadAmount(TweenArgs* args)
{
    Vector3 amount{0.0f, 0.0f, 0.0f};
    ManagedObject* value = Find(args, TweenKeys::Amount);
    float number = 0.0f;
    if (value != nullptr && value->klass == ManagedClassOf<Vector3>::Get())
        return *static_cast<const Vector3*>(UnboxManagedObject(value));
    if (AsFloat(value, number))
        return Vector3{number, number, number};
    ReadAxes(args, amount);
    return amount;
}

// ---- the record list ---------------------------------------------------------------------------

TweenRecord* RecordAt(int32_t index)
{
    return Tween::s_Records->At<TweenRecord*>(index);
}

void EnsureDriver()
{
    if (Alive(Tween::s_Driver))
        return;
    GameObject* host = GameObject::New(Text(kDriverName));
    host->set_hideFlags(kHideInHierarchy);
    Object::DontDestroyOnLoad(host);
    Tween::s_Driver = host->AddComponent<TweenDriver>();
}

void Append(TweenRecord* record)
{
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
void Compact()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < Tween::s_RecordCount; ++i)
    {
        TweenRecord* record = RecordAt(i);
        if (!record->m_Stopped && Alive(record->m_Target))
            Tween::s_Records->At<TweenRecord*>(kept++) = record;
    }
    for (int32_t i = kept; i < Tween::s_RecordCount; ++i)
        Tween::s_Records->At<TweenRecord*>(i) = nullptr;
    Tween::s_RecordCount = kept;
}

// A record with the timing and callbacks every kind shares; null for a dead target.
TweenRecord* NewRecord(GameObject* target, TweenArgs* args, TweenKind kind)
{
    if (!Alive(target))
        return nullptr;
    auto* record = static_cast<TweenRecord*>(AllocateManagedObject(&TweenRecord::s_ManagedClass));
    record->m_Target = target;
    record->m_Transform = target->get_transform();
    record->m_Kind = int32_t(kind);
    record->m_Time = Tween::kDefaultTime;
    float number = 0.0f;
    if (ReadFloat(args, TweenKeys::Time, number) && std::isfinite(number))
        record->m_Time = std::max(number, 0.0f);
    if (ReadFloat(args, TweenKeys::Delay, number) && std::isfinite(number))
        record->m_DelayLeft = std::max(number, 0.0f);
    record->m_Easing = ReadEasing(args);
    record->m_Loop = ReadLoop(args);
    record->m_Name = ReadString(args, TweenKeys::Name);
    record->m_OnComplete = ReadString(args, TweenKeys::OnComplete);
    record->m_OnCompleteTarget = AsGameObject(Find(args, TweenKeys::OnCompleteTarget));
    record->m_OnUpdate = ReadString(args, TweenKeys::OnUpdate);
    record->m_OnUpdateTarget = AsGameObject(Find(args, TweenKeys::OnUpdateTarget));
    record->m_Local = ReadBool(args, TweenKeys::Local);
    ManagedObject* look = Find(args, TweenKeys::LookTarget);
    if (look != nullptr && look->klass != ManagedClassOf<Vector3>::Get())
    {
        if (IsOfClass(look, &Transform::s_ManagedClass))
            record->m_LookTransform = static_cast<Transform*>(look);
        else if (GameObject* lookObject = AsGameObject(look))
            record->m_LookTransform = lookObject->get_transform();
        record->m_HasLook = record->m_LookTransform != nullptr;
    }
    else if (look != nullptr)
    {
        record->m_LookPoint = *static_cast<const Vector3*>(UnboxManagedObject(look));
        record->m_HasLook = true;
    }
    return record;
}

void Start(TweenRecord* record)
{
    if (record == nullptr)
        return;
    EnsureDriver();
    Append(record);
}

// ---- applying a record ---------------------------------------------------------------------------

Vector3 GetPosition(TweenRecord* r) { return r->m_Local ? r->m_Transform->get_localPosition() : r->m_Transform->get_position(); }
void SetPosition(TweenRecord* r, Vector3 p)
{
    if (r->m_Local)
        r->m_Transform->set_localPosition(p);
    else
        r->m_Transform->set_position(p);
}
Vector3 GetEuler(TweenRecord* r) { return r->m_Local ? r->m_Transform->get_localEulerDegrees() : r->m_Transform->get_eulerDegrees(); }
void SetEuler(TweenRecord* r, Vector3 e)
{
    if (r->m_Local)
        r->m_Transform->set_localEulerDegrees(e);
    else
        r->m_Transform->set_eulerDegrees(e);
}

Vector3 Masked(Vector3 base, Vector3 values, int32_t mask)
{
    return Vector3{(mask & 1) ? values.x : base.x, (mask & 2) ? values.y : base.y, (mask & 4) ? values.z : base.z};
}

std::span<const Vector3> PathNodes(ManagedArray* path)
{
    if (path == nullptr)
        return {};
    return {static_cast<const Vector3*>(path->Elements()), size_t(path->length)};
}

ManagedArray* NewPointArray(int32_t length)
{
    return NewManagedArray(ManagedClassOf<Vector3>::Get(), length);
}

// The points of a path argument: an array of Vector3, or of transforms (their positions). Null
// for anything else.
ManagedArray* AsPointArray(ManagedObject* value, bool local)
{
    if (value == nullptr || value->klass->elementClass == nullptr)
        return nullptr;
    ManagedArray* source = static_cast<ManagedArray*>(value);
    ManagedClass* element = value->klass->elementClass;
    if (element == ManagedClassOf<Vector3>::Get())
        return source;
    if (element->isValueType)
        return nullptr;
    // Elements that give no point (null, destroyed) are left out.
    std::vector<Vector3> found;
    for (int32_t i = 0; i < source->length; ++i)
    {
        Vector3 point;
        if (AsPoint(source->At<ManagedObject*>(i), point, local))
            found.push_back(point);
    }
    ManagedArray* points = NewPointArray(int32_t(found.size()));
    std::copy(found.begin(), found.end(), static_cast<Vector3*>(points->Elements()));
    return points;
}

// Values that are read from the target when the tween begins, after its delay.
void Begin(TweenRecord* r)
{
    r->m_Started = true;
    switch (TweenKind(r->m_Kind))
    {
        case TweenKind::Move:
            r->m_From = GetPosition(r);
            r->m_To = Masked(r->m_From, r->m_To, r->m_Axes);
            break;
        case TweenKind::MovePath:
            if (r->m_FromCurrent)
            {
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
                const Vector3 target = Masked(r->m_From, r->m_To, r->m_Axes);
                r->m_To = Vector3{r->m_From.x + TweenShortestAngle(r->m_From.x, target.x),
                                  r->m_From.y + TweenShortestAngle(r->m_From.y, target.y),
                                  r->m_From.z + TweenShortestAngle(r->m_From.z, target.z)};
            }
            break;
        }
        case TweenKind::Look:
        {
            const Vector3 point = r->m_LookTransform != nullptr && Alive(r->m_LookTransform) ? r->m_LookTransform->get_position() : r->m_LookPoint;
            r->m_Local = false;
            r->m_From = GetEuler(r);
            const Vector3 direction = Vector3::op_Subtraction(point, r->m_Transform->get_position());
            const Vector3 target = Vector3::SqrMagnitude(direction) > 0.0f ? Quaternion::LookRotation(direction).get_eulerDegrees() : r->m_From;
            r->m_To = Vector3{r->m_From.x + TweenShortestAngle(r->m_From.x, target.x),
                              r->m_From.y + TweenShortestAngle(r->m_From.y, target.y),
                              r->m_From.z + TweenShortestAngle(r->m_From.z, target.z)};
            break;
        }
        case TweenKind::Scale:
            r->m_From = r->m_Transform->get_localScale();
            r->m_To = r->m_RelativeTurn ? Vector3::op_Addition(r->m_From, r->m_To) : Masked(r->m_From, r->m_To, r->m_Axes);
            break;
        case TweenKind::Punch:
            r->m_From = r->m_Transform->get_localEulerDegrees();
            break;
        case TweenKind::Color:
            if (IsOfClass(r->m_Component, &Light::s_ManagedClass))
                r->m_FromColor = static_cast<Light*>(r->m_Component)->get_color();
            else if (IsOfClass(r->m_Component, &GUITexture::s_ManagedClass))
                r->m_FromColor = static_cast<GUITexture*>(r->m_Component)->get_color();
            else if (r->m_Materials != nullptr && r->m_Materials->length > 0 && Alive(r->m_Materials->At<Material*>(0)))
                r->m_FromColor = r->m_Materials->At<Material*>(0)->get_color();
            break;
        case TweenKind::Audio:
            r->m_FromValue = static_cast<AudioSource*>(r->m_Component)->get_volume();
            break;
        default:
            break;
    }
}

Color EaseColor(TweenRecord* r, float p)
{
    const TweenEasing e = TweenEasing(r->m_Easing);
    return Color{EvaluateTweenEasing(e, r->m_FromColor.r, r->m_ToColor.r, p), EvaluateTweenEasing(e, r->m_FromColor.g, r->m_ToColor.g, p),
                 EvaluateTweenEasing(e, r->m_FromColor.b, r->m_ToColor.b, p), EvaluateTweenEasing(e, r->m_FromColor.a, r->m_ToColor.a, p)};
}

Vector3 Ease(TweenRecord* r, Vector3 from, Vector3 to, float p)
{
    const TweenEasing e = TweenEasing(r->m_Easing);
    return Vector3{EvaluateTweenEasing(e, from.x, to.x, p), EvaluateTweenEasing(e, from.y, to.y, p), EvaluateTweenEasing(e, from.z, to.z, p)};
}

void LookAtTarget(TweenRecord* r)
{
    if (!r->m_HasLook)
        return;
    if (r->m_LookTransform != nullptr)
    {
        if (Alive(r->m_LookTransform))
            r->m_Transform->LookAt(r->m_LookTransform->get_position());
        return;
    }
    r->m_Transform->LookAt(r->m_LookPoint);
}

// Sets the target to its state at fraction p of the way; answers the value of a value tween.
float Apply(TweenRecord* r, float p)
{
    const TweenEasing e = TweenEasing(r->m_Easing);
    switch (TweenKind(r->m_Kind))
    {
        case TweenKind::Move:
            // Only the axes given change, so moves of one object along different axes combine.
            SetPosition(r, r->m_Axes == kAllAxes ? Ease(r, r->m_From, r->m_To, p) : Masked(GetPosition(r), Ease(r, r->m_From, r->m_To, p), r->m_Axes));
            LookAtTarget(r);
            break;
        case TweenKind::MovePath:
        {
            const std::span<const Vector3> nodes = PathNodes(r->m_Path);
            const float along = EvaluateTweenEasing(e, 0.0f, 1.0f, p);
            SetPosition(r, TweenPathPoint(nodes, along));
            if (r->m_Orient)
            {
                const Vector3 here = TweenPathPoint(nodes, along);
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
            r->m_Transform->set_localScale(Masked(r->m_Transform->get_localScale(), Ease(r, r->m_From, r->m_To, p), r->m_Axes));
            break;
        case TweenKind::Punch:
        {
            const Vector3 peak = Vector3::op_Addition(r->m_From, r->m_To);
            r->m_Transform->set_localEulerDegrees(Vector3{EvaluateTweenEasing(TweenEasing::Punch, r->m_From.x, peak.x, p),
                                                          EvaluateTweenEasing(TweenEasing::Punch, r->m_From.y, peak.y, p),
                                                          EvaluateTweenEasing(TweenEasing::Punch, r->m_From.z, peak.z, p)});
            break;
        }
        case TweenKind::Color:
        {
            const Color color = EaseColor(r, p);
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
            return EvaluateTweenEasing(e, r->m_FromValue, r->m_ToValue, p);
        default:
            break;
    }
    return 0.0f;
}

void Send(GameObject* receiver, ManagedString* method, ManagedObject* value)
{
    if (method == nullptr || !Alive(receiver))
        return;
    receiver->SendMessage(method, value, SendMessageOptions::DontRequireReceiver);
}

// One frame of a record; a record that has ended without a loop is marked stopped.
void Step(TweenRecord* r, float seconds)
{
    if (r->m_DelayLeft > 0.0f)
    {
        r->m_DelayLeft -= seconds;
        if (r->m_DelayLeft > 0.0f)
            return;
        seconds = -r->m_DelayLeft; // the rest of the frame counts toward the tween
        r->m_DelayLeft = 0.0f;
    }
    if (!r->m_Started)
        Begin(r);
    r->m_Elapsed += seconds;
    const bool ended = r->m_Time <= 0.0f || r->m_Elapsed >= r->m_Time;
    float p = ended ? 1.0f : r->m_Elapsed / r->m_Time;
    if (r->m_Reverse)
        p = 1.0f - p;
    const float value = Apply(r, p);
    GameObject* target = r->m_Target;
    if (r->m_OnUpdate != nullptr)
        Send(r->m_OnUpdateTarget != nullptr ? r->m_OnUpdateTarget : target, r->m_OnUpdate, BoxManagedValue(ManagedClassOf<float>::Get(), &value));
    if (!ended || r->m_Stopped)
        return;
    switch (TweenLoop(r->m_Loop))
    {
        case TweenLoop::Repeat:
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
    if (r->m_OnComplete != nullptr)
        Send(r->m_OnCompleteTarget != nullptr ? r->m_OnCompleteTarget : target, r->m_OnComplete, nullptr);
}

template<class Pick>
void MarkStopped(Pick pick)
{
    for (int32_t i = 0; i < Tween::s_RecordCount; ++i)
        if (TweenRecord* record = RecordAt(i); pick(record))
            record->m_Stopped = true;
}

bool SameTarget(TweenRecord* record, GameObject* target)
{
    return target != nullptr && record->m_Target == target;
}

int s_AdvanceDepth = 0;

void CompactUnlessAdvancing()
{
    if (s_AdvanceDepth == 0)
        Compact();
}

// ---- the named paths -------------------------------------------------------------------------------

ManagedString* LowerCased(ManagedString* name)
{
    std::u16string text(ManagedStringView(name));
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return NewManagedStringFromView(text);
}

System::Collections::Generic::StringObjectDictionary* Paths()
{
    if (Tween::s_Paths == nullptr)
        Tween::s_Paths = System::Collections::Generic::StringObjectDictionary::New(false);
    return Tween::s_Paths;
}
}

// ---- argument tables ------------------------------------------------------------------------------------

TweenArgument::TweenArgument(const char* k, float v) : key(k), value(BoxManagedValue(ManagedClassOf<float>::Get(), &v)) {}
TweenArgument::TweenArgument(const char* k, double v) : key(k), value(BoxManagedValue(ManagedClassOf<double>::Get(), &v)) {}
TweenArgument::TweenArgument(const char* k, int32_t v) : key(k), value(BoxManagedValue(ManagedClassOf<int32_t>::Get(), &v)) {}
TweenArgument::TweenArgument(const char* k, bool v) : key(k), value(BoxManagedValue(ManagedClassOf<bool>::Get(), &v)) {}
TweenArgument::TweenArgument(const char* k, const char* text) : key(k), value(text != nullptr ? Text(text) : nullptr) {}
TweenArgument::TweenArgument(const char* k, Vector3 v) : key(k), value(BoxManagedValue(ManagedClassOf<Vector3>::Get(), &v)) {}
TweenArgument::TweenArgument(const char* k, Color v) : key(k), value(BoxManagedValue(ManagedClassOf<Color>::Get(), &v)) {}

TweenArgs* Tween::Hash(std::initializer_list<TweenArgument> entries)
{
    TweenArgs* args = TweenArgs::New(true);
    for (const TweenArgument& entry : entries)
        args->set_Item(Text(entry.key), entry.value);
    return args;
}

// ---- starting tweens --------------------------------------------------------------------------------------

void Tween::MoveTo(GameObject* target, TweenArgs* args)
{
    ManagedObject* pathValue = Find(args, TweenKeys::Path);
    const bool local = ReadBool(args, TweenKeys::Local);
    if (pathValue != nullptr)
    {
        ManagedArray* path = AsPointArray(pathValue, local);
        if (path == nullptr || path->length == 0)
            return;
        TweenRecord* record = NewRecord(target, args, TweenKind::MovePath);
        if (record == nullptr)
            return;
        record->m_Path = path;
        record->m_Orient = ReadBool(args, TweenKeys::OrientToPath);
        record->m_FromCurrent = ReadBool(args, TweenKeys::FromCurrent);
        if (!record->m_FromCurrent)
            SetPosition(record, path->At<Vector3>(0));
        Start(record);
        return;
    }
    TweenRecord* record = NewRecord(target, args, TweenKind::Move);
    if (record == nullptr)
        return;
    if (AsPoint(Find(args, TweenKeys::Position), record->m_To, local))
        record->m_Axes = kAllAxes;
    else
        record->m_Axes = ReadAxes(args, record->m_To);
    Start(record);
}

void Tween::MoveUpdate(GameObject* target, TweenArgs* args)
{
    if (!Alive(target))
        return;
    Transform* transform = target->get_transform();
    const bool local = ReadBool(args, TweenKeys::Local);
    const Vector3 current = local ? transform->get_localPosition() : transform->get_position();
    Vector3 goal = current;
    if (!AsPoint(Find(args, TweenKeys::Position), goal, local))
    {
        // The axes are read into the goal before it is masked (argument order is unspecified).
        const auto axes = ReadAxes(args, goal);
        goal = Masked(current, goal, axes);
    }
    float time = kDefaultTime;
    float number = 0.0f;
    if (ReadFloat(args, TweenKeys::Time, number) && std::isfinite(number))
        time = std::max(number, 0.0f);
    const float share = time > 0.0f ? std::clamp(Time::get_deltaTime() / time, 0.0f, 1.0f) : 1.0f;
    const Vector3 next = Vector3::op_Addition(current, Vector3::op_Multiply(Vector3::op_Subtraction(goal, current), share));
    if (local)
        transform->set_localPosition(next);
    else
        transform->set_position(next);
}

void Tween::RotateTo(GameObject* target, TweenArgs* args)
{
    TweenRecord* record = NewRecord(target, args, TweenKind::Rotate);
    if (record == nullptr)
        return;
    ManagedObject* rotation = Find(args, TweenKeys::Rotation);
    if (rotation != nullptr && rotation->klass == ManagedClassOf<Vector3>::Get())
    {
        record->m_To = *static_cast<const Vector3*>(UnboxManagedObject(rotation));
        record->m_Axes = kAllAxes;
    }
    else if (IsOfClass(rotation, &Transform::s_ManagedClass) && Alive(static_cast<Object*>(rotation)))
    {
        Transform* source = static_cast<Transform*>(rotation);
        record->m_To = record->m_Local ? source->get_localEulerDegrees() : source->get_eulerDegrees();
        record->m_Axes = kAllAxes;
    }
    else
        record->m_Axes = ReadAxes(args, record->m_To);
    Start(record);
}

void Tween::RotateBy(GameObject* target, TweenArgs* args)
{
    TweenRecord* record = NewRecord(target, args, TweenKind::Rotate);
    if (record == nullptr)
        return;
    record->m_To = Vector3::op_Multiply(ReadAmount(args), 360.0f);
    record->m_RelativeTurn = true;
    record->m_Axes = kAllAxes;
    Start(record);
}

void Tween::LookTo(GameObject* target, TweenArgs* args)
{
    if (!Has(args, TweenKeys::LookTarget))
        return;
    TweenRecord* record = NewRecord(target, args, TweenKind::Look);
    if (record == nullptr || !record->m_HasLook)
        return;
    record->m_HasLook = false; // the look is the tween itself, not a per-step turn
    Start(record);
}

void Tween::ScaleTo(GameObject* target, TweenArgs* args)
{
    TweenRecord* record = NewRecord(target, args, TweenKind::Scale);
    if (record == nullptr)
        return;
    ManagedObject* scale = Find(args, TweenKeys::Scale);
    if (scale != nullptr && scale->klass == ManagedClassOf<Vector3>::Get())
    {
        record->m_To = *static_cast<const Vector3*>(UnboxManagedObject(scale));
        record->m_Axes = kAllAxes;
    }
    else if (IsOfClass(scale, &Transform::s_ManagedClass) && Alive(static_cast<Object*>(scale)))
    {
        record->m_To = static_cast<Transform*>(scale)->get_localScale();
        record->m_Axes = kAllAxes;
    }
    else
        record->m_Axes = ReadAxes(args, record->m_To);
    Start(record);
}

void Tween::ScaleAdd(GameObject* target, TweenArgs* args)
{
    TweenRecord* record = NewRecord(target, args, TweenKind::Scale);
    if (record == nullptr)
        return;
    record->m_To = ReadAmount(args);
    record->m_RelativeTurn = true;
    record->m_Axes = kAllAxes;
    Start(record);
}

void Tween::PunchRotation(GameObject* target, TweenArgs* args)
{
    TweenRecord* record = NewRecord(target, args, TweenKind::Punch);
    if (record == nullptr)
        return;
    record->m_To = ReadAmount(args);
    record->m_Loop = int32_t(TweenLoop::None);
    Start(record);
}

void Tween::AudioTo(GameObject* target, TweenArgs* args)
{
    if (!Alive(target))
        return;
    AudioSource* source = target->GetComponent<AudioSource>();
    if (!Alive(source))
        return;
    TweenRecord* record = NewRecord(target, args, TweenKind::Audio);
    record->m_Component = source;
    record->m_ToValue = 0.0f;
    ReadFloat(args, TweenKeys::Volume, record->m_ToValue);
    Start(record);
}

void Tween::ColorTo(GameObject* target, TweenArgs* args)
{
    if (!Alive(target))
        return;
    ManagedObject* color = Find(args, TweenKeys::Color);
    if (color == nullptr || color->klass != ManagedClassOf<Color>::Get())
        return;
    TweenRecord* record = NewRecord(target, args, TweenKind::Color);
    record->m_ToColor = *static_cast<const Color*>(UnboxManagedObject(color));
    if (Light* light = target->GetComponent<Light>(); Alive(light))
        record->m_Component = light;
    else if (GUITexture* texture = target->GetComponent<GUITexture>(); Alive(texture))
        record->m_Component = texture;
    else if (GUIText* text = target->GetComponent<GUIText>(); Alive(text))
    {
        // The text is drawn with its material: the kit tints that one.
        Material* material = text->get_material();
        if (!Alive(material))
            return;
        record->m_Materials = NewManagedArray(&Material::s_ManagedClass, 1);
        record->m_Materials->At<Material*>(0) = material;
    }
    else if (Renderer* renderer = target->GetComponent<Renderer>(); Alive(renderer))
        record->m_Materials = renderer->get_materials();
    else
        return; // nothing of the object has a colour
    Start(record);
}

void Tween::ValueTo(GameObject* target, TweenArgs* args)
{
    TweenRecord* record = NewRecord(target, args, TweenKind::Value);
    if (record == nullptr)
        return;
    ReadFloat(args, TweenKeys::From, record->m_FromValue);
    ReadFloat(args, TweenKeys::To, record->m_ToValue);
    Start(record);
}

// ---- controlling tweens -------------------------------------------------------------------------------------

void Tween::Stop(GameObject* target)
{
    MarkStopped([target](TweenRecord* r) { return SameTarget(r, target); });
    CompactUnlessAdvancing();
}

void Tween::Stop()
{
    MarkStopped([](TweenRecord*) { return true; });
    CompactUnlessAdvancing();
}

void Tween::StopByName(ManagedString* name)
{
    if (name == nullptr)
        return;
    const std::u16string_view wanted = ManagedStringView(name);
    MarkStopped([wanted](TweenRecord* r) { return r->m_Name != nullptr && ManagedStringView(r->m_Name) == wanted; });
    CompactUnlessAdvancing();
}

void Tween::Pause(GameObject* target)
{
    for (int32_t i = 0; i < s_RecordCount; ++i)
        if (SameTarget(RecordAt(i), target))
            RecordAt(i)->m_Paused = true;
}

void Tween::Resume(GameObject* target)
{
    for (int32_t i = 0; i < s_RecordCount; ++i)
        if (SameTarget(RecordAt(i), target))
            RecordAt(i)->m_Paused = false;
}

int32_t Tween::Count(GameObject* target)
{
    int32_t count = 0;
    for (int32_t i = 0; i < s_RecordCount; ++i)
    {
        TweenRecord* record = RecordAt(i);
        if (SameTarget(record, target) && !record->m_Stopped && Alive(record->m_Target))
            ++count;
    }
    return count;
}

void Tween::Advance(float seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0f)
        seconds = 0.0f;
    ++s_AdvanceDepth;
    // Tweens started by a callback wait for the next frame.
    const int32_t count = s_RecordCount;
    for (int32_t i = 0; i < count; ++i)
    {
        TweenRecord* record = RecordAt(i);
        if (record->m_Stopped || record->m_Paused)
            continue;
        if (!Alive(record->m_Target) || !Alive(record->m_Transform) ||
            (record->m_Component != nullptr && !Alive(record->m_Component)))
        {
            record->m_Stopped = true;
            continue;
        }
        try
        {
            Step(record, seconds);
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            // A component whose engine side refuses the change: the tween ends, the kit goes on.
            record->m_Stopped = true;
            Debug::LogException(static_cast<System::Exception*>(thrown.GetException()));
        }
    }
    --s_AdvanceDepth;
    CompactUnlessAdvancing();
}

// ---- paths ----------------------------------------------------------------------------------------------------------

ManagedArray* Tween::GetPath(ManagedString* name)
{
    ManagedObject* found = nullptr;
    if (name != nullptr && Paths()->TryGetValue(LowerCased(name), &found) && Alive(static_cast<Object*>(found)))
        return static_cast<TweenPath*>(found)->nodes;
    const std::string message = "Tween path not found: " + (name != nullptr ? ManagedStringToUtf8(name) : std::string("null"));
    Debug::LogError(Text(message.c_str()));
    return nullptr;
}

void Tween::PutOnPath(GameObject* target, ManagedArray* path, float fraction)
{
    if (!Alive(target))
        return;
    ManagedArray* points = AsPointArray(path, false);
    if (points == nullptr || points->length == 0)
        return;
    target->get_transform()->set_position(TweenPathPoint(PathNodes(points), fraction));
}

Vector3 Tween::PointOnPath(ManagedArray* path, float fraction)
{
    ManagedArray* points = AsPointArray(path, false);
    if (points == nullptr || points->length == 0)
        return Vector3{0.0f, 0.0f, 0.0f};
    return TweenPathPoint(PathNodes(points), fraction);
}

// ---- the screen fade ---------------------------------------------------------------------------------------------

GameObject* Tween::CameraFadeAdd()
{
    if (Alive(s_FadeOverlay))
        return s_FadeOverlay;
    GameObject* overlay = GameObject::New(Text(kFadeName));
    GUITexture* texture = overlay->AddComponent<GUITexture>();
    if (!Alive(texture))
    {
        Debug::LogError(Text("Tween fade overlay could not be made: no GUI texture"));
        Object::DestroyNow(overlay);
        return nullptr;
    }
    Transform* transform = overlay->get_transform();
    transform->set_position(Vector3{0.5f, 0.5f, kFadeDepth});
    transform->set_localScale(Vector3{0.0f, 0.0f, 0.0f});
    texture->set_pixelInset(Rect{0.0f, 0.0f, float(Screen::get_width()), float(Screen::get_height())});
    texture->set_color(Color{0.0f, 0.0f, 0.0f, 0.0f});
    s_FadeOverlay = overlay;
    return overlay;
}

void Tween::CameraFadeTo(TweenArgs* args)
{
    if (!Alive(s_FadeOverlay))
    {
        Debug::LogError(Text("Tween fade overlay not found: CameraFadeAdd makes it"));
        return;
    }
    GUITexture* texture = s_FadeOverlay->GetComponent<GUITexture>();
    if (!Alive(texture))
        return;
    TweenRecord* record = NewRecord(s_FadeOverlay, args, TweenKind::Color);
    float amount = 0.0f;
    ReadFloat(args, TweenKeys::Amount, amount);
    record->m_ToColor = Color{0.0f, 0.0f, 0.0f, std::clamp(amount, 0.0f, 1.0f)};
    record->m_Component = texture;
    Start(record);
}

void TweenDriver::Update()
{
    Tween::Advance(Time::get_deltaTime());
}

void TweenPath::OnEnable()
{
    if (pathName != nullptr)
        Paths()->set_Item(LowerCased(pathName), this);
}

void TweenPath::OnDisable()
{
    if (pathName == nullptr)
        return;
    ManagedString* key = LowerCased(pathName);
    ManagedObject* registered = nullptr;
    if (Paths()->TryGetValue(key, &registered) && registered == this)
        Paths()->Remove(key);
}

ZELKO_BEGIN_MANAGED_CLASS(TweenRecord, GAME_ASSEMBLY, "", "TweenRecord", ManagedObject)
    ZELKO_FIELD(m_Target, kManagedFieldPrivate)
    ZELKO_FIELD(m_Transform, kManagedFieldPrivate)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_FIELD(m_OnComplete, kManagedFieldPrivate)
    ZELKO_FIELD(m_OnCompleteTarget, kManagedFieldPrivate)
    ZELKO_FIELD(m_OnUpdate, kManagedFieldPrivate)
    ZELKO_FIELD(m_OnUpdateTarget, kManagedFieldPrivate)
    ZELKO_FIELD(m_Path, kManagedFieldPrivate)
    ZELKO_FIELD(m_LookTransform, kManagedFieldPrivate)
    ZELKO_FIELD(m_Component, kManagedFieldPrivate)
    ZELKO_FIELD(m_Materials, kManagedFieldPrivate)
    ZELKO_FIELD(m_Kind, kManagedFieldPrivate)
    ZELKO_FIELD(m_Easing, kManagedFieldPrivate)
    ZELKO_FIELD(m_Loop, kManagedFieldPrivate)
    ZELKO_FIELD(m_Time, kManagedFieldPrivate)
    ZELKO_FIELD(m_DelayLeft, kManagedFieldPrivate)
    ZELKO_FIELD(m_Elapsed, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Tween, GAME_ASSEMBLY, "", "Tween", ManagedObject)
    ZELKO_STATIC_FIELD(Self::s_Records, "s_Records", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_RecordCount, "s_RecordCount", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_Driver, "s_Driver", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_Paths, "s_Paths", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_FadeOverlay, "s_FadeOverlay", kManagedFieldPrivate)
    ZELKO_METHOD(MoveTo, kManagedMethodPublic)
    ZELKO_METHOD(MoveUpdate, kManagedMethodPublic)
    ZELKO_METHOD(RotateTo, kManagedMethodPublic)
    ZELKO_METHOD(RotateBy, kManagedMethodPublic)
    ZELKO_METHOD(LookTo, kManagedMethodPublic)
    ZELKO_METHOD(ScaleTo, kManagedMethodPublic)
    ZELKO_METHOD(ScaleAdd, kManagedMethodPublic)
    ZELKO_METHOD(PunchRotation, kManagedMethodPublic)
    ZELKO_METHOD(AudioTo, kManagedMethodPublic)
    ZELKO_METHOD(ColorTo, kManagedMethodPublic)
    ZELKO_METHOD(ValueTo, kManagedMethodPublic)
    ZELKO_METHOD(CameraFadeAdd, kManagedMethodPublic)
    ZELKO_METHOD(CameraFadeTo, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (*)(GameObject*)>(&Tween::Stop), "Stop", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (*)()>(&Tween::Stop), "Stop", kManagedMethodPublic)
    ZELKO_METHOD(StopByName, kManagedMethodPublic)
    ZELKO_METHOD(Pause, kManagedMethodPublic)
    ZELKO_METHOD(Resume, kManagedMethodPublic)
    ZELKO_METHOD(Count, kManagedMethodPublic)
    ZELKO_METHOD(GetPath, kManagedMethodPublic)
    ZELKO_METHOD(PutOnPath, kManagedMethodPublic)
    ZELKO_METHOD(PointOnPath, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TweenDriver, GAME_ASSEMBLY, "", "TweenDriver", MonoBehaviour)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TweenPath, GAME_ASSEMBLY, "", "TweenPath", MonoBehaviour)
    ZELKO_FIELD(pathName, kManagedFieldPublic)
    ZELKO_FIELD(nodes, kManagedFieldPublic)
    ZELKO_METHOD(OnEnable, kManagedMethodPrivate)
    ZELKO_METHOD(OnDisable, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
