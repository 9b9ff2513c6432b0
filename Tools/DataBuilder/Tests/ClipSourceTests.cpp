// Clip sources in the data: the fields the builder stores for a readable ".anim" source read back
// as the clip the source describes, broken sources are refused naming the curve, and the game's
// own clips all carry curves.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/ClipSource.h"
#include "Tools/DataBuilder/TypeTreeJson.h"

namespace clipsource
{
// The clip a source compiles to, read back from the stored bytes; null with error otherwise.
AnimationClip* Compile(ClassLayouts& layouts, const std::string& text, const char* name, core::string& error)
{
    // The path is JSON text, then the clip's fields, then stored bytes in the class layout, then a
    // new clip that reads those bytes. Either of the two middle steps can fail and leaves its
    // reason in error. On success the caller owns the clip and ends it with DeleteObject.
    JSONDocument source;
    ParseJSON(source, text.c_str());
    JSONDocument fields;
    fields.SetObject();
    if (!MakeClipFields(source, name, layouts, fields, fields.GetAllocator(), error))
        return nullptr;
    const ClassLayout* layout = layouts.Of(AnimationClip::GetTypeStatic());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The encoder needs a place to report references, but nothing here resolves them: only the
    // bytes are read back.
    dynamic_array<EncodedReference> references(kMemTempAlloc);
    if (!EncodeStoredData(layout->tree, fields, bytes, references, error))
        return nullptr;
    AnimationClip* clip = CreateObject<AnimationClip>();
    ReadObjectBytes(*clip, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // Runs after the bytes are read, so that the clip's load step sees the stored values.
    clip->OnAfterLoad(kDefaultAwakeFromLoad);
    return clip;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // A file that can't be opened gives an empty text and no error, so the failure shows only when
    // the caller parses or compiles it.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace clipsource

using namespace clipsource;

TEST(AnimationClipSource, EveryPropertyKindReadsBack)
{
    ClassLayouts layouts;
    core::string error;
    // Installed before the compile, so a message logged while the clip is built or loaded fails
    // the test below.
    LogCapture log;
    // One curve for each property kind. The second position key uses the object form with its own
    // slopes, while the other keys use the short [time, value] form and leave their slopes to be
    // computed.
    AnimationClip* clip = Compile(layouts, R"({"legacy": true, "wrapMode": "PingPong", "sampleRate": 30, "curves": [
        {"path": "Body", "property": "position", "keys": [[0, [0, 1, 2]], {"time": 1, "value": [0, 2, 2], "inSlope": [0, 3, 0], "outSlope": [0, 4, 0]}]},
        {"path": "Body", "property": "rotation", "keys": [[0, [0, 0, 0, 1]], [0.5, [0, 0.6, 0, 0.8]]]},
        {"path": "Body/Trim", "property": "euler", "keys": [[0, [0, 90, 0]], [2, [0, 180, 0]]]},
        {"path": "Body/Trim", "property": "scale", "keys": [[0.25, [1, 1, 1]], [0.75, [2, 2, 2]]]},
        {"path": "", "class": "Material", "property": "[0]._Color.g", "keys": [[0, 1], [0.5, 0.5], [1, 1]]}],
        "events": [{"time": 0.5, "function": "OnStep", "string": "left", "float": 1.5, "int": 3}]})",
                                  "Walk", error);
    ASSERT_NE(clip, nullptr) << error.c_str();
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_STREQ(clip->GetName(), "Walk");
    EXPECT_TRUE(clip->IsLegacy());
    // The source gives the wrap mode by name and the clip holds a number: "PingPong" reads back as
    // 4.
    EXPECT_EQ(clip->GetWrapMode(), 4);
    EXPECT_EQ(clip->GetSampleRate(), 30.0f);
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
    ASSERT_EQ(position.GetKeyCount(), 2);
    EXPECT_EQ(position.GetKey(1).value, Vector3f(0, 2, 2));
    EXPECT_EQ(position.GetKey(1).inSlope, Vector3f(0, 3, 0)) << "given slopes are kept";
    EXPECT_EQ(position.GetKey(1).outSlope, Vector3f(0, 4, 0));
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    // The key is a unit quaternion (0.6 * 0.6 + 0.8 * 0.8 = 1), so its parts keep their values
    // even if it is normalized. The tolerance covers float rounding.
    EXPECT_NEAR(clip->GetRotationCurves()[0].curve.GetKey(1).value.y, 0.6f, 1e-6f);
    ASSERT_EQ(clip->GetEulerCurves().size(), 1u);
    EXPECT_EQ(clip->GetEulerCurves()[0].path, "Body/Trim");
    ASSERT_EQ(clip->GetScaleCurves().size(), 1u);
    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    const FloatCurve& color = clip->GetFloatCurves()[0];
    EXPECT_EQ(color.attribute, "[0]._Color.g");
    // Checked with ASSERT because the next line follows the pointer.
    ASSERT_NE(color.classID, nullptr);
    EXPECT_STREQ(color.classID->className, "Material");
    // Keys without slopes are smoothed: the middle key of a rise and fall lies flat, the ends
    // take the slope towards their neighbour.
    EXPECT_FLOAT_EQ(color.curve.GetKey(1).inSlope, 0.0f);
    // From 1 at time 0 to 0.5 at time 0.5 the slope is (0.5 - 1) / 0.5 = -1. From there to 1 at
    // time 1 it is +1, and the two average to the 0 of the middle key.
    EXPECT_FLOAT_EQ(color.curve.GetKey(0).outSlope, -1.0f);
    ASSERT_EQ(clip->GetEvents().size(), 1u);
    EXPECT_EQ(clip->GetEvents()[0].functionName, "OnStep");
    EXPECT_EQ(clip->GetEvents()[0].data, "left");
    EXPECT_EQ(clip->GetEvents()[0].floatParameter, 1.5f);
    EXPECT_EQ(clip->GetEvents()[0].intParameter, 3);
    // The range covers all curves together: the scale curve alone runs from 0.25 to 0.75, but
    // others start at 0 and the euler curve ends at 2.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 2.0f));
    DeleteObject(clip);
}

TEST(AnimationClipSource, BrokenSourcesAreRefusedNamingTheCurve)
{
    struct Case
    {
        const char* source;
        // The error must begin with this text; what follows it is left open.
        const char* expected;
    };
    // Indices in the messages count from 0. The third case puts a good curve first, so the message
    // has to name curve 1 and can't get by with a fixed index.
    const Case cases[] = {
        {R"({"curves": [{"path": "Body", "property": "size", "keys": [[0, [1, 1, 1]]]}]})", "curve 0 (\"Body\" size): unknown property kind"},
        {R"({"curves": [{"path": "Body", "property": "position", "keys": [[1, [0, 0, 0]], [0.5, [0, 0, 0]]]}]})",
         "curve 0 (\"Body\" position): key 1 at 0.5 does not follow"},
        {R"({"curves": [{"path": "A", "property": "scale", "keys": [[0, [1, 1, 1]]]}, {"path": "B", "property": "rotation", "keys": [[0, [0, 0, 1]]]}]})",
         "curve 1 (\"B\" rotation): key 0 is not a finite time with a value of 4 numbers"},
        {R"({"curves": [{"path": "", "class": "Material", "property": "[0]._Color.g", "keys": [[0, "one"]]}]})",
         "curve 0 (\"\" [0]._Color.g): key 0 is not a finite time with a value of 1 number"},
        {R"({"curves": [{"path": "", "class": "NoSuchClass", "property": "m_X", "keys": [[0, 1]]}]})",
         "curve 0 (\"\" m_X): the float curve names no known class"},
        {R"({"wrapMode": "Forever"})", "\"wrapMode\" is one of"},
        {R"({"events": [{"time": 1, "function": "B"}, {"time": 0.5, "function": "A"}]})", "event 1: events must follow each other in time"},
    };
    ClassLayouts layouts;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        // A new string for each case, so that a message left from the case before can't satisfy
        // the check.
        core::string error;
        EXPECT_EQ(Compile(layouts, c.source, "Broken", error), nullptr);
        // Position 0 means the message starts with the expected text; a match further in would
        // fail.
        EXPECT_EQ(std::string(error.c_str()).find(c.expected), 0u) << error.c_str();
    }
    // Non-finite times cannot be written in JSON; a huge number that overflows a float is one.
    core::string error;
    // 1e300 is a finite double (the limit is about 1.8e308) but lies beyond the largest float,
    // about 3.4e38. It is refused only if the time is judged as the float it will be stored as.
    EXPECT_EQ(Compile(layouts, R"({"curves": [{"path": "A", "property": "scale", "keys": [[1e300, [1, 1, 1]]]}]})", "Huge", error), nullptr);
    EXPECT_NE(std::string(error.c_str()).find("key 0 is not a finite time"), std::string::npos) << error.c_str();
}

namespace clipsource
{
// The constant's flat blob, as the clip measures it.
std::vector<uint8_t> ConstantBytes(Morvane::animation::ClipMuscleConstant& constant)
{
    // Two constants are compared through these bytes, because arrays such as m_ValueArrayDelta are
    // reached through Get() and are not plain members to compare.
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer writer(0, &blob, -2);
    writer.Transfer(constant);
    return std::vector<uint8_t>(blob.begin(), blob.end());
}
} // namespace clipsource

// A non-legacy source is stored with the constant its settings generate: the loaded clip holds the
// bytes a fresh generation from the same curves and settings gives, and its stored size.
TEST(AnimationClipSource, NonLegacyClipsStoreTheirGeneratedConstant)
{
    ClassLayouts layouts;
    core::string error;
    LogCapture log;
    // The source has no "legacy" key, and that is what makes this clip non-legacy. The settings
    // here are repeated by hand for the fresh clip below, so a change to one must be made in both.
    const char* text = R"({"sampleRate": 30, "settings": {"loopTime": true, "loopBlendPositionY": true, "cycleOffset": 0.25, "mirror": true,
        "keepOriginalPositionY": false, "orientationOffsetY": 10, "level": 0.5, "stopTime": 2},
        "curves": [{"path": "", "property": "position", "keys": [[0, [0, 0, 0]], [2, [0, 1, 4]]]},
        {"path": "Body", "class": "GameObject", "property": "m_IsActive", "keys": [[0, 1], [1, 0], [2, 1]]}]})";
    AnimationClip* loaded = Compile(layouts, text, "Hop", error);
    ASSERT_NE(loaded, nullptr) << error.c_str();
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    Morvane::animation::ClipMuscleConstant* stored = loaded->GetClipConstant();
    // The pointer belongs to the loaded clip, so loaded has to stay alive until the bytes have
    // been compared.
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->m_LoopTime);
    EXPECT_TRUE(stored->m_Mirror);
    EXPECT_FALSE(stored->m_KeepOriginalPositionY);
    EXPECT_EQ(stored->m_StopTime, 2.0f);
    // The position curve fills the first three values as x, y and z. Index 2 is z, which ends at 4
    // in the last key at time 2, the stop time.
    EXPECT_EQ(stored->m_ValueArrayDelta.Get()[2].m_Stop, 4.0f);
    // The position counts as one binding although it has three values; the second binding is
    // m_IsActive.
    EXPECT_EQ(loaded->GetBindingConstant().genericBindings.size(), 2u);

    // The curves are taken from the loaded clip, so both sides have the same keys and slopes. The
    // settings are set anew, so one that was lost or changed on its way through the data shows up
    // as a difference in the bytes.
    AnimationClip* fresh = CreateObject<AnimationClip>();
    for (const Vector3Curve& c : loaded->GetPositionCurves())
        fresh->AddPositionCurve(c.curve, c.path);
    for (const FloatCurve& c : loaded->GetFloatCurves())
        fresh->AddFloatCurve(c.curve, c.path, c.classID, c.attribute);
    fresh->SetSampleRate(30.0f);
    AnimationClipSettings settings;
    settings.loopTime = settings.loopBlendPositionY = settings.mirror = true;
    settings.keepOriginalPositionY = false;
    settings.cycleOffset = 0.25f;
    settings.orientationOffsetY = 10.0f;
    settings.level = 0.5f;
    settings.stopTime = 2.0f;
    fresh->SetSettings(settings);
    // Comes after the curves, the sample rate and the settings, since the constant is generated
    // from them.
    fresh->EnsureClipConstant();
    ASSERT_NE(fresh->GetClipConstant(), nullptr);
    EXPECT_EQ(loaded->GetClipConstantSize(), fresh->GetClipConstantSize());
    EXPECT_EQ(ConstantBytes(*stored), ConstantBytes(*fresh->GetClipConstant()));
    DeleteObject(fresh);
    DeleteObject(loaded);

    // A setting of the wrong kind is refused by name.
    EXPECT_EQ(Compile(layouts, R"({"settings": {"loopTime": 1}})", "Bad", error), nullptr);
    EXPECT_NE(std::string(error.c_str()).find("loopTime"), std::string::npos) << error.c_str();
    // An unknown setting is refused too, so a misspelt name does not pass unnoticed. The error
    // string is reused, but each check looks for its own setting's name, which the earlier message
    // does not contain.
    EXPECT_EQ(Compile(layouts, R"({"settings": {"loopForever": true}})", "Bad", error), nullptr);
    EXPECT_NE(std::string(error.c_str()).find("loopForever"), std::string::npos) << error.c_str();
}

TEST(AnimationClipSource, TheGameClipsAllCarryCurves)
{
    ClassLayouts layouts;
    int count = 0;
    // Walks subfolders as well, because clips are kept in folders such as Animations/Props.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZELKO_ASSETS_FOLDER "/Content/Animations"))
    {
        if (entry.path().extension() != ".anim")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++count;
        core::string error;
        // The stem is a temporary, but it lives until the whole statement ends, so the name
        // pointer holds for the length of the call.
        AnimationClip* clip = Compile(layouts, ReadFile(entry.path()), entry.path().stem().c_str(), error);
        ASSERT_NE(clip, nullptr) << error.c_str();
        EXPECT_TRUE(clip->IsLegacy());
        // Counts the curves that have at least two keys, since a single key only holds a value
        // still. Each comparison adds 0 or 1. Euler and scale curves are not counted, so a clip
        // with only those would fail here.
        int keyed = 0;
        for (const auto& c : clip->GetPositionCurves())
            keyed += c.curve.GetKeyCount() >= 2;
        for (const auto& c : clip->GetRotationCurves())
            keyed += c.curve.GetKeyCount() >= 2;
        for (const auto& c : clip->GetFloatCurves())
            keyed += c.curve.GetKeyCount() >= 2;
        EXPECT_GE(keyed, 1);
        // Each clip spans its length: half a second for the switches, a second for the others.
        const bool isSwitch = entry.path().stem().string().rfind("Switch", 0) == 0;
        // Searching backwards from position 0 can match only at the start, so a stem "SwitchOn" is
        // a switch and "LightSwitch" is not.
        EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, isSwitch ? 0.5f : 1.0f));
        DeleteObject(clip);
    }
    // Keeps an empty or partly read folder from passing. The number has to change whenever a clip
    // is added or removed.
    EXPECT_EQ(count, 19);
}

namespace clipsource
{
// Follows a path such as "Body/Trim" one name at a time through the "children" lists. An empty
// path gives the object itself, and a part with no matching child gives null. When siblings share
// a name the last one wins, as the loop does not stop at the first.
const JSONValue* FindBelow(const JSONValue& object, const std::string& path)
{
    const JSONValue* at = &object;
    std::stringstream parts(path);
    std::string name;
    while (!path.empty() && std::getline(parts, name, '/'))
    {
        const JSONValue* next = nullptr;
        if (at->HasMember("children") && (*at)["children"].IsArray())
            for (const JSONValue& child : (*at)["children"].GetArray())
                if (child.IsObject() && child.HasMember("name") && child["name"].IsString() && name == child["name"].GetString())
                    next = &child;
        if (next == nullptr)
            return nullptr;
        at = next;
    }
    return at;
}

// Matches part of the class name, so "BoxCollider" and "MeshCollider" both count. Only the
// object's own components are looked at, not those of its parents or children.
bool HasCollider(const JSONValue& object)
{
    if (object.HasMember("components") && object["components"].IsArray())
        for (const JSONValue& component : object["components"].GetArray())
            if (component.HasMember("class") && component["class"].IsString() &&
                std::string(component["class"].GetString()).find("Collider") != std::string::npos)
                return true;
    return false;
}

// Every object of the prefab with an Animation component: each curve of each clip it lists
// names an object below it, and a transform curve never moves an object that carries a collider.
void CheckAnimatedObjects(const JSONValue& object, std::vector<std::string>& checked)
{
    if (!object.IsObject())
        return;
    if (object.HasMember("components") && object["components"].IsArray())
        for (const JSONValue& component : object["components"].GetArray())
        {
            // The whole name has to match here, unlike in HasCollider, so that classes which
            // merely contain "Animation" are passed over.
            if (!component.HasMember("class") || !component["class"].IsString() || std::string(component["class"].GetString()) != "Animation")
                continue;
            for (const JSONValue& listed : component["fields"]["m_Animations"].GetArray())
            {
                JSONDocument clip;
                ParseJSON(clip, ReadFile(std::filesystem::path(ZELKO_ASSETS_FOLDER "/Content") / listed.GetString()).c_str());
                // A failed ASSERT leaves only this call. The caller goes on with the next child or
                // prefab, so one broken clip does not hide the others.
                ASSERT_TRUE(clip.IsObject()) << listed.GetString();
                for (const JSONValue& curve : clip["curves"].GetArray())
                {
                    const std::string path = curve["path"].GetString();
                    // Paths start at the object that carries the Animation component, not at the
                    // prefab's root.
                    const JSONValue* target = FindBelow(object, path);
                    ASSERT_NE(target, nullptr) << object["name"].GetString() << ": " << listed.GetString() << " moves \"" << path << "\"";
                    // A curve with a "class" changes a property of a component and moves nothing,
                    // so its target may have a collider.
                    if (!curve.HasMember("class"))
                    {
                        EXPECT_FALSE(HasCollider(*target)) << listed.GetString() << " moves \"" << path << "\", which has a collider";
                    }
                }
                // Reached only when each curve of the clip has found its target. An entry reads
                // "Banner:Animations/Props/Wave.anim", which the test later searches for.
                checked.push_back(std::string(object["name"].GetString()) + ":" + listed.GetString());
            }
        }
    // Children are visited whether or not this object is animated; one with its own Animation
    // component resolves paths from itself.
    if (object.HasMember("children") && object["children"].IsArray())
        for (const JSONValue& child : object["children"].GetArray())
            CheckAnimatedObjects(child, checked);
}
} // namespace clipsource

TEST(AnimationClipSource, TheGameClipsMoveObjectsOfTheirAnimatedPrefabs)
{
    std::vector<std::string> checked;
    // Does not descend: only prefabs directly in this folder are checked.
    for (const auto& entry : std::filesystem::directory_iterator(ZELKO_ASSETS_FOLDER "/Content/Prefabs"))
    {
        if (entry.path().extension() != ".prefab")
            continue;
        SCOPED_TRACE(entry.path().string());
        JSONDocument prefab;
        ParseJSON(prefab, ReadFile(entry.path()).c_str());
        // Checked before the lookup below, because indexing a JSON object by a member it lacks is
        // not allowed.
        ASSERT_TRUE(prefab.IsObject() && prefab.HasMember("root"));
        // The list grows over all prefabs, so the search at the end also fails if the walk found
        // no animated objects.
        CheckAnimatedObjects(prefab["root"], checked);
    }
    // The three objects that draw nothing of their own move their "Flag".
    for (const char* expected : {"Banner:Animations/Props/Wave.anim", "Posed:Animations/Props/Pose.anim", "Waver:Animations/Props/Idle.anim"})
        EXPECT_NE(std::find(checked.begin(), checked.end(), expected), checked.end()) << expected;
}
