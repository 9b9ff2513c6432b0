/*
 * Builds a temporary animation clip from a JSON source and decodes its stored form into fields.
 * FillClip applies the source part by part, and the helpers it calls stop at the first bad value
 * with a reason, to which FillClip adds the index of the curve or event. A failed clip may be left
 * half filled, which is why MakeClipFields decodes only a complete one and deletes the clip either
 * way. Settings, curves and events must all be in place before the clip constant is generated.
 */
#include "Tools/DataBuilder/ClipSource.h"
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/ClassLayouts.h"

namespace
{
// Pairs a wrap mode's name in the source with the number handed to SetWrapMode. Names are compared
// exactly, so "loop" is not "Loop".
struct WrapModeName
{
    const char* name;
    int32_t mode;
};
const WrapModeName kWrapModes[] = {{"Default", 0}, {"Clamp", 1}, {"Loop", 2}, {"PingPong", 4}, {"ClampForever", 8}};

// The finite check comes after the narrowing to float: 1e39 is a valid double but becomes infinity
// as a float and is refused. out may have been written even when the result is false, so callers
// must not use it then.
bool ReadNumber(const JSONValue& value, float& out)
{
    if (!value.IsNumber())
        return false;
    out = float(value.GetDouble());
    return std::isfinite(out);
}

// A value of width numbers: a plain number for width 1, an array of width numbers otherwise.
bool ReadValue(const JSONValue& value, int width, float* out)
{
    if (width == 1)
        return ReadNumber(value, out[0]);
    if (!value.IsArray() || int(value.Size()) != width)
        return false;
    // A bad component stops the loop with the earlier ones already stored in out, so a false
    // result leaves out partly filled.
    for (int i = 0; i < width; ++i)
        if (!ReadNumber(value[rapidjson::SizeType(i)], out[i]))
            return false;
    return true;
}

// The count of numbers a curve's value type takes in the source: 1 for a float, 3 for a vector,
// and 4 for anything else, which here means a quaternion. A new value type needs its own branch
// here and in FromComponents, or it is read as a quaternion.
template<class T>
constexpr int WidthOf()
{
    if constexpr (std::is_same_v<T, float>)
        return 1;
    else if constexpr (std::is_same_v<T, Vector3f>)
        return 3;
    else
        return 4;
}

// Takes the numbers in source order, so a rotation is written x, y, z, w. c must hold at least
// WidthOf<T>() numbers.
template<class T>
T FromComponents(const float* c)
{
    if constexpr (std::is_same_v<T, float>)
        return c[0];
    else if constexpr (std::is_same_v<T, Vector3f>)
        return Vector3f(c[0], c[1], c[2]);
    else
        return Quaternionf(c[0], c[1], c[2], c[3]);
}

// The keys of one curve, in strictly rising time; keys given without slopes are smoothed.
template<class T>
bool ReadKeys(const JSONValue& keys, AnimationCurveTpl<T>& curve, core::string& error)
{
    constexpr int kWidth = WidthOf<T>();
    if (!keys.IsArray() || keys.Size() == 0)
    {
        error = "\"keys\" must be a list of keys";
        return false;
    }
    // Keys are gathered here first and reach the curve only once all of them have passed, so a bad
    // key leaves the curve as it was. smooth runs parallel to made, one flag for each key.
    std::vector<KeyframeTpl<T>> made;
    std::vector<bool> smooth;
    for (rapidjson::SizeType i = 0; i < keys.Size(); ++i)
    {
        const JSONValue& key = keys[i];
        float time = 0.0f;
        // Four places fit the widest value, a quaternion. All start at zero, so a key without
        // slopes has defined ones until it is smoothed.
        float value[4] = {}, in[4] = {}, out[4] = {};
        bool slopes = false;
        bool ok;
        // The short form has exactly two elements: [0.5, 2] for a float curve, [0.5, [0, 1, 0]]
        // for a vector curve. It can't give slopes, so such a key is smoothed.
        if (key.IsArray())
            ok = key.Size() == 2 && ReadNumber(key[0], time) && ReadValue(key[1], kWidth, value);
        else if (key.IsObject())
        {
            ok = key.HasMember("time") && key.HasMember("value") && ReadNumber(key["time"], time) && ReadValue(key["value"], kWidth, value);
            // One slope alone is enough to count as given, and then both are required: a key with
            // "inSlope" but no "outSlope" is refused, not smoothed.
            slopes = key.HasMember("inSlope") || key.HasMember("outSlope");
            if (ok && slopes)
                ok = key.HasMember("inSlope") && key.HasMember("outSlope") && ReadValue(key["inSlope"], kWidth, in) &&
                     ReadValue(key["outSlope"], kWidth, out);
        }
        else
            ok = false;
        if (!ok)
        {
            error = Format("key %u is not a finite time with a value of %d number%s", unsigned(i), kWidth, kWidth == 1 ? "" : "s");
            return false;
        }
        // Equal times are refused as well: with keys at 0, 0.5 and 0.5, the third fails because
        // 0.5 > 0.5 is false. The first key has nothing before it and may have any finite time, a
        // negative one included.
        if (!made.empty() && !(time > made.back().time))
        {
            error = Format("key %u at %g does not follow the key before it in time", unsigned(i), double(time));
            return false;
        }
        KeyframeTpl<T> k(time, FromComponents<T>(value));
        k.inSlope = FromComponents<T>(in);
        k.outSlope = FromComponents<T>(out);
        made.push_back(k);
        smooth.push_back(!slopes);
    }
    // Smoothing waits until the whole curve is assigned, since a tangent is worked out from the
    // keys on both sides. Only flagged keys are touched, so slopes given in the source stay as
    // written.
    curve.Assign(made.data(), made.data() + made.size());
    for (size_t i = 0; i < smooth.size(); ++i)
        if (smooth[i])
            curve.SmoothTangent(int(i), 0.0f);
    return true;
}

// Adds one curve to the clip, choosing its kind from the source. The clip is changed only after
// the keys have been read in full, so a refused curve adds nothing. A missing "path" counts as the
// empty path.
bool AddCurve(AnimationClip& clip, const JSONValue& source, core::string& error)
{
    if (!source.IsObject() || !source.HasMember("property") || !source["property"].IsString() ||
        (source.HasMember("path") && !source["path"].IsString()) || !source.HasMember("keys"))
    {
        error = "a curve needs \"property\", \"keys\" and a text \"path\"";
        return false;
    }
    const core::string path(source.HasMember("path") ? source["path"].GetString() : "");
    const char* property = source["property"].GetString();
    // "class" is looked at before the property name, so a curve with a class is a float curve even
    // if its property is called "position". The property name is passed on as it is, without a
    // check that the class has such a property.
    if (source.HasMember("class"))
    {
        const RTTI* type = source["class"].IsString() ? FindTypeByName(source["class"].GetString()) : nullptr;
        if (type == nullptr)
        {
            error = "the float curve names no known class";
            return false;
        }
        if (source.HasMember("script"))
        {
            error = "float curves of script fields are not built from sources";
            return false;
        }
        AnimationCurve curve;
        if (!ReadKeys(source["keys"], curve, error))
            return false;
        clip.AddFloatCurve(curve, path, type, core::string(property));
        return true;
    }
    // Rotation stands apart from the three kinds below because its keys are quaternions of 4
    // numbers; "euler" takes 3 and goes with the vector curves.
    if (strcmp(property, "rotation") == 0)
    {
        AnimationCurveQuat curve;
        if (!ReadKeys(source["keys"], curve, error))
            return false;
        clip.AddRotationCurve(curve, path);
        return true;
    }
    const bool position = strcmp(property, "position") == 0;
    const bool euler = strcmp(property, "euler") == 0;
    const bool scale = strcmp(property, "scale") == 0;
    // The kind is checked before the keys are read, so an unknown kind is reported as such and not
    // as a fault in its keys.
    if (!position && !euler && !scale)
    {
        error = Format("unknown property kind \"%s\" (position, rotation, euler or scale, or a float curve with a class)", property);
        return false;
    }
    AnimationCurveVec3 curve;
    if (!ReadKeys(source["keys"], curve, error))
        return false;
    if (position)
        clip.AddPositionCurve(curve, path);
    else if (euler)
        clip.AddEulerCurve(curve, path);
    else
        clip.AddScaleCurve(curve, path);
    return true;
}

// Reads one event into a local and adds it only when every check has passed. Parameters the source
// leaves out keep the defaults of AnimationEvent.
bool AddEvent(AnimationClip& clip, const JSONValue& source, core::string& error)
{
    AnimationEvent event;
    if (!source.IsObject() || !source.HasMember("time") || !ReadNumber(source["time"], event.time) || !source.HasMember("function") ||
        !source["function"].IsString())
    {
        error = "an event needs a finite \"time\" and a \"function\"";
        return false;
    }
    if (source.HasMember("object"))
    {
        error = "event objects are not built from sources";
        return false;
    }
    event.functionName = source["function"].GetString();
    if (source.HasMember("string") && source["string"].IsString())
        event.data = source["string"].GetString();
    if (source.HasMember("float") && !ReadNumber(source["float"], event.floatParameter))
    {
        error = "an event's \"float\" must be a finite number";
        return false;
    }
    if (source.HasMember("int"))
    {
        // IsInt holds only for a number written as an integer that fits 32 bits, so 2.0 and
        // 3000000000 are both refused.
        if (!source["int"].IsInt())
        {
            error = "an event's \"int\" must be a whole number";
            return false;
        }
        event.intParameter = source["int"].GetInt();
    }
    // Only the last event needs comparing, because each one before it passed the same test. Equal
    // times are allowed here, unlike for keys: 0.5 after 0.5 passes, 0.4 after 0.5 does not.
    if (!clip.GetEvents().empty() && clip.GetEvents()[clip.GetEvents().size() - 1].time > event.time)
    {
        error = "events must follow each other in time";
        return false;
    }
    clip.AddEvent(event);
    return true;
}

// The clip settings a non-legacy clip's constant is generated with; absent names keep their
// defaults.
bool ReadSettings(const JSONValue& source, AnimationClipSettings& settings, core::string& error)
{
    if (!source.IsObject())
    {
        error = "\"settings\" must be an object";
        return false;
    }
    // Ties a source name to a member of the settings, so a new flag needs only a new row in the
    // table.
    struct FlagName
    {
        const char* name;
        bool AnimationClipSettings::*flag;
    };
    static const FlagName kFlags[] = {
        {"loopTime", &AnimationClipSettings::loopTime},
        {"loopBlend", &AnimationClipSettings::loopBlend},
        {"loopBlendOrientation", &AnimationClipSettings::loopBlendOrientation},
        {"loopBlendPositionY", &AnimationClipSettings::loopBlendPositionY},
        {"loopBlendPositionXZ", &AnimationClipSettings::loopBlendPositionXZ},
        {"keepOriginalOrientation", &AnimationClipSettings::keepOriginalOrientation},
        {"keepOriginalPositionY", &AnimationClipSettings::keepOriginalPositionY},
        {"keepOriginalPositionXZ", &AnimationClipSettings::keepOriginalPositionXZ},
        {"heightFromFeet", &AnimationClipSettings::heightFromFeet},
        {"mirror", &AnimationClipSettings::mirror},
    };
    struct NumberName
    {
        const char* name;
        float AnimationClipSettings::*number;
    };
    static const NumberName kNumbers[] = {
        {"startTime", &AnimationClipSettings::startTime},
        {"stopTime", &AnimationClipSettings::stopTime},
        {"cycleOffset", &AnimationClipSettings::cycleOffset},
        {"orientationOffsetY", &AnimationClipSettings::orientationOffsetY},
        {"level", &AnimationClipSettings::level},
    };
    // Walks the source's members rather than the tables, so that a name in neither table is
    // noticed. A name given twice is applied twice, and the later value stands.
    for (auto member = source.MemberBegin(); member != source.MemberEnd(); ++member)
    {
        const char* name = member->name.GetString();
        bool known = false;
        for (const FlagName& flag : kFlags)
        {
            if (strcmp(name, flag.name) != 0)
                continue;
            if (!member->value.IsBool())
            {
                error = Format("setting \"%s\" must be true or false", name);
                return false;
            }
            settings.*flag.flag = member->value.GetBool();
            known = true;
        }
        for (const NumberName& number : kNumbers)
        {
            if (strcmp(name, number.name) != 0)
                continue;
            // The number is read straight into the settings, so a refused one may already be
            // stored there; the caller drops the settings on failure.
            if (!ReadNumber(member->value, settings.*number.number))
            {
                error = Format("setting \"%s\" must be a finite number", name);
                return false;
            }
            known = true;
        }
        if (!known)
        {
            error = Format("unknown setting \"%s\"", name);
            return false;
        }
    }
    return true;
}

// Applies the source to the clip, which is expected to be a temporary one: a failure returns at
// once and leaves the parts already applied in place.
bool FillClip(AnimationClip& clip, const JSONValue& source, core::string& error)
{
    if (!source.IsObject())
    {
        error = "a clip source is a JSON object";
        return false;
    }
    clip.ClearCurves();
    // Only a "legacy" that is true makes the clip legacy; without the member it is a non-legacy
    // clip.
    clip.SetLegacy(source.HasMember("legacy") && source["legacy"].IsBool() && source["legacy"].GetBool());
    if (source.HasMember("wrapMode"))
    {
        const JSONValue& wrap = source["wrapMode"];
        bool known = false;
        for (const WrapModeName& mode : kWrapModes)
            if (wrap.IsString() && strcmp(wrap.GetString(), mode.name) == 0)
            {
                clip.SetWrapMode(mode.mode);
                known = true;
            }
        if (!known)
        {
            error = "\"wrapMode\" is one of Default, Clamp, Loop, PingPong and ClampForever";
            return false;
        }
    }
    if (source.HasMember("sampleRate"))
    {
        float rate = 0.0f;
        if (!ReadNumber(source["sampleRate"], rate) || !(rate > 0.0f))
        {
            error = "\"sampleRate\" must be a positive number";
            return false;
        }
        clip.SetSampleRate(rate);
    }
    if (source.HasMember("settings"))
    {
        // Starts from the defaults and reaches the clip only when every member was accepted.
        AnimationClipSettings settings;
        if (!ReadSettings(source["settings"], settings, error))
            return false;
        clip.SetSettings(settings);
    }
    if (source.HasMember("curves"))
    {
        const JSONValue& curves = source["curves"];
        if (!curves.IsArray())
        {
            error = "\"curves\" must be a list";
            return false;
        }
        for (rapidjson::SizeType i = 0; i < curves.Size(); ++i)
        {
            core::string reason;
            if (!AddCurve(clip, curves[i], reason))
            {
                // The refused curve may be no object or lack these members, so each is checked
                // again before it is quoted; what can't be quoted is shown as empty text.
                const JSONValue& curve = curves[i];
                const char* path = curve.IsObject() && curve.HasMember("path") && curve["path"].IsString() ? curve["path"].GetString() : "";
                const char* property =
                    curve.IsObject() && curve.HasMember("property") && curve["property"].IsString() ? curve["property"].GetString() : "";
                error = Format("curve %u (\"%s\" %s): %s", unsigned(i), path, property, reason.c_str());
                return false;
            }
        }
    }
    if (source.HasMember("events"))
    {
        const JSONValue& events = source["events"];
        for (rapidjson::SizeType i = 0; events.IsArray() && i < events.Size(); ++i)
        {
            core::string reason;
            if (!AddEvent(clip, events[i], reason))
            {
                error = Format("event %u: %s", unsigned(i), reason.c_str());
                return false;
            }
        }
    }
    return true;
}
} // namespace

bool MakeClipFields(const JSONValue& source, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                    core::string& error)
{
    // Asked for before the clip is created, so this failure has nothing to delete. The pointer
    // belongs to layouts.
    const ClassLayout* layout = layouts.Of(AnimationClip::GetTypeStatic());
    if (layout == nullptr)
    {
        error = "the animation clip class gives no stored layout";
        return false;
    }
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName(name);
    bool made = FillClip(*clip, source, error);
    if (made)
    {
        // The stored form carries the generated constant, so the player samples it as built; a
        // legacy clip keeps the default constant of size 0.
        clip->EnsureClipConstant();
        made = DecodeObjectFields(*clip, layout->tree, fields, allocator);
        if (!made)
            error = "the clip's stored data does not fit the clip layout";
    }
    // Reached on success and failure alike. The fields were decoded with the caller's allocator,
    // so they are used on after the clip is gone.
    DeleteObject(clip);
    return made;
}
