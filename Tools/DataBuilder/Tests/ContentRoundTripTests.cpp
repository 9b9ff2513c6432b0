// Content built from readable sources and read back through the player's reader, in this
// process: every kind of script field, references inside a scene, across files and to assets,
// prefab instances with overrides and prefab assets, text assets and the text table.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "Modules/IMGUI/GUIStyle.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/BaseClasses/AwakeFromLoadMode.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/ResourceFile.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"
#include "Tools/DataBuilder/Tests/ContentProbeScript.h"
#include "Tools/DataBuilder/Tests/TestShaderSource.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

namespace fs = std::filesystem;
using namespace ContentProbe;

namespace
{
// Makes managed text comparable with a C++ literal. A null string becomes a visible marker, so a
// failed comparison prints it instead of crashing.
std::string Utf8(const ManagedString* string)
{
    if (string == nullptr)
        return "<null>";
    // The buffer must be large enough before the call, which gets only a raw pointer. Four bytes
    // for each UTF-16 unit is more than UTF-8 can need, and the returned length then cuts off the
    // rest: "gold" reserves 17 bytes and keeps 4.
    std::string out(size_t(string->length) * 4 + 1, '\0');
    out.resize(ConvertManagedStringToUtf8(string, out.data()));
    return out;
}

// Goes from the managed wrapper that a script field holds to the engine object behind it, so that
// a reference can be compared with what Load returns. The cast checks no type; callers that need a
// certain class use dynamic_pptr_cast on the result.
Object* Native(const ZelkoEngine::Object* wrapper)
{
    return wrapper != nullptr ? static_cast<Object*>(wrapper->m_CachedPtr) : nullptr;
}

// Builds a table of tab-separated rows with five columns: key, name, role, English text and German
// text.
std::string TextTable()
{
    std::string text;
    // The numbered rows run from 0 to 104. The reference test looks for the last one, Field104, so
    // a table that is cut short fails there.
    for (int i = 0; i < 105; ++i)
        text += std::to_string(i) + "\tField" + std::to_string(i) + "\trole\tEnglish " + std::to_string(i) + "\tDeutsch " +
                std::to_string(i) + "\n";
    // These two rows have a word in place of the number. The doubled backslashes put a backslash
    // and an n into the file, not a line break, so each entry stays on one row.
    text += "key\tGreeting\tgreeting\tHello|World\tHallo|Welt\nlong\t-\tinformation\tLong\\ntext\tLanger\\nText\n";
    return text;
}

// References are written as object paths from a root object's name, with an optional component
// class after a colon, or as asset paths below the content folder with an optional part after a
// hash sign. Spawner's peer names Ball, which comes later in the file, so references must also
// resolve forwards. In the prefab's overrides the keys are relative to the instance: an empty path
// before the colon is its root, and Shell is its child.
const char kScene[] = R"({"objects": [
    {"name": "Level", "tag": "PrefabSet", "layer": "Ball", "children": [
        {"name": "Spawner", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2], "components": [
            {"script": "ProbeBehaviour", "fields": {
                "count": -7, "speed": 2.5, "flag": true, "title": "Spawner title", "mood": "Angry",
                "offset": {"x": 1, "y": -2, "z": 3.5}, "tint": {"r": 1, "g": 0.5, "b": 0.25, "a": 1},
                "reward": {"points": 40, "label": "gold"},
                "stage": {"spot": {"x": 9, "y": 8, "z": 7}, "reward": {"points": 3, "label": "inner"}},
                "steps": [1, 1, 2, 3, 5], "values": [10, 20],
                "rewards": [{"points": 1, "label": "a"}, {"points": 2, "label": "b"}],
                "target": "Level", "anchor": "Level/Marker", "peer": "Ball:ProbeBehaviour",
                "text": "Texts/Strings.table#table1", "prefab": "Prefabs/Ball.prefab",
                "skin": "Skins/Plain.guiskin"
            }}
        ]},
        {"name": "Marker", "active": false}
    ]},
    {"prefab": "Prefabs/Ball.prefab", "name": "Ball", "position": [0, 5, 0],
     "overrides": {":ProbeBehaviour": {"count": 99, "mood": 5, "target": "Level/Spawner"}, "Shell": {"active": false}}},
    {"name": "Pad", "components": [{"class": "BoxCollider", "fields": {"m_Material": "Materials/Bouncy.physicmaterial"}}]},
    {"name": "Sun", "components": [{"class": "Light", "fields": {"m_Type": 1, "m_Intensity": 0.75}}]}
],
"renderSettings": {"m_Fog": true, "m_FogMode": 1, "m_LinearFogStart": 5, "m_LinearFogEnd": 50, "m_AmbientMode": 3,
                   "m_AmbientSkyColor": {"r": 0.25, "g": 0.5, "b": 0.75, "a": 1}, "m_Sun": "Sun:Light"}})";

// A GUI skin asset: its stored fields by name, the custom styles partly given.
const char kSkin[] = R"({"m_CustomStyles": [{"m_Name": "screen", "m_Normal": {"m_Background": "Textures/Wide.texture"}},
    {"m_Name": "panel", "m_FontSize": 20, "m_Normal": {"m_Background": "Textures/Dot.texture"}}]})";
// The skin's backgrounds: one image over the 64 KiB that stay inline, one far below.
const char kWideTexture[] = R"({"kind": "gradient", "width": 160, "height": 128, "from": [1, 0, 0, 1], "to": [0, 0, 1, 0.5]})";
// At four bytes a pixel this image takes 8 * 8 * 4 = 256 bytes, while the wide one takes 160 * 128
// * 4 = 81920, above the limit of 65536. A change of either size must keep them on their sides of
// that limit.
const char kDotTexture[] = R"({"kind": "circle", "width": 8, "height": 8, "color": [0, 1, 0, 1]})";

// The prefab's own references start at its root's name and stay inside each of its copies.
const char kPrefab[] = R"({"root": {"name": "BallRoot", "components": [
    {"script": "ProbeBehaviour", "fields": {"count": 1, "title": "ball", "anchor": "BallRoot/Shell", "text": "Texts/notes.txt"}}
], "children": [{"name": "Shell"}]}})";

// Builds and loads the content once for the whole suite. The tests then look up objects in the
// loaded files by local id or by name and compare them with the source strings above. The shared
// state is static because GoogleTest runs the suite's set-up and tear-down without a fixture
// object. Only the test of field mistakes runs builds of its own, in separate folders.
class ContentRoundTripTest : public ::testing::Test
{
protected:
    // The order matters: the script manager must be in place before the build, the output must
    // exist before it is mounted, and it must be mounted before anything is loaded. A failed
    // ASSERT only returns from this function, leaving the later pointers null, which the deletes
    // in TearDownTestSuite accept.
    static void SetUpTestSuite()
    {
        RegisterAllInternalCalls(); // the GUI skin's own calls, as its asset loads
        // The builder writes and the player reads script fields through the script manager.
        s_Scripts = CreateObject<MonoManager>();
        // Entry i of this array belongs to entry i of the types below. An added assembly needs an
        // entry in both and a higher bound in the loop.
        const char* assemblies[] = {"ZelkoEngine.dll", "ZelkoEngine.CoreModule.dll", "Assembly-CSharp.dll", "ZelkoEngine.IMGUIModule.dll"};
        const int32_t types[] = {0, 2, 0, 2};
        for (int i = 0; i < 4; ++i)
        {
            s_Scripts->GetAssemblyNames().push_back(core::string(assemblies[i]));
            s_Scripts->GetAssemblyTypes().push_back(types[i]);
        }
        // The manager table outlives the suite, so the earlier entry is kept here and put back by
        // TearDownTestSuite.
        s_PreviousScripts = GetManagerFromTable(kMonoManagerSlot);
        SetManagerInTable(kMonoManagerSlot, s_Scripts);
        {
            // The inner braces end this capture as soon as the scripts are loaded, so it does not
            // cover the build below.
            LogCapture silence; // the core record lists every class the managed side does not have yet
            s_Scripts->OnAfterLoad(kDefaultAwakeFromLoad);
        }
        // Sources go under Assets/Content and the output goes to Data beside Assets, so deleting
        // this one folder removes both.
        s_Root = new TemporaryFolder("content");
        const fs::path content = fs::path(s_Root->Path()) / "Assets/Content";
        // The list's single scene comes out as level0, and the assets that it refers to are read
        // from sharedassets0.assets.
        WriteText(content / "Scenes.list", "Scenes/Probe.scene\n");
        WriteText(content / "Managers.settings", R"({"TagManager": {}, "MonoManager": {}, "BuildSettings": {}})");
        WriteText(content / "RequiredNames.list", "Probe: PrefabSetTag\n");
        WriteText(content / "Scenes/Probe.scene", kScene);
        WriteText(content / "Prefabs/Ball.prefab", kPrefab);
        WriteText(content / "Texts/notes.txt", "plain notes\n");
        // The scene asks for one part of this file, Strings.table#table1, and gets a text asset
        // called Strings_table1.
        WriteText(content / "Texts/Strings.table", TextTable());
        WriteText(content / "Materials/Bouncy.physicmaterial",
                  R"({"dynamicFriction": 0.1, "staticFriction": 0.2, "bounciness": 0.9, "frictionCombine": 2, "bounceCombine": 3})");
        WriteText(content / "Skins/Plain.guiskin", kSkin);
        WriteText(content / "Textures/Wide.texture", kWideTexture);
        WriteText(content / "Textures/Dot.texture", kDotTexture);
        s_Data = s_Root->PathOf("Data");
        ASSERT_TRUE(BuildDataFolder(core::string((s_Root->Path() + "/Assets").c_str()), core::string(s_Data.c_str())));
        s_Mounted = new MountedDataFolder;
        ASSERT_TRUE(s_Mounted->Mount(s_Data));
        s_OpenedFiles = new OpenedFilesScope;
        // As the player does with the global managers: the scripts are loaded before any scene.
        PreloadData* scripts = Load<PreloadData>("globalgamemanagers.assets", 1);
        // The object with local id 1 is the list of scripts to preload. Each entry has to resolve
        // before the scene is read, because the scene's MonoBehaviours depend on their scripts.
        ASSERT_NE(scripts, nullptr);
        for (const PPtr<Object>& script : scripts->GetAssets())
            ASSERT_NE(Object::IDToPointer(script.GetInstanceID()), nullptr);
        // Then, as a scene load does, its assets and the scene, each file whole.
        ASSERT_EQ(GetPersistentManager().LoadFileCompletely(core::string("sharedassets0.assets")), 0);
        // The assets are loaded before this file, so the scene's references to them meet objects
        // that are already there.
        ASSERT_EQ(GetPersistentManager().LoadFileCompletely(core::string("level0")), 0);
    }
    // Undoes the set-up from the outside in: the opened files go before the mount they were read
    // through, and the mount before the folder on disk. The manager table gets its earlier entry
    // back before s_Scripts is deleted, so it does not point to a deleted object in between.
    static void TearDownTestSuite()
    {
        delete s_OpenedFiles;
        s_OpenedFiles = nullptr;
        delete s_Mounted;
        s_Mounted = nullptr;
        delete s_Root;
        s_Root = nullptr;
        SetManagerInTable(kMonoManagerSlot, s_PreviousScripts);
        DeleteObject(s_Scripts);
        s_Scripts = nullptr;
    }

    // A local id counts only within its own file: 3 is Spawner in level0 but the ball prefab in
    // sharedassets0.assets.
    template<class T>
    static T* Load(const char* file, int64_t localID) { return BuiltFileObjects::Load<T>(file, localID); }

    // Gives pairs of local id and class name. One test compares the complete list, others filter
    // it by class to find objects whose id they do not want to fix.
    static std::vector<std::pair<int64_t, std::string> > ListObjects(const char* file)
    {
        return BuiltFileObjects::ListObjects(file);
    }

    // Returns the managed instance of the first MonoBehaviour on the object, or null if the object
    // is null or has none. The cast does not check the script's class, so use it only on objects
    // whose first script is a ProbeBehaviour.
    static ProbeBehaviour* ProbeOf(GameObject* gameObject)
    {
        // The null test sits in the loop condition, ahead of the component count, so callers may
        // pass the result of Load straight in.
        for (int i = 0; gameObject != nullptr && i < gameObject->GetComponentCount(); ++i)
            if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject->GetComponentAtIndex(i)))
                return reinterpret_cast<ProbeBehaviour*>(behaviour->GetInstance());
        return nullptr;
    }

    // Owns the folder that holds both the sources and the built data.
    static TemporaryFolder* s_Root;
    // Path of the built data inside s_Root; it is meaningless once that folder is deleted.
    static std::string s_Data;
    static MountedDataFolder* s_Mounted;
    static OpenedFilesScope* s_OpenedFiles;
    // Created by the suite and also entered in the manager table, so the entry has to be replaced
    // before this object is deleted.
    static MonoManager* s_Scripts;
    // Borrowed from the manager table and never deleted here.
    static GameManager* s_PreviousScripts;
};
MonoManager* ContentRoundTripTest::s_Scripts = nullptr;
GameManager* ContentRoundTripTest::s_PreviousScripts = nullptr;
TemporaryFolder* ContentRoundTripTest::s_Root = nullptr;
std::string ContentRoundTripTest::s_Data;
MountedDataFolder* ContentRoundTripTest::s_Mounted = nullptr;
OpenedFilesScope* ContentRoundTripTest::s_OpenedFiles = nullptr;
}

// Depth first: each game object, its transform, its components, then its children.
TEST_F(ContentRoundTripTest, SceneObjectsAreNumberedDepthFirstWithThePrefabExpanded)
{
    // Level takes ids 1 and 2, its child Spawner 3 to 5 and Marker 6 and 7. The prefab instance is
    // stored as ordinary objects: Ball takes 8 to 10 with its script, Shell 11 and 12. Pad and Sun
    // follow, and the render settings come after all game objects. Other tests load by these
    // numbers, so an object or component added to the scene or the prefab shifts every later id
    // and those tests must follow.
    EXPECT_EQ(ListObjects("level0"), (std::vector<std::pair<int64_t, std::string> >{
                                         {1, "GameObject"}, {2, "Transform"}, {3, "GameObject"}, {4, "Transform"},
                                         {5, "MonoBehaviour"}, {6, "GameObject"}, {7, "Transform"}, {8, "GameObject"},
                                         {9, "Transform"}, {10, "MonoBehaviour"}, {11, "GameObject"}, {12, "Transform"},
                                         {13, "GameObject"}, {14, "Transform"}, {15, "BoxCollider"}, {16, "GameObject"},
                                         {17, "Transform"}, {18, "Light"}, {19, "RenderSettings"}}));
    GameObject* level = Load<GameObject>("level0", 1);
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->GetName(), "Level");
    EXPECT_EQ(level->GetTag(), kFirstUserTag) << "the names table's first tag";
    EXPECT_EQ(level->GetLayer(), uint32_t(TagManager::kFirstUserLayer)) << "the names table's first layer";
    EXPECT_FALSE(Load<GameObject>("level0", 6)->IsSelfActive()) << "Marker";

    Transform* spawner = Load<Transform>("level0", 4);
    ASSERT_NE(spawner, nullptr);
    // Comparing pointers is enough, since loading the same file and id again gives the object
    // already in memory.
    EXPECT_EQ(spawner->GetParent(), Load<Transform>("level0", 2));
    EXPECT_FLOAT_EQ(spawner->GetLocalPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(spawner->GetLocalScale().x, 2.0f);
    // A turn of 90 degrees about y is the quaternion (0, sin 45, 0, cos 45), hence 0.7071 for y.
    // The tolerance allows for rounding in the conversion from degrees.
    EXPECT_NEAR(spawner->GetLocalRotation().y, 0.70710677f, 1e-6f) << "90 degrees about y";

    GameObject* ball = Load<GameObject>("level0", 8);
    ASSERT_NE(ball, nullptr);
    EXPECT_STREQ(ball->GetName(), "Ball") << "the instance's name replaces the prefab root's";
    // The position comes from the instance in the scene; the prefab source gives its root none.
    EXPECT_FLOAT_EQ(Load<Transform>("level0", 9)->GetLocalPosition().y, 5.0f);
    EXPECT_FALSE(Load<GameObject>("level0", 11)->IsSelfActive()) << "the override of the prefab's child";
}

// A scene's "renderSettings" is its slot-24 manager, written after its objects with the fields the
// source names and the defaults elsewhere; its sun names the scene's light.
TEST_F(ContentRoundTripTest, TheScenesRenderSettingsReadBackWithTheirFogAmbientAndSun)
{
    RenderSettings* settings = Load<RenderSettings>("level0", 19);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->GetUseFog());
    // The source gives its enums as numbers: fog mode 1 must arrive as linear and, below, ambient
    // mode 3 as flat.
    EXPECT_EQ(settings->GetFogMode(), RenderSettings::kFogLinear);
    EXPECT_FLOAT_EQ(settings->GetLinearFogStart(), 5.0f);
    EXPECT_FLOAT_EQ(settings->GetLinearFogEnd(), 50.0f);
    EXPECT_EQ(settings->GetAmbientMode(), RenderSettings::kAmbientFlat);
    EXPECT_EQ(settings->GetAmbientSkyColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_FLOAT_EQ(settings->GetFogDensity(), 0.01f) << "a field the source leaves out keeps its default";
    EXPECT_FLOAT_EQ(settings->GetHaloStrength(), 0.5f);
    Light* sun = Load<Light>("level0", 18);
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->GetLightType(), Light::kDirectional);
    EXPECT_FLOAT_EQ(sun->GetIntensity(), 0.75f);
    // The source writes this as Sun:Light, a path and a component class. Equal pointers show that
    // it leads to the scene's own light and not to some other Light.
    EXPECT_EQ(settings->GetSun(), sun);
}

// Reads the script's memory directly through the struct from ContentProbeScript.h. Every pointer
// is checked with ASSERT before it is followed, so a field that was not read ends the test with a
// message instead of a crash.
TEST_F(ContentRoundTripTest, ScriptReadsEveryFieldBackAsWritten)
{
    ProbeBehaviour* probe = ProbeOf(Load<GameObject>("level0", 3));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->count, -7);
    EXPECT_FLOAT_EQ(probe->speed, 2.5f);
    EXPECT_TRUE(probe->flag);
    EXPECT_EQ(Utf8(probe->title), "Spawner title");
    EXPECT_EQ(probe->mood, Mood::Angry);
    EXPECT_FLOAT_EQ(probe->offset.z, 3.5f);
    EXPECT_FLOAT_EQ(probe->tint.g, 0.5f);
    ASSERT_NE(probe->reward, nullptr);
    EXPECT_EQ(probe->reward->points, 40);
    EXPECT_EQ(Utf8(probe->reward->label), "gold");
    EXPECT_FLOAT_EQ(probe->stage.spot.x, 9.0f);
    ASSERT_NE(probe->stage.reward, nullptr);
    // The record inside the stage has another label than the script's own reward, "inner" against
    // "gold", so the two cannot be mistaken for each other.
    EXPECT_EQ(Utf8(probe->stage.reward->label), "inner");
    ASSERT_NE(probe->steps, nullptr);
    ASSERT_EQ(probe->steps->length, 5);
    // The last element is checked, after the length, because it is right only if the elements
    // before it were read at the proper size.
    EXPECT_EQ(probe->steps->At<int32_t>(4), 5);
    ASSERT_NE(probe->values, nullptr);
    // A managed list's item array can be longer than the list, so the count to check is m_Size and
    // not the array's length.
    ASSERT_EQ(probe->values->m_Size, 2);
    EXPECT_EQ(probe->values->m_Items->At<int32_t>(1), 20);
    ASSERT_NE(probe->rewards, nullptr);
    ASSERT_EQ(probe->rewards->length, 2);
    // This array holds references to records, so the element is a pointer and its label is reached
    // through it.
    EXPECT_EQ(Utf8(probe->rewards->At<Reward*>(1)->label), "b");
}

// Follows each reference of Spawner's script to its end and compares it with the object loaded by
// id.
TEST_F(ContentRoundTripTest, ReferencesResolveInsideTheSceneAcrossFilesAndToAssets)
{
    ProbeBehaviour* probe = ProbeOf(Load<GameObject>("level0", 3));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(Native(probe->target), Load<GameObject>("level0", 1));
    // The path Level/Marker names a game object, but the field is a Transform, so the result is
    // Marker's transform, id 7, and not the game object with id 6.
    EXPECT_EQ(Native(probe->anchor), Load<Transform>("level0", 7)) << "a path without a component gives the field's class";
    ProbeBehaviour* ball = ProbeOf(Load<GameObject>("level0", 8));
    ASSERT_NE(ball, nullptr);
    // Both sides are managed instances here. A field of a script type holds the other script's
    // instance itself, so there is no step through Native.
    EXPECT_EQ(probe->peer, ball);

    // The field is declared as a plain Object, so the class of what it holds has to be checked at
    // run time.
    TextAsset* table = dynamic_pptr_cast<TextAsset>(Native(probe->text));
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->GetName(), "Strings_table1");
    // The source is plain rows without tags; the element name comes from the row's name column and
    // the text from its last column.
    EXPECT_NE(table->GetScript().find("<Field104>Deutsch 104</Field104>"), core::string::npos) << table->GetScript().c_str();
    EXPECT_NE(table->GetScript().find("<Keyed>"), core::string::npos);

    // The prefab asset lives beside the scene, with references of its own resolved inside it.
    GameObject* prefab = dynamic_pptr_cast<GameObject>(Native(probe->prefab));
    ASSERT_NE(prefab, nullptr);
    EXPECT_STREQ(prefab->GetName(), "BallRoot");
    EXPECT_EQ(prefab, Load<GameObject>("sharedassets0.assets", 3)) << "after the text table's asset";
    ProbeBehaviour* asset = ProbeOf(prefab);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(Utf8(asset->title), "ball");
    // The next line calls through this pointer, so it must not be null. The cast there relies on
    // the field being declared as a Transform.
    ASSERT_NE(Native(asset->anchor), nullptr);
    EXPECT_STREQ(static_cast<Transform*>(Native(asset->anchor))->GetGameObject().GetName(), "Shell");
}

TEST_F(ContentRoundTripTest, APhysicMaterialAssetCarriesItsFieldsAndItsFilesName)
{
    GameObject* pad = nullptr;
    // Finds Pad by name instead of by id. The class is tested first, because only a GameObject may
    // be loaded as one to ask for its name.
    for (const auto& [localID, className] : ListObjects("level0"))
        if (className == "GameObject" && std::strcmp(Load<GameObject>("level0", localID)->GetName(), "Pad") == 0)
            pad = Load<GameObject>("level0", localID);
    ASSERT_NE(pad, nullptr);
    // Index 0 is the transform that every game object here has, so the first component from the
    // source is at index 1.
    Collider* collider = dynamic_pptr_cast<Collider>(pad->GetComponentAtIndex(1));
    ASSERT_NE(collider, nullptr);
    // The collider gives its material as an instance id, which must be turned into an object
    // before its class can be checked.
    PhysicMaterial* material = dynamic_pptr_cast<PhysicMaterial>(Object::IDToPointer(collider->GetMaterial()));
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->IsPersistent()) << "an asset beside the scene";
    // The source has no name field; the name is that of the file, Bouncy.physicmaterial, without
    // its extension.
    EXPECT_STREQ(material->GetName(), "Bouncy");
    EXPECT_FLOAT_EQ(material->GetDynamicFriction(), 0.1f);
    EXPECT_FLOAT_EQ(material->GetStaticFriction(), 0.2f);
    EXPECT_FLOAT_EQ(material->GetBounciness(), 0.9f);
    EXPECT_EQ(material->GetFrictionCombine(), 2);
    EXPECT_EQ(material->GetBounceCombine(), 3);
}

// The prefab gives count, title, anchor and text, and the instance overrides count, mood and
// target. So title, anchor and text show what is kept, while the other three show what is replaced
// or added.
TEST_F(ContentRoundTripTest, PrefabInstanceKeepsItsOwnReferencesAndTakesTheOverrides)
{
    ProbeBehaviour* ball = ProbeOf(Load<GameObject>("level0", 8));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->count, 99) << "overridden";
    EXPECT_EQ(ball->mood, Mood::Angry) << "an enum given by number";
    EXPECT_EQ(Utf8(ball->title), "ball") << "kept from the prefab";
    // The prefab writes this path as BallRoot/Shell. It still resolves in an instance that was
    // renamed to Ball, and to the Shell of that instance instead of the one in the prefab asset.
    EXPECT_EQ(Native(ball->anchor), Load<Transform>("level0", 12)) << "the instance's own child";
    EXPECT_EQ(Native(ball->target), Load<GameObject>("level0", 3)) << "the override's path is the scene's";
    TextAsset* notes = dynamic_pptr_cast<TextAsset>(Native(ball->text));
    ASSERT_NE(notes, nullptr);
    // The text is compared with its line break at the end, since a plain text file has to arrive
    // byte for byte.
    EXPECT_EQ(notes->GetScript(), core::string("plain notes\n"));
}

TEST_F(ContentRoundTripTest, SkinAssetReadsBackWithItsNameAndCustomStyles)
{
    ProbeBehaviour* probe = ProbeOf(Load<GameObject>("level0", 3));
    ASSERT_NE(probe, nullptr);
    ZelkoEngine::GUISkin* skin = probe->skin;
    ASSERT_NE(skin, nullptr);
    // The reference must lead to an instance of the managed GUISkin class itself, not merely to
    // some object with a native part.
    EXPECT_EQ(GetScriptingObjectClass(skin), &ZelkoEngine::GUISkin::s_ManagedClass);
    EXPECT_STREQ(Native(skin)->GetName(), "Plain") << "named after its source";
    ASSERT_NE(skin->get_customStyles(), nullptr);
    ASSERT_EQ(skin->get_customStyles()->length, 2);
    // The length is passed separately and must match the literal: "panel" has 5 characters.
    ZelkoEngine::GUIStyle* panel = skin->FindStyle(NewManagedString("panel", 5));
    ASSERT_NE(panel, nullptr);
    // The wrapper and the engine's own style share the name GUIStyle; the leading colons pick the
    // engine's one, which holds the font size that was read.
    EXPECT_EQ(static_cast<const ::GUIStyle*>(panel->m_NativeStyle)->m_FontSize, 20);
    // Custom styles keep the order of the source, so index 0 is "screen" and index 1 is "panel".
    ZelkoEngine::GUIStyle* screen = skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(0);
    EXPECT_EQ(Utf8(screen->get_name()), "screen");
    EXPECT_NE(skin->get_button(), nullptr) << "the built-in styles take their defaults";
}

// The pixels a texture description makes, rows from the bottom as a texture stores them.
std::vector<uint8_t> StoredPixelsOf(const char* description)
{
    GeneratedImage image;
    core::string error;
    // EXPECT is used because GoogleTest's ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(MakeTextureImage(".texture", core::string(description), image, error)) << error.c_str();
    std::vector<uint8_t> rows;
    const size_t rowBytes = size_t(image.width) * 4;
    // The image is drawn from the top row down, so copying starts at the last row. For the 8 by 8
    // image a row is 32 bytes: bytes 224 to 255 come first and bytes 0 to 31 last. The counter
    // must be signed, or the condition row >= 0 could never end the loop.
    for (int row = image.height - 1; row >= 0; --row)
        rows.insert(rows.end(), image.rgba.data() + size_t(row) * rowBytes, image.rgba.data() + size_t(row + 1) * rowBytes);
    return rows;
}

// A texture over 64 KiB keeps its pixels in the resource file beside its data file, on a 16-byte
// boundary, and names the range; a small one keeps them inline. Both read back as drawn.
TEST_F(ContentRoundTripTest, LargeTexturesStreamFromTheResourceFileAndSmallOnesStayInline)
{
    // Keeps each texture with the file it was found in, because the name of its resource file is
    // derived from that file's name. Both asset files are searched, so the test does not depend on
    // where the builder puts a texture.
    std::map<std::string, std::pair<Texture2D*, std::string> > textures;
    for (const char* file : {"sharedassets0.assets", "globalgamemanagers.assets"})
        for (const auto& [localID, className] : ListObjects(file))
            if (className == "Texture2D")
                if (Texture2D* texture = Load<Texture2D>(file, localID))
                    textures[texture->GetName()] = {texture, file};
    // Checked before the lookups below, since the map's index operator would add an empty entry
    // with a null pointer for a missing name.
    ASSERT_EQ(textures.count("Wide"), 1u);
    ASSERT_EQ(textures.count("Dot"), 1u);

    // Gives an object of the test's own, deleted further down; the loaded texture that the skin
    // uses stays as it is.
    Texture2D* dot = BuiltFileObjects::ReadStored(*textures["Dot"].first);
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->HasStreamedData());
    const std::vector<uint8_t> dotPixels = StoredPixelsOf(kDotTexture);
    // The sizes must agree first: std::equal reads as many bytes from the texture as the expected
    // image has.
    ASSERT_EQ(dot->GetImageDataSize(), dotPixels.size());
    EXPECT_TRUE(std::equal(dotPixels.begin(), dotPixels.end(), dot->GetImageData()));
    DeleteObject(dot);

    Texture2D* wide = BuiltFileObjects::ReadStored(*textures["Wide"].first);
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(wide->HasStreamedData());
    // This is a reference into the texture, so the texture may be deleted only after the last use
    // of the range.
    const StreamingInfo& range = wide->GetStreamData();
    EXPECT_EQ(range.path, ResourceFileName(core::string(textures["Wide"].second.c_str())));
    EXPECT_EQ(range.offset % 16, 0u);
    const std::vector<uint8_t> widePixels = StoredPixelsOf(kWideTexture);
    // Both must be 160 * 128 * 4 = 81920 bytes. The buffer for the read below is sized from this
    // value.
    ASSERT_EQ(range.size, widePixels.size());
    EXPECT_EQ(wide->GetImageData(), nullptr) << "no bytes of its own";
    EXPECT_EQ(wide->GetDataWidth(), 160);
    File resource;
    ASSERT_TRUE(resource.Open(range.path, kFileAccessRead));
    std::vector<uint8_t> read(range.size);
    // The pixels start at the stored offset, not at the start of the resource file, and a short
    // read has to fail here before the contents are compared.
    ASSERT_EQ(resource.Read(range.offset, read.data(), range.size), uint64_t(range.size));
    EXPECT_EQ(read, widePixels);
    DeleteObject(wide);
}

// A mistake in a script component's fields fails the build with the source, the object path and
// the field, and the previous output stays.
TEST_F(ContentRoundTripTest, ScriptFieldMistakesNameTheirPlace)
{
    // One mistake and the message that it must cause.
    struct Case
    {
        // A complete JSON object, placed unchanged as the value of "fields" in the scene below.
        const char* fields;
        // Text that must occur somewhere in the log. It may be just a part of the message, so
        // several entries leave out the place in front.
        const char* message;
    };
    // Nested places are spelled out, as in rewards[0].points. Enum names are case-sensitive, so
    // "angry" fails where "Angry" would pass. The path that climbs out with ../../ leads to a file
    // that does exist and is refused all the same, because asset paths have to stay below the
    // content folder. The textures, mesh, sound and shader named here are all written below, so
    // those cases fail on the type of the field and not on a missing source.
    const Case cases[] = {
        {R"({"cont": 1})", "Probe.scene: Level:ProbeBehaviour: cont: no field of that name in MonoBehaviour"},
        {R"({"count": "many"})", "Level:ProbeBehaviour: count: expected an integer, found a string"},
        {R"({"reward": {"pointz": 1}})", "Level:ProbeBehaviour: reward.pointz: no field of that name in ProbeReward"},
        {R"({"rewards": [{"points": 1.5}]})", "Level:ProbeBehaviour: rewards[0].points: expected an integer"},
        {R"({"mood": "Sleepy"})", "Level:ProbeBehaviour: mood: \"Sleepy\" is no value of ProbeMood (Calm, Angry)"},
        {R"({"mood": "angry"})", "mood: \"angry\" is no value of ProbeMood"},
        {R"({"mood": 3.5})", "Level:ProbeBehaviour: mood: expected an integer"},
        {R"({"target": "Level/Nowhere"})", "Level:ProbeBehaviour: target: \"Level/Nowhere\" resolves to nothing"},
        {R"({"target": "Level:Transform"})", "target: \"Level:Transform\" has no component Transform that the field can hold (GameObject)"},
        {R"({"anchor": "Level:ProbeBehaviour"})", "anchor: \"Level:ProbeBehaviour\" has no component ProbeBehaviour that the field can hold"},
        {R"({"target": "Texts/notes.txt"})", "target: \"Texts/notes.txt\" is a TextAsset, the field holds a GameObject"},
        {R"({"text": "Texts/missing.txt"})", "text: \"Texts/missing.txt\" names no asset source"},
        {R"({"text": "../../Assets/Content/Texts/notes.txt"})", "names no asset source"},
        {R"({"text": "/etc/host.conf"})", "names no asset source"},
        {R"({"target": "Textures/Star.texture"})", "target: \"Textures/Star.texture\" is a Texture2D, the field holds a GameObject"},
        {R"({"target": "Meshes/Cube.mesh"})", "target: \"Meshes/Cube.mesh\" is a Mesh, the field holds a GameObject"},
        {R"({"target": "Sounds/Beep.sound"})", "target: \"Sounds/Beep.sound\" is an AudioClip, the field holds a GameObject"},
        {R"({"skin": "Shaders/Flat.shader"})", "skin: \"Shaders/Flat.shader\" is a Shader, the field holds a $GUISkin"},
        {R"({"skin": "Textures/Star.texture"})", "is a Texture2D, the field holds a $GUISkin"},
        {R"({"prefab": "Prefabs/Ball.prefab:Rigidbody"})", "prefab: the prefab \"Prefabs/Ball.prefab\" has no Rigidbody"},
        {R"({"peer": "Prefabs/Ball.prefab:Transform"})", "peer: the prefab \"Prefabs/Ball.prefab\" has no Transform"},
        {R"({"m_GameObject": null})", "m_GameObject and m_Script are set by the builder"},
        {R"({"target": "Skins/Plain.guiskin"})", "target: \"Skins/Plain.guiskin\" is a GUI skin, the field holds a GameObject"},
        {R"({"skin": "Skins/Plain.guiskin#x"})", "is no asset this build can write"},
        {R"({"skin": "Skins/Wrong.guiskin"})", "Wrong.guiskin: m_CustomStyles[0].m_FontSize: expected an integer"},
        {R"({"skin": "Skins/Scripted.guiskin"})", "Scripted.guiskin: m_GameObject and m_Script are set by the builder"},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new folder, so no output or source is carried over from the case
        // before.
        TemporaryFolder sources("mistake");
        const fs::path content = fs::path(sources.Path()) / "Assets/Content";
        WriteText(content / "Scenes.list", "Scenes/Probe.scene\n");
        WriteText(content / "Managers.settings", R"({"MonoManager": {}, "BuildSettings": {}})");
        WriteText(content / "Prefabs/Ball.prefab", kPrefab);
        WriteText(content / "Texts/notes.txt", "notes");
        WriteText(content / "Skins/Plain.guiskin", kSkin);
        WriteText(content / "Textures/Wide.texture", kWideTexture);
        WriteText(content / "Textures/Dot.texture", kDotTexture);
        // This skin and the next have a mistake of their own, and only the last two cases refer to
        // them. They show that an error inside a referenced asset is reported with that asset's
        // file name.
        WriteText(content / "Skins/Wrong.guiskin", R"({"m_CustomStyles": [{"m_FontSize": "big"}]})");
        WriteText(content / "Skins/Scripted.guiskin", R"({"m_Script": null})");
        WriteText(content / "Textures/Star.texture", R"({"kind": "star", "width": 8, "height": 8})");
        WriteText(content / "Meshes/Cube.mesh", R"({"kind": "box", "size": [1, 1, 1]})");
        WriteText(content / "Sounds/Beep.sound", R"({"kind": "tone", "frequency": 440, "duration": 0.1})");
        WriteTestShaderSource(content / "Shaders", "Flat", "Probe/Flat");
        // The value is inserted between two halves of one JSON text; the closing part ends the
        // component, its list, the object, the object list and the file. Level is the root object
        // and carries the script, which is why the messages begin with Level:ProbeBehaviour.
        WriteText(content / "Scenes/Probe.scene",
                  std::string(R"({"objects": [{"name": "Level", "components": [{"script": "ProbeBehaviour", "fields": )") + c.fields + "}]}]}");
        // Stands for the output of an earlier build and must exist before the build is started.
        WriteText(fs::path(sources.Path()) / "Data/marker", "previous");
        LogCapture log;
        // EXPECT instead of ASSERT lets the remaining cases run after one fails, and the printed
        // fields tell which case it was.
        EXPECT_FALSE(BuildDataFolder(core::string((sources.Path() + "/Assets").c_str()), core::string((sources.Path() + "/Data").c_str())))
            << c.fields;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.fields << "\n" << log.Text();
        // A failed build must leave the data folder as it found it, so the marker has to be there
        // still.
        EXPECT_TRUE(fs::exists(sources.Path() + "/Data/marker"));
    }
}
