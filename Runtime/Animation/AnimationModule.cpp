/*
 * Registers the animation module's runtime types and interface callbacks with the module registry,
 * and marks script classes that matter to animators on their cache records.
 */
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/MorvaneAnimation.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
// The module has nothing to do when the registry's register callbacks run.
void NoAnimationModuleCallback() {}
}

void ClassifyAnimationScriptClass(MonoScriptCache& record)
{
    if (record.klass == nullptr)
        return;
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    // The class itself is compared separately from its subclasses, so the base behaviour is marked
    // too. If the managed class isn't available, the record's flag keeps the value it had; the
    // attribute flag below works the same way.
    if (ScriptingClassPtr behaviour = classes.stateMachineBehaviour)
        record.isStateMachineBehaviour = record.klass == behaviour || ScriptingClassIsSubclassOf(record.klass, behaviour);
    if (ScriptingClassPtr shared = classes.sharedBetweenAnimatorsAttribute)
        record.isSharedBetweenAnimators = ScriptingClassHasAttribute(record.klass, shared);
}

void AnimationModule::Register()
{
    // The create and destroy callbacks are only handed over here; the registry decides when they
    // run.
    GetModuleRegistry().RegisterModule(&GetAnimationModuleRuntimeTypes(), &NoAnimationModuleCallback, &CreateMorvaneAnimationInterface,
                                       &DestroyMorvaneAnimationInterface);
}

// Replaces the empty registration the static module list falls back on.
void RegisterAnimationModule()
{
    AnimationModule::Register();
}
