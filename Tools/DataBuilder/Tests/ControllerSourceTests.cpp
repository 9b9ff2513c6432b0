// Controller sources: the animation tests' controller compiles to the fields of the controller
// its records describe (the same records the runtime tests build by hand), and sources that ask
// for what a controller cannot hold are refused naming the place.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/ControllerSource.h"
#include "Tools/DataBuilder/TypeTreeJson.h"

namespace
{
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
    JSONDocument source;
    ParseJSON(source, text.c_str());
    JSONDocument fields;
    fields.SetObject();
    if (!MakeControllerFields(source, "TestController", layouts, fields, fields.GetAllocator(), error))
        return {};
    const ClassLayout* layout = layouts.Of(AnimatorController::GetTypeStatic());
    std::vector<std::string> named;
    const NamedReferenceResolver resolve = [&named](const char* path, const core::string&, const core::string&, int32_t& fileID, int64_t& pathID,
                                                    core::string&) {
        named.push_back(path);
        fileID = 0;
        pathID = 0;
        return true;
    };
    if (!ResolveNamedReferences(layout->tree, fields, fields.GetAllocator(), resolve, error))
        return {};
    EXPECT_EQ(named, (std::vector<std::string>{"Animation/Walk.anim", "Animation/Run.anim", "Animation/Wave.anim"}));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    dynamic_array<EncodedReference> references(kMemTempAlloc);
    if (!EncodeStoredData(layout->tree, fields, bytes, references, error))
        return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

TEST(AnimatorControllerSource, TheTestControllerCompilesToTheRecordsItDescribes)
{
    ClassLayouts layouts;
    core::string error;
    const std::vector<uint8_t> bytes = CompileController(layouts, ReadControllerSource(), error);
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
    AnimatorController::Records records = TestControllerRecords::Make({});
    records.behaviours.clear();
    for (int i = 0; i < 3; ++i)
        records.clips.push_back(PPtr<AnimationClip>());
    byHand->SetRecords(std::move(records));
    EXPECT_EQ(WriteObjectBytes(*built), WriteObjectBytes(*byHand));
    DeleteObject(byHand);
    DeleteObject(built);
}

TEST(AnimatorControllerSource, SourcesAControllerCannotHoldAreRefused)
{
    ClassLayouts layouts;
    const std::string base = ReadControllerSource();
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
    };
    for (const auto& c : cases)
    {
        std::string text = base;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, strlen(c.from), c.to);
        core::string error;
        EXPECT_TRUE(CompileController(layouts, text, error).empty()) << c.what;
        EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << c.what << ": " << error.c_str();
    }
}
