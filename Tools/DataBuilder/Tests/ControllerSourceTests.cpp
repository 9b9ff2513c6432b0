// Controller sources: the animation tests' controller compiles to the fields of the controller
// its records describe (the same records the runtime tests build by hand), and sources that ask
// for what a controller cannot hold are refused naming the place.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourSender.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Utilities/CRC32.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/ControllerSource.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"
#include "Tools/DataBuilder/TypeTreeJson.h"

// A behaviour class a controller source can attach, with one stored field.
namespace ControllerSourceTests
{
// Derives from StateMachineBehaviour, which is what lets a controller source name it under
// "behaviours"; the refusal cases name ZelkoEngine.GUISkin, another managed class, to show that a
// class name by itself is not enough.
struct Counter : ZelkoEngine::StateMachineBehaviour
{
    int32_t steps;
    ZELKO_MANAGED_CLASS();
};
} // namespace ControllerSourceTests

// The registration ties the C++ struct to its managed names. A source writes the namespace and the
// class joined by a dot, "ControllerSourceTests.Counter", and the assembly named here has to be
// one that ControllerScripts lists. A member without a ZELKO_FIELD line is not declared as stored,
// so "steps" needs its line for the source's value to reach it.
ZELKO_BEGIN_MANAGED_CLASS(ControllerSourceTests::Counter, "Assembly-CSharp.dll", "ControllerSourceTests", "Counter", ZelkoEngine::StateMachineBehaviour)
    ZELKO_FIELD(steps, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// The test controller's source with the members given added at its end.
std::string WithMembers(const std::string& source, const std::string& members)
{
    // rfind takes the last closing brace, which is the one that ends the top-level object. What
    // follows it is dropped and the brace is written again after the new members. The comma put in
    // front of them relies on the source already having at least one member.
    const size_t end = source.rfind('}');
    return source.substr(0, end) + ", " + members + "\n}\n";
}

// No "layer" is given here. The load test below finds this behaviour stored for layer 0 and owned
// by the state Idle, with steps read back as 3.
const char kIdleCounter[] = R"("behaviours": [{"class": "ControllerSourceTests.Counter", "stateMachine": "Base", "state": "Idle", "fields": {"steps": 3}}])";

// A script manager of the engine, game and animation assemblies in the manager table while it
// lives: the builder writes and the player reads the behaviours' scripts through it.
class ControllerScripts
{
public:
    // The lists are filled and the manager is placed in the table before OnAfterLoad runs, so the
    // load step sees the four assemblies and code that asks the table for the script manager gets
    // this one.
    ControllerScripts()
    {
        m_Scripts = CreateObject<MonoManager>();
        const char* assemblies[] = {"ZelkoEngine.dll", "ZelkoEngine.CoreModule.dll", "Assembly-CSharp.dll", "ZelkoEngine.AnimationModule.dll"};
        // The two arrays run in parallel: the type at an index belongs to the assembly name at the
        // same index, and the loop pushes both in step so that the manager's two lists stay
        // equally long.
        const int32_t types[] = {0, 2, 0, 2};
        for (int i = 0; i < 4; ++i)
        {
            m_Scripts->GetAssemblyNames().push_back(core::string(assemblies[i]));
            m_Scripts->GetAssemblyTypes().push_back(types[i]);
        }
        // Kept so that the destructor can put back whatever occupied the slot, null included.
        // Without it a later test would find a table entry that points at a deleted manager.
        m_Previous = GetManagerFromTable(kMonoManagerSlot);
        SetManagerInTable(kMonoManagerSlot, m_Scripts);
        LogCapture silence; // the core record lists every class the managed side does not have yet
        m_Scripts->OnAfterLoad(kDefaultAwakeFromLoad);
    }
    ~ControllerScripts()
    {
        // The slot gets its earlier manager back before the object is deleted, so that the table
        // does not hold a dangling pointer at any moment in between.
        SetManagerInTable(kMonoManagerSlot, m_Previous);
        DeleteObject(m_Scripts);
    }
    // A copy would restore the slot and delete the same manager a second time, so copying and
    // assigning are both ruled out.
    ControllerScripts(const ControllerScripts&) = delete;
    ControllerScripts& operator=(const ControllerScripts&) = delete;

private:
    MonoManager* m_Scripts = nullptr;
    GameManager* m_Previous = nullptr;
};

// Reads the whole source into memory, so that each test can edit its own copy of the text and
// leave the shared data file alone. If the file does not open, the result is an empty string, and
// the searches that precede the edits below then fail.
std::string ReadControllerSource()
{
    std::ifstream in(std::string(ZELKO_ANIMATION_TEST_DATA) + "/TestController.controller");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stored bytes a source compiles to, its clips resolved to the clip paths' positions; empty
// with error when refused.
std::vector<uint8_t> CompileController(ClassLayouts& layouts, const std::string& text, core::string& error)
{
    // Compilation goes through three steps that can each refuse: the source becomes the
    // controller's fields, the named clips become references, and the fields are encoded along the
    // class's layout. Each refusal returns an empty vector, which callers tell apart from success
    // by emptiness alone.
    JSONDocument source;
    ParseJSON(source, text.c_str());
    JSONDocument fields;
    fields.SetObject();
    std::vector<ControllerBehaviourSource> behaviours;
    // The fields are allocated from their own document's allocator, so they live as long as that
    // document does. Behaviours come out in a separate list that this helper drops, so the tests
    // that pass behaviours through here can judge acceptance or refusal but not the behaviour's
    // stored data.
    if (!MakeControllerFields(source, "TestController", layouts, fields, fields.GetAllocator(), behaviours, error))
        return {};
    const ClassLayout* layout = layouts.Of(AnimatorController::GetTypeStatic());
    std::vector<std::string> named;
    // Stands in for the builder's lookup of assets. It notes the paths in the order they are asked
    // for and answers with a null reference, so the bytes do not depend on where a clip would be
    // stored. The list is captured by reference because it is checked after the resolver has run.
    const NamedReferenceResolver resolve = [&named](const char* path, const core::string&, const core::string&, int32_t& fileID, int64_t& pathID,
                                                    core::string&) {
        named.push_back(path);
        fileID = 0;
        pathID = 0;
        return true;
    };
    if (!ResolveNamedReferences(layout->tree, fields, fields.GetAllocator(), resolve, error))
        return {};
    // The order matters, since motions name a clip by its index: clip 2 is Wave. This is an EXPECT
    // because the ASSERT macros of gtest return void and cannot stand in a function that returns a
    // value.
    EXPECT_EQ(named, (std::vector<std::string>{"Animation/Walk.anim", "Animation/Run.anim", "Animation/Wave.anim"}));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    dynamic_array<EncodedReference> references(kMemTempAlloc);
    if (!EncodeStoredData(layout->tree, fields, bytes, references, error))
        return {};
    // Copied out into a plain vector, as the two arrays use the temporary allocator and end with
    // this function.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

TEST(AnimatorControllerSource, TheTestControllerCompilesToTheRecordsItDescribes)
{
    ClassLayouts layouts;
    core::string error;
    const std::vector<uint8_t> bytes = CompileController(layouts, ReadControllerSource(), error);
    // Stops the test here with the compiler's message, rather than reading an object from no bytes
    // at all.
    ASSERT_FALSE(bytes.empty()) << error.c_str();
    AnimatorController* built = CreateObject<AnimatorController>();
    ReadObjectBytes(*built, bytes);
    built->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_STREQ(built->GetName(), "TestController");
    ASSERT_NE(built->GetControllerConstant(), nullptr);

    // The same records built by hand (without their behaviour and with unresolved clips) store the
    // same bytes but for the name.
    AnimatorController* byHand = CreateObject<AnimatorController>();
    byHand->SetName("TestController");
    // To match the source's result, the records drop the behaviour the runtime tests use and take
    // three null clips, one for each path that the resolver answered with a null reference.
    // Another count of clips would change the stored bytes.
    AnimatorController::Records records = TestControllerRecords::Make({});
    records.behaviours.clear();
    for (int i = 0; i < 3; ++i)
        records.clips.push_back(PPtr<AnimationClip>());
    byHand->SetRecords(std::move(records));
    // Both objects are written by the same engine writer, so a difference here comes from the
    // records that the source compiled to and not from two ways of writing them.
    EXPECT_EQ(WriteObjectBytes(*built), WriteObjectBytes(*byHand));
    DeleteObject(byHand);
    DeleteObject(built);
}

TEST(AnimatorControllerSource, SourcesAControllerCannotHoldAreRefused)
{
    ClassLayouts layouts;
    const std::string base = ReadControllerSource();
    // Each case swaps one piece of the valid source for a wrong one and expects a message that
    // names the place. The first sends Idle's transition to "Fly" in place of "Jump", and the
    // message has to say state machine "Base", state "Idle", transition 0.
    const struct
    {
        const char* what;
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"a transition to no state", "\"to\": \"Jump\"", "\"to\": \"Fly\"", "state machine \"Base\", state \"Idle\", transition 0: the state \"Fly\" does not exist"},
        {"an undeclared parameter", "\"parameter\": \"Jump\"", "\"parameter\": \"Hop\"", "the parameter \"Hop\" is not declared"},
        {"a condition of the wrong kind", "{\"mode\": \"if\", \"parameter\": \"Grounded\"}]}]}", "{\"mode\": \"greater\", \"parameter\": \"Grounded\"}]}]}",
         "the mode \"greater\" does not read the parameter \"Grounded\""},
        {"thresholds not ascending", "{\"clip\": 1, \"threshold\": 1}", "{\"clip\": 1, \"threshold\": 0}", "blend tree 0: its thresholds are not ascending"},
        {"a clip past the list", "{\"clip\": 2}", "{\"clip\": 5}", "the clip 5 is not in the list"},
        {"an unknown interruption", "\"interruption\": \"source\"", "\"interruption\": \"sometimes\"", "\"sometimes\" is no interruption"},
        {"a plane child without a position", "\"type\": \"1d\", \"parameter\": \"Speed\"",
         "\"type\": \"freeformCartesian2d\", \"parameter\": \"Speed\", \"parameterY\": \"Speed\"",
         "blend tree 0, child 0: a child of a two-dimensional tree needs a \"position\""},
        {"an undeclared second parameter", "\"type\": \"1d\", \"parameter\": \"Speed\"",
         "\"type\": \"freeformDirectional2d\", \"parameter\": \"Speed\", \"parameterY\": \"Turn\"", "blend tree 0: the parameter \"Turn\" is not declared"},
    };
    for (const auto& c : cases)
    {
        std::string text = base;
        // Just the first occurrence is replaced, which is what makes the place in the expected
        // message predictable. The assertion after it stops a case whose text no longer occurs in
        // the data file, which would otherwise compile the unchanged source.
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, strlen(c.from), c.to);
        core::string error;
        EXPECT_TRUE(CompileController(layouts, text, error).empty()) << c.what;
        // The message is searched for as a part of the whole error, so that text around it may
        // vary. Refusal alone would not do: the source could have been turned down for another
        // reason.
        EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << c.what << ": " << error.c_str();
    }
}

TEST(AnimatorControllerSource, BehavioursOfSourcesThatCannotHoldThemAreRefused)
{
    ClassLayouts layouts;
    const std::string base = ReadControllerSource();
    // Each row is the one entry of a "behaviours" list added to the valid source, hence "behaviour
    // 0" in the messages. The classes are tried first, then the machine, the state, the layer and
    // the kind of "fields". An unknown class and a class of another kind give the same message.
    const struct
    {
        const char* behaviour;
        const char* message;
    } cases[] = {
        {R"({"class": "ControllerSourceTests.Nothing", "stateMachine": "Base"})", "behaviour 0: \"ControllerSourceTests.Nothing\" is no state-machine behaviour class"},
        {R"({"class": "ZelkoEngine.GUISkin", "stateMachine": "Base"})", "behaviour 0: \"ZelkoEngine.GUISkin\" is no state-machine behaviour class"},
        {R"({"class": "ControllerSourceTests.Counter", "stateMachine": "Top"})", "behaviour 0: the state machine \"Top\" does not exist"},
        {R"({"class": "ControllerSourceTests.Counter", "stateMachine": "Base", "state": "Fly"})", "behaviour 0: the state \"Fly\" of \"Base\" does not exist"},
        {R"({"class": "ControllerSourceTests.Counter", "stateMachine": "Base", "layer": "Lower"})",
         "behaviour 0: the layer \"Lower\" does not run the state machine \"Base\""},
        {R"({"class": "ControllerSourceTests.Counter", "stateMachine": "Base", "fields": 3})", "behaviour 0: \"fields\" is not an object"},
    };
    for (const auto& c : cases)
    {
        core::string error;
        EXPECT_TRUE(CompileController(layouts, WithMembers(base, std::string("\"behaviours\": [") + c.behaviour + "]"), error).empty()) << c.behaviour;
        EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << c.behaviour << ": " << error.c_str();
    }
    // A behaviour on the synchronized layer's share of the machine is taken.
    core::string error;
    // The counterpart of the "Lower" row above: "Upper" does run "Base", so the same behaviour
    // with that layer compiles. Without it, a builder that refused every layer would pass the
    // table.
    EXPECT_FALSE(CompileController(layouts, WithMembers(base, R"("behaviours": [{"class": "ControllerSourceTests.Counter", "stateMachine": "Base", "layer": "Upper"}])"),
                                   error)
                     .empty())
        << error.c_str();
}

// The whole road: a scene's Animator names the controller source, the build stores the controller
// with its behaviour object beside it, and the player's loader reads them back into a controller
// whose constant holds and whose playable clones the behaviour.
TEST(AnimatorControllerSource, ABuiltControllerLoadsWithItsBehaviourForItsPlayableToClone)
{
    TemporaryFolder sources("controllers");
    const std::filesystem::path content = std::filesystem::path(sources.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    for (const char* clip : {"Walk", "Run", "Wave"})
        WriteText(content / "Animation" / (std::string(clip) + ".anim"),
                  R"({"curves": [{"path": "A", "property": "position", "keys": [[0, [0, 0, 0]], [1, [1, 0, 0]]]}]})");
    WriteText(content / "Animation/Test.controller", WithMembers(ReadControllerSource(), kIdleCounter));
    WriteText(content / "Scenes/A.scene",
              R"({"objects": [{"name": "Actor", "components": [{"class": "Animator", "fields": {"m_Controller": "Animation/Test.controller"}}]}]})");
    // The scope objects end in reverse order: the opened files are closed first, then the folder
    // is unmounted, and the script manager goes after both. It is declared before the build
    // because the builder as well as the loader reads the scripts through it.
    ControllerScripts scripts;
    LogCapture log;
    const std::string data = sources.PathOf("Data");
    ASSERT_TRUE(BuildDataFolder(core::string((sources.Path() + "/Assets").c_str()), core::string(data.c_str()))) << log.Text();
    MountedDataFolder mounted;
    ASSERT_TRUE(mounted.Mount(data));
    OpenedFilesScope opened;
    // As the player does with the global managers: the scripts are loaded before any asset.
    PreloadData* preloaded = BuiltFileObjects::Load<PreloadData>("globalgamemanagers.assets", 1);
    ASSERT_NE(preloaded, nullptr);
    for (const PPtr<Object>& script : preloaded->GetAssets())
        ASSERT_NE(Object::IDToPointer(script.GetInstanceID()), nullptr);
    AnimatorController* controller = nullptr;
    int behaviourObjects = 0;
    // The controller's local ID is the builder's choice, so the object is found by its class. The
    // same pass counts the behaviour objects, which shows that the behaviour was stored once
    // beside its controller.
    for (const auto& [localID, className] : BuiltFileObjects::ListObjects("sharedassets0.assets"))
    {
        if (className == "AnimatorController")
            controller = BuiltFileObjects::Load<AnimatorController>("sharedassets0.assets", localID);
        behaviourObjects += className == "MonoBehaviour" ? 1 : 0;
    }
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(behaviourObjects, 1);
    // The name comes from the file's name, Test.controller, where the compile helper above passes
    // "TestController" in by hand.
    EXPECT_STREQ(controller->GetName(), "Test");
    ASSERT_NE(controller->GetControllerConstant(), nullptr);
    ASSERT_EQ(controller->GetAnimationClips().size(), 3u);
    for (const int32_t clip : controller->GetAnimationClips())
        EXPECT_NE(dynamic_pptr_cast<AnimationClip>(Object::IDToPointer(clip)), nullptr);

    // The behaviour is the source's: its class and field, owned by Idle of layer 0.
    ASSERT_EQ(controller->GetBehaviours().size(), 1u);
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(controller->GetBehaviours()[0]));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->ScriptClassName(), "Counter");
    // The cast checks nothing by itself; the script's class name is compared just before it for
    // that reason.
    const auto* counter = static_cast<const ControllerSourceTests::Counter*>(behaviour->GetInstance());
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->steps, 3);
    const StateMachineBehaviourTable* table = controller->GetBehaviourTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->entries.size(), 1u);
    // The owner is identified by the hash of the machine's name, a dot and the state's name. The
    // length is passed explicitly: "Base" is 4 characters, the dot 1 and "Idle" 4, which makes 9.
    // "Base.Move" below has the same length.
    EXPECT_EQ(table->entries[0].ownerID, ComputeCRC32("Base.Idle", 9));
    EXPECT_EQ(table->entries[0].layerIndex, 0);

    // A controller playable over it plays a clone of the behaviour and keeps its graph on the
    // main thread; its first frame starts in Move.
    PlayableGraph* graph = GetDirectorManager().CreateGraph("built");
    AnimatorControllerPlayable* playable = ZELKO_NEW(AnimatorControllerPlayable, kMemDirector)();
    graph->AddPlayable(playable);
    playable->SetAnimatorController(controller);
    EXPECT_TRUE(playable->IsValid());
    ASSERT_EQ(playable->GetBehaviours().size(), 1u);
    // The stored behaviour is shared by everything that plays the controller, so the playable has
    // to run an object of its own. Different instance IDs show that it is not the stored one.
    EXPECT_NE(playable->GetBehaviours()[0], behaviour->GetInstanceID()) << "the playable plays a clone";
    EXPECT_FALSE(playable->CanEvaluateInJob()) << "a controller with behaviours stays on the main thread";
    playable->EvaluateStateMachines(0.1f);
    AnimatorStateInfo current;
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, 0, current));
    EXPECT_EQ(current.stateIdentifiers[2], ComputeCRC32("Base.Move", 9));
    // The destruction is followed at once by the processing of graph operations, so that the graph
    // is dealt with before the scope's mounted folder and scripts go away.
    GetDirectorManager().DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessGraphOperations();
}

TEST(AnimatorControllerSource, ATwoDimensionalTreeKeepsItsKindSecondParameterAndPositions)
{
    ClassLayouts layouts;
    std::string text = ReadControllerSource();
    // The whole tree is matched as literal text, spaces included, because the type, the parameter
    // and the children all change together. The assertion tells a reworded data file from a
    // failure of the compiler.
    const std::string from = R"({"type": "1d", "parameter": "Speed", "children": [{"clip": 0, "threshold": 0}, {"clip": 1, "threshold": 1}]})";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(),
                 R"({"type": "freeformCartesian2d", "parameter": "Speed", "parameterY": "Speed", "children": [{"clip": 0, "position": [0, 0]}, {"clip": 1, "position": [1, 0.5]}]})");
    core::string error;
    const std::vector<uint8_t> bytes = CompileController(layouts, text, error);
    ASSERT_FALSE(bytes.empty()) << error.c_str();
    AnimatorController* built = CreateObject<AnimatorController>();
    ReadObjectBytes(*built, bytes);
    // The records are looked at before anything is converted for the runtime. Both axes read
    // "Speed", the parameter the source is known to declare, and the second child's position 1 and
    // 0.5 is exact in a float, so plain equality is enough.
    const AnimatorBlendTreeRecord& tree = built->GetRecords().trees[0];
    EXPECT_EQ(tree.m_BlendType, int32_t(Morvane::animation::kBlendTreeFreeformCartesian2d));
    EXPECT_EQ(tree.m_ParameterY, "Speed");
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(tree.m_Children[1].m_Position.x, 1.0f);
    EXPECT_EQ(tree.m_Children[1].m_Position.y, 0.5f);
    EXPECT_NE(built->GetControllerConstant(), nullptr);
    DeleteObject(built);
}

