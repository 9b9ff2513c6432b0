/*
 * Joins a native behaviour to the managed object that runs its script. CreateScriptInstance takes
 * a counted reference on a shared script cache, points m_Methods at that cache's method table and
 * then makes or connects the managed instance; later script calls look up a slot in this table.
 * Enable puts the behaviour in the manager lists its methods need, then sends Awake and OnEnable,
 * while Start waits for a delayed call or an earlier update, render or GUI call. A script can
 * destroy its own behaviour during a call, so the callers here keep the managed instance in a
 * local and test it afterwards. Reading, cloning and remapping change the script through SetScript
 * or SetScriptClass, which rebuild the instance between a Disable and an Enable if the behaviour
 * was in the managers.
 */
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CloneObject/CloneObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Interfaces/ImageFilterHooks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/ScriptBehaviourHooks.h"
#include "Runtime/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cstring>

RTTI MonoBehaviour::s_TypeRecord;

namespace
{
// The managed object can outlive its native half, in which case its cached native pointer is null.
// The test uses the caller's local and no member, so it still works when the script call just made
// has destroyed the behaviour. A null instance counts as not alive.
bool IsInstanceAlive(ScriptingObjectPtr instance)
{
    return instance != nullptr && GetCachedPtrFromScriptingWrapper(instance) != nullptr;
}

// Compares the text, not the pointers, because each scheduled call owns its own copy of the name.
// A call without a name never matches. The given name is not tested here; CancelInvoke and
// IsInvoking turn null away first.
bool MatchInvokeName(void* callUserData, void* givenUserData)
{
    return callUserData != nullptr && std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(givenUserData)) == 0;
}

// Cleanup for the copy made in InvokeDelayed, so the memory label has to stay the same in both
// places.
void FreeInvokeName(void* name)
{
    ZELKO_FREE(kMemString, name);
}

// A cloned script behaviour takes its source's script before any data reaches it.
const RunBeforeMain s_ClonePreparerInstaller([] {
    SetClonePreparer([](Object& clone, Object& source) {
        // Only the clone's type is tested. The cast of the source relies on both being of the same
        // type.
        if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&clone))
            behaviour->CopyScriptFrom(static_cast<MonoBehaviour&>(source));
    });
});

// Loading finds behaviours and scripts, orders their wake-up, attaches a loaded behaviour's script
// and reports its script's name through these calls, installed before main.
const RunBeforeMain s_ScriptBehaviourHooksInstaller([] {
    ScriptBehaviourHooks& hooks = GetScriptBehaviourHooks();
    hooks.behaviourType = MonoBehaviour::GetTypeStatic();
    hooks.scriptType = MonoScript::GetTypeStatic();
    hooks.scriptOf = [](const Object& behaviour) {
        return static_cast<const MonoBehaviour&>(behaviour).GetScript().GetInstanceID();
    };
    hooks.executionOrder = [](const Object& script) { return static_cast<const MonoScript&>(script).GetExecutionOrder(); };
    hooks.scriptFullClassName = [](const Object& script) {
        return static_cast<const MonoScript&>(script).ScriptFullClassName();
    };
    hooks.attachLoadedScript = [](Object& object, InstanceID scriptID, Object* loaded) {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        MonoScript* script = static_cast<MonoScript*>(loaded);
        // The reference is set even when the script did not load or has no class, so the behaviour
        // keeps the ID of the script it refers to.
        behaviour.SetScriptReference(PPtr<MonoScript>(scriptID));
        // A managed instance only when the script's class is known.
        if (script != nullptr && script->GetClass() != nullptr)
            behaviour.CreateScriptInstance(script->GetClass(), nullptr, script);
    };
    hooks.managedInstance = [](const Object& behaviour) { return static_cast<const MonoBehaviour&>(behaviour).GetInstance(); };
    hooks.managedInstanceSize = [](ScriptingObjectPtr instance) {
        return GetScriptingClassInstanceSize(GetScriptingObjectClass(instance));
    };
});
}

// A new behaviour has no script: with m_ScriptCache and m_Methods null, GetMethod answers null for
// any slot until CreateScriptInstance has found a usable script.
MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Name(kMemString), m_ScriptCache(nullptr), m_Methods(nullptr), m_UpdateNode(this),
      m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this), m_RenderObjectNode(this), m_GUIState(nullptr),
      m_GUITargetDisplays(1), m_DidAwake(false), m_DidStart(false), m_UseGUILayout(true), m_IsDestroying(false),
      m_AudioCustomFilter(nullptr)
{
}

MonoBehaviour::~MonoBehaviour()
{
    // Repeats the filter and cache release of CleanupBeforeDestroy for an object that never went
    // through it. After that call both pointers are null, so nothing is released twice. The GUI
    // state is given back only here.
    if (m_AudioCustomFilter != nullptr)
        if (IAudio* audio = GetIAudio())
            audio->DestroyAudioCustomFilter(m_AudioCustomFilter);
    m_AudioCustomFilter = nullptr;
    if (m_GUIState != nullptr)
        GetObjectGUIStateAllocator().free(m_GUIState);
    m_GUIState = nullptr;
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
}

void* MonoBehaviour::GetOrCreateAudioCustomFilterDSP()
{
    IAudio* audio = GetIAudio();
    // A filter is made only for a script that has the audio callback, and not before someone first
    // asks for its DSP.
    if (audio == nullptr || GetMethod(kSlotAudioFilterRead) == nullptr)
        return nullptr;
    if (m_AudioCustomFilter == nullptr)
        m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
    return audio->GetCustomFilterDSP(m_AudioCustomFilter);
}

void* MonoBehaviour::GetAudioCustomFilterDSPIfCreated() const
{
    IAudio* audio = GetIAudio();
    return audio != nullptr ? audio->GetCustomFilterDSPIfCreated(m_AudioCustomFilter) : nullptr;
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return;
    // Asks only for a DSP that already exists, so enabling or disabling a behaviour never creates
    // one.
    if (audiokit::DSP* dsp = audio->GetCustomFilterDSPIfCreated(m_AudioCustomFilter))
        audio->SetDSPBypass(dsp, bypass);
}

void MonoBehaviour::CleanupBeforeDestroy()
{
    // The filter's DSP goes before the script it calls.
    if (m_AudioCustomFilter != nullptr)
        if (IAudio* audio = GetIAudio())
            audio->DestroyAudioCustomFilter(m_AudioCustomFilter);
    // Cleared so that the destructor does not destroy the filter a second time.
    m_AudioCustomFilter = nullptr;
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    // Coroutine records link into this behaviour's list head; none may outlive it.
    StopAllCoroutines();
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    // The destructor would release the cache again if this stayed set. m_Methods points into the
    // cache's own table, so it must not be used once the reference is given up.
    m_ScriptCache = nullptr;
    m_Methods = nullptr;
    Super::CleanupBeforeDestroy();
}

ScriptingObjectPtr MonoBehaviour::GetInstance() const
{
    return const_cast<MonoBehaviour*>(this)->GetScriptingHolder().Resolve();
}

bool MonoBehaviour::IsStillAlive() const
{
    return IsInstanceAlive(GetInstance());
}

ScriptingClassPtr MonoBehaviour::GetClass() const
{
    // Null without a cache, but a cache may also hold a null class, which CheckMissingScript
    // reports as a missing script.
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

ScriptingMethodPtr MonoBehaviour::GetMethod(int slot) const
{
    // The slot is not range checked. A null table means there is no usable script, so callers can
    // treat "no script" and "method not written" alike.
    return m_Methods != nullptr ? m_Methods[slot] : nullptr;
}

int MonoBehaviour::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptKind : kScriptNotComputed;
}

bool MonoBehaviour::IsObjectMonoBehaviour(const Object* object)
{
    return object != nullptr && object->Is<MonoBehaviour>();
}

bool MonoBehaviour::IsGameObjectActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

bool MonoBehaviour::HasStartMethod() const
{
    return GetMethod(kSlotCoroutineStart) != nullptr || GetMethod(kSlotCoroutineMain) != nullptr;
}

const char* MonoBehaviour::GetName() const
{
    // On a game object the name belongs to that object and m_Name is not consulted; m_Name serves
    // behaviours without one, such as scriptable objects.
    return m_GameObject != nullptr ? m_GameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    // Renames the whole game object, not just this component. A null name becomes an empty string
    // only for m_Name; the game object is handed the null as it is.
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

core::string MonoBehaviour::ScriptClassName() const
{
    if (MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(m_Script.GetInstanceID())))
        return script->GetScriptClassName();
    // Covers a behaviour set up by SetScriptClass from a class that has no MonoScript, where the
    // reference leads nowhere but the cache knows the class.
    if (GetClass() != nullptr)
        return GetScriptingClassName(GetClass());
    return core::string();
}

core::string MonoBehaviour::ScriptFullClassName() const
{
    if (MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(m_Script.GetInstanceID())))
        return script->ScriptFullClassName();
    if (ScriptingClassPtr klass = GetClass())
    {
        const char* namespaze = GetScriptingClassNamespace(klass);
        // The dot is added only for a real namespace: "Game" and "Door" give "Game.Door", while a
        // null or empty namespace gives "Door".
        if (namespaze == nullptr || namespaze[0] == 0)
            return GetScriptingClassName(klass);
        return core::string(namespaze) + "." + GetScriptingClassName(klass);
    }
    return core::string();
}

// ---- calling script methods ----------------------------------------------------------------

bool MonoBehaviour::CallMethod(ScriptingMethodPtr method)
{
    ScriptingInvocation invocation(GetInstance(), method);
    invocation.contextInstanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
    // True means the script threw nothing. Only the local is read here, because the method may
    // have destroyed this behaviour; callers must test the instance before they touch a member
    // again.
    return exception == nullptr;
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    if (GetClass() == nullptr || name == nullptr)
        return false;
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(GetClass(), name, kScriptingMethodNoParameters);
    if (method == nullptr)
        return false;
    // The result is dropped on purpose of the return value's meaning: true says a parameterless
    // method of that name was found in the class or its bases, even if it threw.
    CallMethod(method);
    return true;
}

void MonoBehaviour::CallStartMessages()
{
    if (m_DidStart)
        return;
    // Set before the script runs, so a start method that leads back here, for example through a
    // GUI or update call, returns at once instead of starting twice.
    m_DidStart = true;
    ScriptingObjectPtr instance = GetInstance();
    // Main runs before Start, and either may be a coroutine. If Main destroys the behaviour, Start
    // is not looked up, since that would read a member of a destroyed object.
    if (ScriptingMethodPtr main = GetMethod(kSlotCoroutineMain))
    {
        CallMethodOrStartCoroutine(main, nullptr);
        if (!IsInstanceAlive(instance))
            return;
    }
    if (ScriptingMethodPtr start = GetMethod(kSlotCoroutineStart))
        CallMethodOrStartCoroutine(start, nullptr);
}

void MonoBehaviour::CallAwake()
{
    // Set before the calls, so code reached from Awake already sees the behaviour as awake. The
    // flag is not tested here; Enable and OnAfterLoad test it before calling.
    m_DidAwake = true;
    ScriptingObjectPtr instance = GetInstance();
    if (ScriptingMethodPtr internalAwake = GetMethod(kSlotInternalAwake))
    {
        CallMethod(internalAwake);
        if (!IsInstanceAlive(instance))
            return;
    }
    if (ScriptingMethodPtr awake = GetMethod(kSlotAwake))
        if (!CallMethod(awake) && IsInstanceAlive(instance))
            SetEnabled(false);
}

void MonoBehaviour::Update()
{
    CallUpdateMethod(kSlotUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kSlotFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kSlotLateUpdate);
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    ScriptingObjectPtr instance = GetInstance();
    // Leaving before CallStartMessages keeps m_DidStart false, so the start methods can still run
    // once there is an instance.
    if (instance == nullptr)
        return;
    // Guarantees that Start comes before the first update, even when the delayed start call has
    // not fired yet.
    CallStartMessages();
    ScriptingMethodPtr method = GetMethod(slot);
    if (!IsInstanceAlive(instance) || method == nullptr || !IsGameObjectActive())
        return;
    ScriptingInvocation invocation(instance, method);
    invocation.contextInstanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void MonoBehaviour::RenderObject()
{
    if (GetInstance() == nullptr)
        return;
    CallStartMessages();
    if (GetMethod(kSlotRenderObject) != nullptr && IsGameObjectActive())
        CallMethod(GetMethod(kSlotRenderObject));
}

bool MonoBehaviour::DelayedStartCallback(Object* behaviour, void*)
{
    // Harmless when an update, render or GUI call came first, because m_DidStart then makes this
    // return at once.
    static_cast<MonoBehaviour*>(behaviour)->CallStartMessages();
    return true;
}

// ---- awakening, enabling, disabling --------------------------------------------------------

void MonoBehaviour::OnAfterLoad(AwakeFromLoadMode mode)
{
    if (m_GameObject != nullptr)
        m_GameObject->UpdateMessageMask();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
    {
        Super::OnAfterLoad(mode);
        return;
    }
    const bool active = IsGameObjectActive();
    if ((mode & kAnimationAwakeFromLoad) != 0 && active)
        if (ScriptingMethodPtr applied = GetMethod(kSlotDidApplyAnimationProperties))
            CallMethod(applied);
    // An enabled behaviour on an active game object is not woken here; Enable does that itself,
    // after registering with the managers.
    if (GetEnabled() && active)
    {
        Super::OnAfterLoad(mode);
        return;
    }
    // From here on the behaviour is disabled or not on an active game object. A disabled one on an
    // active object still gets Awake, but no OnEnable. A scriptable object has no game object, so
    // it never counts as active and needs the second case.
    const bool awakeNow = !m_DidAwake && active;
    const bool scriptable = !m_DidAwake && GetScriptKind() == kScriptScriptableObject;
    if (awakeNow || scriptable)
    {
        CallAwake();
        if (!IsInstanceAlive(instance))
            return;
    }
    // Uses the value worked out before CallAwake. Testing m_DidAwake again would now give true and
    // the scriptable object would miss its OnEnable.
    if (scriptable && GetMethod(kSlotOnEnable) != nullptr)
    {
        CallMethod(GetMethod(kSlotOnEnable));
        if (!IsInstanceAlive(instance))
            return;
    }
    Super::OnAfterLoad(mode);
}

void MonoBehaviour::AddImageFilterToCamera()
{
    ScriptingMethodPtr filter = GetMethod(kSlotRenderImageFilter);
    const ImageFilterHooks& hooks = GetImageFilterHooks();
    if (filter == nullptr || hooks.add == nullptr)
        return;
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    ScriptingClassPtr klass = GetClass();
    auto has = [klass](ScriptingClassPtr attribute) { return attribute != nullptr && ScriptingClassHasAttribute(klass, attribute); };
    // Opaque gives 0, after-scale gives 2 and neither gives 1. Opaque is tested first, so a class
    // with both attributes gets 0.
    const int32_t orderClass = has(classes.imageEffectOpaque) ? 0 : has(classes.imageEffectAfterScale) ? 2 : 1;
    hooks.add(*this, filter, has(classes.imageEffectTransformsToLDR), orderClass);
}

void MonoBehaviour::RemoveImageFilterFromCamera()
{
    ScriptingMethodPtr filter = GetMethod(kSlotRenderImageFilter);
    const ImageFilterHooks& hooks = GetImageFilterHooks();
    if (filter != nullptr && hooks.remove != nullptr)
        hooks.remove(*this, filter);
}

void MonoBehaviour::RegisterWithManagers()
{
    // The order comes from the cache, so changing a script's order has no effect on a node already
    // in a list until it is added again. A behaviour joins only the lists whose method its script
    // has.
    const int order = m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
    if (GetMethod(kSlotUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kSlotFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kSlotLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    // Without a render manager or the immediate-mode GUI module these lists do not exist.
    if (GetMethod(kSlotGUI) != nullptr)
    {
        if (IIMGUI* gui = GetIIMGUI())
        {
            m_GUITargetDisplays = gui->GetGUITargetDisplayMask(GetClass());
            gui->AddGUIScript(m_GUINode);
        }
        else
            PrintConsoleLines("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
    }
    if (GetMethod(kSlotRenderObject) != nullptr)
        if (void (*add)(BehaviourListNode&) = GetRenderObjectHooks().add)
            add(m_RenderObjectNode);
    AddImageFilterToCamera();
}

void MonoBehaviour::AddToManager()
{
    Enable();
}

void MonoBehaviour::Enable()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // Scheduled on every Enable, even after Start has run, in which case the callback does
    // nothing. Disable cancels a call still waiting, and the next Enable schedules a new one.
    if (HasStartMethod())
        GetDelayedCallManager().Schedule(&DelayedStartCallback, GetInstanceID(), nullptr, nullptr,
                                         kDelayedFixedPass | kDelayedFramePass | kDelayedStartupPass, -10.0f, 0.0f);
    // Comes before the script calls so that a Disable made during Awake or OnEnable finds the
    // nodes in their lists and takes them out. Registering afterwards could put a disabled
    // behaviour back.
    RegisterWithManagers();
    if (!m_DidAwake)
    {
        CallAwake();
        // Life is tested first, because GetEnabled reads this object. A behaviour that Awake
        // switched off must not receive OnEnable.
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr onEnable = GetMethod(kSlotOnEnable))
        if (IsGameObjectActive())
        {
            CallMethod(onEnable);
            if (!IsInstanceAlive(instance) || !GetEnabled())
                return;
        }
    AddImageEffect();
    // Undoes the bypass that Disable set; without a DSP it does nothing.
    SetAudioFilterBypass(false);
}

void MonoBehaviour::RemoveFromManager()
{
    Disable();
}

void MonoBehaviour::Disable()
{
    // The nodes leave their lists before the instance is looked at, so a behaviour without a
    // managed instance is removed too.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    RemoveImageFilterFromCamera();
    // OnDisable goes only to a script that was awakened. The instance is tested again before each
    // later step, since the step before it may have destroyed the behaviour.
    if (IsInstanceAlive(instance) && m_DidAwake && GetMethod(kSlotOnDisable) != nullptr)
        CallMethod(GetMethod(kSlotOnDisable));
    if (IsInstanceAlive(instance) && m_DidAwake && GetMethod(kSlotOnDisableInternal) != nullptr)
        CallMethod(GetMethod(kSlotOnDisableInternal));
    // Drops a start call that has not fired. m_DidStart stays false then, so Start still runs
    // after a later Enable.
    if (IsInstanceAlive(instance) && HasStartMethod())
        GetDelayedCallManager().CancelScheduled(GetInstanceID(), &DelayedStartCallback);
    if (IsInstanceAlive(instance))
        SetAudioFilterBypass(true);
}

void MonoBehaviour::OnDeactivate(int mode)
{
    // Disable does not stop coroutines, so a behaviour that is merely switched off keeps them
    // running; they end here or in CleanupBeforeDestroy.
    StopAllCoroutines();
    Super::OnDeactivate(mode);
}

void MonoBehaviour::WillDestroyComponent()
{
    // OnDestroy may ask for the same destruction again. The flag, never cleared here, turns that
    // second request into an error message instead of a nested run.
    ZELKO_FAIL_IF_OBJECT_VOID(m_IsDestroying, GetInstanceID(),
                              "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
    m_IsDestroying = true;
    ScriptingObjectPtr instance = GetInstance();
    // A script that never got Awake gets no OnDestroy either.
    if (instance == nullptr || !m_DidAwake)
        return;
    // Scriptable objects get their disable messages here, just ahead of OnDestroy; other scripts
    // get theirs from Disable.
    if (GetScriptKind() == kScriptScriptableObject)
    {
        if (GetMethod(kSlotOnDisable) != nullptr)
            CallMethod(GetMethod(kSlotOnDisable));
        if (IsInstanceAlive(instance) && GetMethod(kSlotOnDisableInternal) != nullptr)
            CallMethod(GetMethod(kSlotOnDisableInternal));
    }
    if (IsInstanceAlive(instance) && GetMethod(kSlotOnDestroy) != nullptr)
        CallMethod(GetMethod(kSlotOnDestroy));
}

bool MonoBehaviour::WillUnloadScriptInstance()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return true;
    if (GetScriptKind() == kScriptScriptableObject)
    {
        if (GetMethod(kSlotOnDisable) != nullptr)
            CallMethod(GetMethod(kSlotOnDisable));
        if (IsInstanceAlive(instance) && GetMethod(kSlotOnDisableInternal) != nullptr)
            CallMethod(GetMethod(kSlotOnDisableInternal));
    }
    // False tells the caller that the behaviour was destroyed by its own disable messages.
    // OnDestroy is not sent on this path.
    return IsInstanceAlive(instance);
}

void MonoBehaviour::ResetNewInstance(bool awake)
{
    // Defaults go in before OnAfterLoad, so Awake finds them in place and its own changes are not
    // overwritten.
    Reset();
    ResetFromContext();
    if (awake)
        OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

ObjectGUIState& MonoBehaviour::GetObjectGUIState()
{
    // Made on first use and kept for the behaviour's life; the destructor returns it through the
    // same allocator.
    if (m_GUIState == nullptr)
    {
        ObjectGUIState* (*make)() = GetObjectGUIStateAllocator().make;
        AssertMsg(make != nullptr, "A behaviour's GUI state is asked for without the GUI module");
        m_GUIState = make();
    }
    return *m_GUIState;
}

bool MonoBehaviour::DoGUI(int layoutMode, int skinMode, int displayIndex)
{
    ScriptingMethodPtr onGUI = GetMethod(kSlotGUI);
    IIMGUI* gui = GetIIMGUI();
    ScriptingObjectPtr instance = GetInstance();
    // False means no GUI ran: there is no instance, no GUI method or no GUI module. Start is not
    // triggered in these cases.
    if (instance == nullptr || onGUI == nullptr || gui == nullptr)
        return false;
    CallStartMessages();
    // A start message may have destroyed the behaviour.
    if (!IsInstanceAlive(instance))
        return false;
    return gui->DoGUI(displayIndex, GetObjectGUIState(), layoutMode, skinMode, onGUI, GetInstanceID());
}

// ---- the script and its instance -----------------------------------------------------------

void MonoBehaviour::ReleaseScriptInstance()
{
    // Callers take the behaviour out of the managers first, as RebuildInstance does, because
    // Disable needs the old instance and method table to send OnDisable.
    if (GetScriptingHolder().HasTarget())
        SetCachedScriptingObject(nullptr);
    m_Methods = nullptr;
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

void MonoBehaviour::CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    ReleaseScriptInstance();
    // A given script decides both class and order, and klass is then ignored. Without one, klass
    // is used with order 0.
    m_ScriptCache = script != nullptr ? GetOrCreateMonoScriptCache(script->GetClass(), script, script->GetExecutionOrder())
                                      : GetOrCreateMonoScriptCache(klass, nullptr, 0);
    m_ScriptCache->Retain();
    // The reference to an unusable cache is kept, so GetClass and GetScriptKind can still say what
    // is wrong, while m_Methods stays null and no script method is found.
    if (!m_ScriptCache->IsUsable())
    {
        WarningStringObject(ScriptStatusMessage(m_ScriptCache->scriptKind, ScriptFullClassName().c_str()).c_str(), GetInstanceID());
        return;
    }
    // Points into the cache's storage without owning it; it is valid for as long as the reference
    // taken above is held.
    m_Methods = m_ScriptCache->methods.data();
    if (instance != nullptr)
    {
        // An instance that already exists is only tied to this object; no constructor is run for
        // it here.
        ConnectScriptingWrapperToObject(instance, this);
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    // Two separate failures: a null result means there is no managed object, while an exception
    // with a result means the constructor threw but the object exists and stays in use.
    if (InstantiateScriptingWrapperWithConstructor(m_ScriptCache->klass, this, &exception) == nullptr)
        WarningStringObject(Format("The script behaviour '%s' could not be instantiated!", ScriptFullClassName().c_str()).c_str(),
                            GetInstanceID());
    else if (exception != nullptr)
        LogScriptingException(exception, GetInstanceID(), nullptr);
}

void MonoBehaviour::CheckMissingScript() const
{
    if (m_ScriptCache == nullptr || m_ScriptCache->klass == nullptr)
        WarningStringObject(Format("The referenced script on this Behaviour (Game Object '%s') is missing!",
                                   m_GameObject != nullptr ? m_GameObject->GetName() : "<null>").c_str(),
                            GetInstanceID());
}

bool MonoBehaviour::CanAssignScript(PPtr<MonoScript> reference) const
{
    MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(reference.GetInstanceID()));
    // A reference that leads to no script cannot be judged, so it is accepted and its ID kept.
    if (script == nullptr)
        return true;
    const int kind = script->GetScriptCache() != nullptr ? script->GetScriptKind() : -100;
    // With no game object, the first script may be of either kind. Once the behaviour holds a
    // scriptable object, a script of kind kScriptBehaviour is refused. All remaining cases refuse
    // a scriptable object, so one can never be put on a game object.
    if (m_GameObject == nullptr)
    {
        if (m_Script.GetInstanceID() == 0)
            return true;
        if (GetScriptKind() == kScriptScriptableObject)
            return kind != kScriptBehaviour;
    }
    return kind != kScriptScriptableObject;
}

void MonoBehaviour::RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    // Read before Disable, and used to restore the same state. OnDisable reaches the old instance,
    // and Enable registers by the new script's methods, which may need other lists.
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        Disable();
    CreateScriptInstance(klass, instance, script);
    if (wasAdded)
        Enable();
}

void MonoBehaviour::SetScript(PPtr<MonoScript> reference, ScriptingObjectPtr instance)
{
    // Setting the same script again keeps the instance and its field values; it only warns if the
    // class is missing, and a passed instance is ignored.
    if (reference == m_Script)
    {
        CheckMissingScript();
        return;
    }
    // A refused script leaves an empty reference, and the rebuild below still drops the previous
    // instance.
    m_Script = CanAssignScript(reference) ? reference : PPtr<MonoScript>();
    MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(m_Script.GetInstanceID()));
    RebuildInstance(script != nullptr ? script->GetClass() : nullptr, instance, script);
}

void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        CheckMissingScript();
        return;
    }
    // A class that has a MonoScript goes through SetScript, so m_Script is set and the type check
    // applies. Otherwise the class is used directly and m_Script is left as it was.
    if (MonoScript* script = FindMonoScriptForClassChecked(klass))
        SetScript(PPtr<MonoScript>(script->GetInstanceID()), instance);
    else
        RebuildInstance(klass, instance, nullptr);
}

void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& other)
{
    // Takes over only the script, not field values. A source whose reference leads nowhere may
    // still run from a bare class, so its class is used instead.
    if (Object::IDToPointer(other.m_Script.GetInstanceID()) != nullptr)
        SetScript(other.m_Script);
    else
        SetScriptClass(other.GetClass());
}

// ---- delayed calls -------------------------------------------------------------------------

void MonoBehaviour::InvokeDelayed(const char* methodName, float time, float repeatRate)
{
    if (methodName == nullptr)
        return;
    // The scheduled call needs its own copy, as the caller's string may be gone when it fires. The
    // extra byte holds the terminator: "Fire" has length 4 and 5 bytes are copied. FreeInvokeName
    // frees the copy.
    size_t length = std::strlen(methodName);
    char* copy = static_cast<char*>(ZELKO_MALLOC(kMemString, length + 1));
    std::memcpy(copy, methodName, length + 1);
    GetDelayedCallManager().Schedule(&InvokeCallback, GetInstanceID(), copy, &FreeInvokeName,
                                     kDelayedFixedPass | kDelayedFramePass, time, repeatRate);
}

bool MonoBehaviour::InvokeCallback(Object* behaviour, void* name)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(behaviour);
    // The method is looked up by name when the call fires, not when it is scheduled, so a script
    // changed in between is respected and an unknown name is silently passed over.
    if (self.GetInstance() != nullptr)
        self.CallMethodByName(static_cast<const char*>(name));
    return true;
}

void MonoBehaviour::CancelInvoke(const char* methodName)
{
    // The cast only fits the untyped parameter; MatchInvokeName just reads the text.
    if (methodName != nullptr)
        GetDelayedCallManager().CancelScheduled(GetInstanceID(), &InvokeCallback, &MatchInvokeName, const_cast<char*>(methodName));
}

void MonoBehaviour::CancelInvokeAll()
{
    // Without a matcher, calls of any name are cancelled. The pending start call has a different
    // callback and is not affected.
    GetDelayedCallManager().CancelScheduled(GetInstanceID(), &InvokeCallback);
}

bool MonoBehaviour::IsInvoking(const char* methodName) const
{
    return methodName != nullptr &&
           GetDelayedCallManager().HasScheduled(GetInstanceID(), &InvokeCallback, &MatchInvokeName, const_cast<char*>(methodName));
}

bool MonoBehaviour::IsInvokingAll() const
{
    return GetDelayedCallManager().HasScheduled(GetInstanceID(), &InvokeCallback);
}

// ---- serialization -------------------------------------------------------------------------

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read into a local, because SetScript compares the new reference with m_Script. Reading
    // straight into the member would make them equal, and no instance of the new script would be
    // created.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        SetScript(script);
    // The reads above may have replaced the instance, so it is looked up only now.
    ScriptingObjectPtr instance = GetInstance();
    // Without a managed instance the script's fields are neither read nor written; only the base
    // data, script reference and name pass through.
    if (instance == nullptr)
        return;
    ScriptingClassPtr klass = GetClass();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        transfer.SetCurrentTypeName(GetScriptingClassName(klass));
    // The transfer's kind goes along as a number, because this one function serves the different
    // transfer types.
    TransferScriptFields(&transfer, uint16_t(TransferFunction::kTransferKind), instance, klass, m_ScriptCache);
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(MonoBehaviour)

void MonoBehaviour::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    Super::VirtualTransferRemapPPtrs(transfer);
    const int32_t scriptID = m_Script.GetInstanceID();
    int32_t remapped = scriptID;
    transfer.TransferObjectReference(remapped, 0);
    // The new ID is applied only on a write-back pass that really changed it, and through
    // SetScript rather than by storing it, so that the instance is rebuilt to match.
    if (transfer.IsWriteBack() && remapped != scriptID)
        SetScript(PPtr<MonoScript>(remapped));
    // Looked up after SetScript, which may have replaced the instance, so the references inside
    // the current one are remapped.
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptFields(&transfer, kScriptFieldRemapKey, instance, GetClass(), m_ScriptCache);
}

// ---- class set-up --------------------------------------------------------------------------

void MonoBehaviour::InitializeClass()
{
    GetMessageDispatchTable().SetDefaultHandler(s_TypeRecord, &DeliverMessage, &AcceptsMessage);
    RegisterAllowedFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowedFieldRename("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    GetGlobalCallbacks().clearCaches.Register(&ClearScriptMethodCache);
    InitializeMonoBehaviourAnimationBinding();
}

void MonoBehaviour::CleanupClass()
{
    // Undoes InitializeClass in reverse order. The method cache is cleared directly at the end,
    // because the callback that would clear it has just been unregistered.
    CleanupMonoBehaviourAnimationBinding();
    GetGlobalCallbacks().clearCaches.Unregister(&ClearScriptMethodCache);
    ClearScriptMethodCache();
}

void MonoBehaviour::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &InitializeClass;
    callbacks.cleanup = &CleanupClass;
    RegisterObjectClassOf<MonoBehaviour>("MonoBehaviour", "", "Core", 114, kClassFlagSealed, callbacks);
}
