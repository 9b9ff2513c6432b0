/*
 * Turns the argument tables of the game's scripts into tween records and plays those records frame
 * by frame. A starting call makes a record with NewRecord, fills in the goal for its kind and
 * hands it to Start; from then on Advance steps it until it ends, is stopped or loses its target.
 * Stopping marks records first, and Compact takes them out of the shared list when no Advance is
 * running, because callbacks may stop or start tweens in the middle of a pass. MoveUpdate and the
 * path calls do their work at once and keep no record. The fade needs CameraFadeAdd before
 * CameraFadeTo.
 */
#include "Game/Tween/Tween.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenHelpers.h"
#include "Game/Tween/TweenPath.h"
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
using namespace TweenHelpers;

ManagedArray* Tween::s_Records = nullptr;

// Stopped records are still included until the next Compact, so this can be higher than the number
// of tweens that play.
int32_t Tween::s_RecordCount = 0;

MonoBehaviour* Tween::s_Driver = nullptr;

// The pointer is not cleared when the overlay is destroyed, for instance with its scene, so it has
// to be tested with Alive and not against null.
GameObject* Tween::s_FadeOverlay = nullptr;

// The keys are lower-cased names. GetPath casts the values to TweenPath without checking their
// class, so nothing else may be stored here.
System::Collections::Generic::StringObjectDictionary* Tween::s_Paths = nullptr;

namespace
{
const char kFadeName[] = "TweenFadeOverlay";

// In front of everything else the legacy GUI draws.
constexpr float kFadeDepth = 999999.0f;

// Says that the key is present, not that its value is usable: a key stored with null counts as
// well. LookTo therefore checks the record once more after this.
bool Has(TweenArgs* args, const char* key)
{
    return args != nullptr && args->ContainsKey(Text(key));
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
    // Stays null if the value is of none of these kinds, so the one Alive test below covers both
    // an unsuitable value and a destroyed transform. On failure "out" is left as it was, which
    // lets MoveTo and MoveUpdate go on to read single axes.
    Transform* transform = nullptr;
    if (IsOfClass(value, &Transform::s_ManagedClass))
        transform = static_cast<Transform*>(value);
    else if (IsOfClass(value, &GameObject::s_ManagedClass) && Alive(static_cast<Object*>(value)))
        transform = static_cast<GameObject*>(value)->get_transform();
    else if (IsOfClass(value, &Component::s_ManagedClass) && Alive(static_cast<Object*>(value)))
        transform = static_cast<Component*>(value)->get_transform();
    if (!Alive(transform))
        return false;
    // The local position is relative to the parent of the given object, which need not be the
    // parent of the object being moved.
    out = local ? transform->get_localPosition() : transform->get_position();
    return true;
}

// The axis values given as "x", "y", "z" replace those of base; the mask says which were given.
int32_t ReadAxes(TweenArgs* args, Vector3& values)
{
    // One bit for each axis: x is 1, y is 2 and z is 4, so x and z together give 5. An axis whose
    // value is missing or is no number sets no bit.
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
    // One number serves all axes: 0.5 becomes (0.5, 0.5, 0.5). If "amount" gives neither form, x,
    // y and z are read instead and an axis left out counts as 0.
    if (AsFloat(value, number))
        return Vector3{number, number, number};
    ReadAxes(args, amount);
    return amount;
}

// The points of a path argument: an array of Vector3, or of transforms (their positions). Null
// for anything else.
ManagedArray* AsPointArray(ManagedObject* value, bool local)
{
    if (value == nullptr || value->klass->elementClass == nullptr)
        return nullptr;
    ManagedArray* source = static_cast<ManagedArray*>(value);
    ManagedClass* element = value->klass->elementClass;
    // The caller's own array is passed on, not a copy. Transforms below give a new array with
    // their positions at this moment, so moving a node later does not bend the path.
    if (element == ManagedClassOf<Vector3>::Get())
        return source;
    // Value elements lie in the array itself, so reading them as object pointers in the loop below
    // would take plain data for addresses.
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
    // Sized by the points found: two transforms with a null between them give 2. It can be empty,
    // so callers test the length as well as null.
    ManagedArray* points = NewPointArray(int32_t(found.size()));
    std::copy(found.begin(), found.end(), static_cast<Vector3*>(points->Elements()));
    return points;
}

// Above zero while Advance is walking the list. It is a counter and not a flag, so a nested
// Advance cannot mark the outer pass as finished.
int s_AdvanceDepth = 0;

// Taking records out during a pass would shift the rest under the index of Advance, which could
// then skip one or read past the end. The pass compacts once it is done.
void CompactUnlessAdvancing()
{
    if (s_AdvanceDepth == 0)
        Compact();
}
}

TweenArgs* Tween::Hash(std::initializer_list<TweenArgument> entries)
{
    TweenArgs* args = TweenArgs::New(true);
    // A key given twice keeps the later value, since set_Item replaces an existing entry.
    for (const TweenArgument& entry : entries)
        args->set_Item(Text(entry.key), entry.value);
    return args;
}

// A "path" takes precedence over "position" and the axes. If it is given but yields no points,
// nothing starts at all; the call does not fall back to the other keys.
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
        // Done before Start, so the object stands on the first point within this call and not one
        // frame later.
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

// Moves a single step and keeps no record, so scripts call it each frame. Every call covers a
// share of what is left, so the motion slows as it nears the goal: with 8 s and frames of 0.25 s,
// 8 becomes 7.75 and then about 7.51.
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
    // A time that is infinite or NaN is ignored and the default stays. A negative one becomes 0,
    // which the next step treats as a jump straight to the goal.
    if (ReadFloat(args, TweenKeys::Time, number) && std::isfinite(number))
        time = std::max(number, 0.0f);
    // The test for zero avoids the division, and the clamp keeps a frame longer than the time from
    // overshooting: 0.25 / 0.1 = 2.5 is held at 1.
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
        // The angles are copied now, so the tween does not follow the source if it turns later.
        // They are read in the same space, local or world, in which the record will turn its
        // target.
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
    // The amount is in full turns: 0.25 becomes 90 degrees. With the relative flag set, the result
    // is a turn from the starting angles and not an angle to reach.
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
    // NewRecord has already read the look target. A value that gives no usable one leaves the flag
    // unset, and the call ends without starting anything.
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
    // Despite its name the flag serves scales too: the goal is added to the starting scale, so 1
    // with an amount of 0.5 grows to 1.5.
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
    // Set after NewRecord so that it overrides any "loop" in the arguments. A punch ends where it
    // began and is meant to run once.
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
    // Advance ends the tween silently when this source is destroyed, even though the game object
    // itself lives on.
    record->m_Component = source;
    // Without a "volume" the goal is silence.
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
    // The first live component found takes the colour, in the order light, GUI texture, GUI text,
    // renderer. An object with both a light and a renderer has its light tinted and its materials
    // left alone.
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
        // An array of one, so that the text is held in the same form as a renderer's materials.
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

// A null name stops nothing; in particular it does not match the tweens that were started without
// a name. The comparison is exact, so "Slide" is not stopped by "slide".
void Tween::StopByName(ManagedString* name)
{
    if (name == nullptr)
        return;
    const std::u16string_view wanted = ManagedStringView(name);
    MarkStopped([wanted](TweenRecord* r) { return r->m_Name != nullptr && ManagedStringView(r->m_Name) == wanted; });
    CompactUnlessAdvancing();
}

// Sets a flag that Advance checks before stepping, so the remaining delay and the elapsed time
// stay as they are until Resume. A tween started on the object afterwards is not paused.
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
        // Paused tweens count. Stopped ones waiting for Compact and those of a dead target do not,
        // although they may still be in the list.
        if (SameTarget(record, target) && !record->m_Stopped && Alive(record->m_Target))
            ++count;
    }
    return count;
}

void Tween::Advance(float seconds)
{
    // A negative or non-finite step would run tweens backwards or spoil their elapsed time for
    // good, so it is taken as no time at all. The pass still runs and clears out dead targets.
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
        // A tween whose target has died ends here without a step and so without its completion
        // call. A null component means that this kind of tween needs none.
        if (!Alive(record->m_Target) || !Alive(record->m_Transform) ||
            (record->m_Component != nullptr && !Alive(record->m_Component)))
        {
            record->m_Stopped = true;
            continue;
        }
        // Caught for each record separately, so that one failing tween does not keep those after
        // it from moving this frame.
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
    // Lowered before the call below, which compacts at depth zero; in the other order, records
    // stopped during the pass would stay in the list.
    --s_AdvanceDepth;
    CompactUnlessAdvancing();
}

ManagedArray* Tween::GetPath(ManagedString* name)
{
    ManagedObject* found = nullptr;
    // The Alive test matters even after a hit, because an entry can outlast its component. Such a
    // path is reported as not found, the same as an unknown name.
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
    // Nodes given as transforms are read in world space, to match the world position set below.
    ManagedArray* points = AsPointArray(path, false);
    if (points == nullptr || points->length == 0)
        return;
    target->get_transform()->set_position(TweenPathPoint(PathNodes(points), fraction));
}

// With no points the result is the origin, which a caller cannot tell apart from a path that
// really passes through it.
Vector3 Tween::PointOnPath(ManagedArray* path, float fraction)
{
    ManagedArray* points = AsPointArray(path, false);
    if (points == nullptr || points->length == 0)
        return Vector3{0.0f, 0.0f, 0.0f};
    return TweenPathPoint(PathNodes(points), fraction);
}

GameObject* Tween::CameraFadeAdd()
{
    if (Alive(s_FadeOverlay))
        return s_FadeOverlay;
    GameObject* overlay = GameObject::New(Text(kFadeName));
    GUITexture* texture = overlay->AddComponent<GUITexture>();
    if (!Alive(texture))
    {
        Debug::LogError(Text("Tween fade overlay could not be made: no GUI texture"));
        // Removes the half-built object at once. s_FadeOverlay has not been set yet, so a later
        // call starts afresh.
        Object::DestroyNow(overlay);
        return nullptr;
    }
    Transform* transform = overlay->get_transform();
    transform->set_position(Vector3{0.5f, 0.5f, kFadeDepth});
    transform->set_localScale(Vector3{0.0f, 0.0f, 0.0f});
    // The screen size is read once. A later call returns the existing overlay as it is, so a
    // change of resolution does not resize it.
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
    // The overlay fades to black, with the amount as its opacity: 1 hides the screen, 3 is held at
    // 1, and 0 or no amount fades back to clear.
    record->m_ToColor = Color{0.0f, 0.0f, 0.0f, std::clamp(amount, 0.0f, 1.0f)};
    record->m_Component = texture;
    Start(record);
}

// Methods are registered by name, and the two forms of Stop share one, so each needs a cast to say
// which overload is meant. A new call for scripts needs its entry in this block.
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
