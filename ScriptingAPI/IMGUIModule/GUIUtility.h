#pragma once
// The managed global state of the immediate-mode GUI and the pass around every OnGUI call: the
// guard against GUI calls outside a pass, control ids, the hot and keyboard controls, the clip
// stack's push and pop, the per-control state objects, the default skin, the entry points the
// engine calls by name (BeginGUI, EndGUI, EndGUIFromException, the capture notifications) and the
// target-display attribute of GUI methods. All statics are main-thread state, valid during a pass.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct GUISkin;

    enum class FocusType : int32_t { Native = 0, Keyboard = 1, Passive = 2 };

    // Raised by GUI code to leave a pass early; recognised by its exact class.
    struct GUIExitException : System::Exception
    {
        ZELKO_MANAGED_CLASS();
    };

    // The displays a GUI method draws on, one bit each.
    struct GUITargetAttribute : System::Attribute
    {
        int32_t m_TargetMask;

        // The mask of the exactly-typed attribute on the type's instance method of that name; -1
        // without such a method or attribute. Never raises for either.
        static int32_t GetGUITargetAttrValue(System::Type* type, ManagedString* methodName);
        ZELKO_MANAGED_CLASS();
    };

    struct ControlStateDictionary : ManagedDictionary<int32_t, ManagedObject*>
    {
        ZELKO_MANAGED_CLASS();
    };

    // Per-control state objects by control id, kept for the life of the program.
    struct ControlStateObjectCache : ManagedObject
    {
        static ControlStateDictionary* s_StateByControl;
        static void StaticInitialize();
        // The object kept for the id when its class is exactly the type's; otherwise a new one
        // made with the parameterless constructor replaces it.
        static ManagedObject* GetStateObject(System::Type* type, int32_t controlID);
        ZELKO_MANAGED_CLASS();
    };

    struct GUIUtility : ManagedObject
    {
        struct CaptureCallback : System::MulticastDelegate
        {
            void Invoke() { System::InvokeManagedDelegate<void>(this); }
            ZELKO_MANAGED_CLASS();
        };
        struct ProcessEventCallback : System::MulticastDelegate
        {
            bool Invoke(int32_t instanceID, void* nativeEvent)
            {
                return System::InvokeManagedDelegate<bool>(this, instanceID, nativeEvent);
            }
            ZELKO_MANAGED_CLASS();
        };
        struct EndContainerCallback : System::MulticastDelegate
        {
            bool Invoke(System::Exception* exception) { return System::InvokeManagedDelegate<bool>(this, exception); }
            ZELKO_MANAGED_CLASS();
        };

        static int32_t s_CurrentSkinMode;
        static int32_t s_PassOwnerID;
        static CaptureCallback* s_TakeCaptureCallback;
        static CaptureCallback* s_ReleaseCaptureCallback;
        static ProcessEventCallback* s_ProcessEventCallback;
        static EndContainerCallback* s_EndContainerCallback;
        static bool s_ExitingGUI;

        // ArgumentException outside a GUI pass.
        static void RequireGuiPass();
        // Inline: every control asks for its id in every event, and this is the internal call alone.
        static int32_t GetControlID(int32_t hint, int32_t focusType, Rect rect) { return s_GetControlIDCall(hint, focusType, &rect); }
        static ManagedInternalCall<int32_t(int32_t, int32_t, Rect*)> s_GetControlIDCall;
        static int32_t GetControlID(int32_t focusType, Rect rect) { return GetControlID(0, focusType, rect); }
        static int32_t GetControlID(int32_t hint, int32_t focusType) { return GetControlID(hint, focusType, Rect{}); }
        static int32_t get_hotControl();
        static void set_hotControl(int32_t value);
        static int32_t get_keyboardControl();
        static void set_keyboardControl(int32_t value);
        static void set_mouseUsed(bool value);
        static void set_textFieldInput(bool value);
        static float get_pixelsPerPoint();
        static int32_t get_guiDepth();
        static ManagedString* get_systemCopyBuffer();
        static void set_systemCopyBuffer(ManagedString* value);
        static ManagedObject* GetStateObject(System::Type* type, int32_t controlID);
        // The built-in skin when the engine's answer is exactly a GUISkin, else null.
        static GUISkin* GetDefaultSkin();
        static bool get_exitingGUI() { return s_ExitingGUI; }
        static void set_exitingGUI(bool value) { s_ExitingGUI = value; }

        // ---- the entry points the engine calls by name ----
        static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
        static void EndGUI(int32_t layoutType);
        static bool EndGUIFromException(System::Exception* exception);
        static bool EndContainerGUIFromException(System::Exception* exception);
        static bool ProcessEvent(int32_t instanceID, void* nativeEvent);
        static void TakeCapture();
        static void RemoveCapture();

        static void ResetPassState();
        // Through any chain of target-invocation wrappers, exactly a GUIExitException.
        static bool IsExitException(System::Exception* exception);
        static bool ShouldRethrow(System::Exception* exception) { return IsExitException(exception); }
        static void Internal_ExitGUI();
        ZELKO_MANAGED_CLASS();
    };

    // The clip stack of the current GUI state, as groups and scroll views use it.
    struct GUIClip : ManagedObject
    {
        static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
        static void Pop();
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::FocusType);
