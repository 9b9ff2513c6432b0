#include <gtest/gtest.h>
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialization/ScriptBehaviourHooks.h"

// The managed runtime fills the table before main: loading then tells behaviours and scripts from
// other objects and reads them through it exactly as it did through their classes.
TEST(ScriptBehaviourHooks, TheManagedRuntimeNamesItsBehaviourAndScriptClasses)
{
    const ScriptBehaviourHooks& hooks = GetScriptBehaviourHooks();
    EXPECT_EQ(hooks.behaviourType, MonoBehaviour::GetTypeStatic());
    EXPECT_EQ(hooks.scriptType, MonoScript::GetTypeStatic());
    EXPECT_TRUE(IsScriptBehaviourType(MonoBehaviour::GetTypeStatic()));
    // A missing type is no behaviour, nor is a class the behaviour derives from.
    EXPECT_FALSE(IsScriptBehaviourType(nullptr));
    EXPECT_FALSE(IsScriptBehaviourType(MonoBehaviour::GetTypeStatic()->base));
    EXPECT_FALSE(IsScriptBehaviourType(MonoScript::GetTypeStatic()));
    EXPECT_EQ(AsScriptBehaviour(nullptr), nullptr);
    EXPECT_EQ(AsScript(nullptr), nullptr);
}

TEST(ScriptBehaviourHooks, CastsAndReadsGoToTheBehaviourAndItsScript)
{
    const ScriptBehaviourHooks& hooks = GetScriptBehaviourHooks();
    MonoScript* script = CreateObject<MonoScript>();
    script->SetExecutionOrder(-7);
    MonoBehaviour* behaviour = CreateObject<MonoBehaviour>();
    // The script's base class is no script.
    TextAsset* other = CreateObject<TextAsset>();

    const struct { Object* object; bool isBehaviour; bool isScript; } cases[] = {
        {behaviour, true, false}, {script, false, true}, {other, false, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(AsScriptBehaviour(c.object) == c.object, c.isBehaviour) << c.object->GetClassName();
        EXPECT_EQ(AsScriptBehaviour(c.object) == nullptr, !c.isBehaviour) << c.object->GetClassName();
        EXPECT_EQ(AsScript(c.object) == c.object, c.isScript) << c.object->GetClassName();
        EXPECT_EQ(AsScript(c.object) == nullptr, !c.isScript) << c.object->GetClassName();
    }

    EXPECT_EQ(hooks.scriptOf(*behaviour), 0);
    EXPECT_EQ(hooks.executionOrder(*script), -7);
    EXPECT_EQ(hooks.scriptFullClassName(*script), script->ScriptFullClassName());

    // A script without a managed class is attached by reference only: no managed instance.
    hooks.attachLoadedScript(*behaviour, script->GetInstanceID(), script);
    EXPECT_EQ(hooks.scriptOf(*behaviour), script->GetInstanceID());
    EXPECT_EQ(behaviour->GetScript().GetInstanceID(), script->GetInstanceID());
    EXPECT_EQ(hooks.managedInstance(*behaviour), nullptr);
    // A script that was not found still leaves its reference.
    hooks.attachLoadedScript(*behaviour, script->GetInstanceID() + 2, nullptr);
    EXPECT_EQ(hooks.scriptOf(*behaviour), script->GetInstanceID() + 2);
    EXPECT_EQ(hooks.managedInstance(*behaviour), nullptr);

    DeleteObject(other);
    DeleteObject(behaviour);
    DeleteObject(script);
}
