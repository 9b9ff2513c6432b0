#pragma once
// The component that stands for one instance of a game script: it owns the managed instance
// (its scripting-object holder), calls the script's methods by slot from its class's shared
// cache at the engine's moments, and owns the behaviour's running coroutines. Without a usable
// cache it has no instance and calls nothing. Every step after a call into script code checks
// that the behaviour is still alive (the instance's m_CachedPtr). Main thread only.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class AudioCustomFilter;
class MonoScript;
struct MonoScriptCache;
struct ObjectGUIState;
class Coroutine;

class MonoBehaviour : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER_KINDS
public:
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void ResetFromContext() override {}
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsManagedScriptComponent() const override { return true; }
    uint32_t GetHandledMessageMask() const override;
    void WillDestroyComponent() override;
    bool IsDestroyingComponent() const override { return m_IsDestroying; }
    void OnDeactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Life cycle.
    void CallAwake();
    void CallUpdateMethod(int slot);
    void RenderObject();
    static bool DelayedStartCallback(Object* behaviour, void* userData);

    // Script and instance.
    ScriptingClassPtr GetClass() const;
    ScriptingObjectPtr GetInstance() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingMethodPtr GetMethod(int slot) const;
    // Hands the script's "OnRenderImage" filter, when it has one, to the camera of its game object
    // (with its class's image-effect attributes), or takes it back.
    void AddImageFilterToCamera();
    void RemoveImageFilterFromCamera();
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // The stored reference alone, as a loader sets it before the script object may exist.
    void SetScriptReference(PPtr<MonoScript> script) { m_Script = script; }
    void SetScript(PPtr<MonoScript> script, ScriptingObjectPtr instance = nullptr);
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
    void CopyScriptFrom(const MonoBehaviour& other);
    void CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void ReleaseScriptInstance();
    core::string ScriptClassName() const;
    core::string ScriptFullClassName() const;
    int GetScriptKind() const;
    static bool IsObjectMonoBehaviour(const Object* object);
    void ResetNewInstance(bool awake);
    bool IsStillAlive() const;
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }

    // Calls of script methods.
    bool CallMethod(ScriptingMethodPtr method);
    bool CallMethodByName(const char* name);
    ScriptingObjectPtr InvokeMethodChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                           ScriptingExceptionPtr* exception);
    Coroutine* CallMethodOrStartCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);

    // Engine messages.
    static void DeliverMessage(Object* behaviour, int32_t messageID, MessageData* data);
    static bool AcceptsMessage(Object* behaviour, int32_t messageID);

    // Delayed calls.
    void InvokeDelayed(const char* methodName, float time, float repeatRate);
    void CancelInvoke(const char* methodName);
    void CancelInvokeAll();
    bool IsInvoking(const char* methodName) const;
    bool IsInvokingAll() const;
    static bool InvokeCallback(Object* behaviour, void* name);

    // Coroutines.
    Coroutine* StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    // A managed string name; a null string matches no method.
    Coroutine* StartCoroutineByManagedName(ScriptingStringPtr name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineObject(Coroutine* coroutine);
    void StopAllCoroutines();
    List& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // GUI, image effects and audio; without their modules these do nothing.
    // The behaviour's control-ID list, made on first request.
    ObjectGUIState& GetObjectGUIState();
    // Runs OnGUI for one event of one display (the start messages first, once); true when the
    // event ended used. False without an instance, an OnGUI method or the GUI module.
    virtual bool DoGUI(int layoutMode, int skinMode, int displayIndex);
    int32_t GetGUITargetDisplayMask() const { return m_GUITargetDisplays; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    void AddImageEffect() {}
    // The kit DSP of the behaviour's OnAudioFilterRead, made on first request through the audio
    // module; null without that method or an audio module. Bypassed while the behaviour is off.
    void* GetOrCreateAudioCustomFilterDSP();
    void* GetAudioCustomFilterDSPIfCreated() const;
    // The filter behind that DSP, null until the DSP was first asked for.
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }
    void SetAudioFilterBypass(bool bypass);

    // Before an unused scriptable object is deleted: false when the script destroyed it.
    bool WillUnloadScriptInstance();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

private:
    void CallStartMessages();
    void RegisterWithManagers();
    void Enable();
    void Disable();
    void RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void CheckMissingScript() const;
    bool CanAssignScript(PPtr<MonoScript> script) const;
    bool IsGameObjectActive() const;
    bool HasStartMethod() const;

    PPtr<MonoScript> m_Script;
    core::string m_Name;
    MonoScriptCache* m_ScriptCache;
    const ScriptingMethodPtr* m_Methods;
    List m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    ObjectGUIState* m_GUIState;
    int32_t m_GUITargetDisplays;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
    AudioCustomFilter* m_AudioCustomFilter;
};
