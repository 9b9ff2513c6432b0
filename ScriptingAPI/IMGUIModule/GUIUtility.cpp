#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include <cstring>
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/GUILayoutUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

#define IMGUI_MODULE "ZelkoEngine.IMGUIModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        ManagedInternalCall<int32_t()> s_GetGuiDepth("ZelkoEngine.GUIUtility::get_guiDepth()");
        ManagedInternalCall<float()> s_GetPixelsPerPoint("ZelkoEngine.GUIUtility::get_pixelsPerPoint()");
        ManagedInternalCall<void(bool)> s_SetMouseUsed("ZelkoEngine.GUIUtility::set_mouseUsed(System.Boolean)");
        ManagedInternalCall<void(bool)> s_SetTextFieldInput("ZelkoEngine.GUIUtility::set_textFieldInput(System.Boolean)");
        ManagedInternalCall<ManagedObject*()> s_GetCopyBuffer("ZelkoEngine.GUIUtility::get_systemCopyBuffer()");
        ManagedInternalCall<void(ManagedObject*)> s_SetCopyBuffer("ZelkoEngine.GUIUtility::set_systemCopyBuffer(System.String)");
        ManagedInternalCall<int32_t()> s_GetHotControl("ZelkoEngine.GUIUtility::Internal_GetHotControl()");
        ManagedInternalCall<void(int32_t)> s_SetHotControl("ZelkoEngine.GUIUtility::Internal_SetHotControl(System.Int32)");
        ManagedInternalCall<int32_t()> s_GetKeyboardControl("ZelkoEngine.GUIUtility::Internal_GetKeyboardControl()");
        ManagedInternalCall<void(int32_t)> s_SetKeyboardControl("ZelkoEngine.GUIUtility::Internal_SetKeyboardControl(System.Int32)");
        ManagedInternalCall<ManagedObject*(int32_t)> s_GetDefaultSkin("ZelkoEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
        ManagedInternalCall<void()> s_ExitGUI("ZelkoEngine.GUIUtility::Internal_ExitGUI()");
        ManagedInternalCall<void(Rect*, Vector2*, Vector2*, bool)> s_ClipPush(
            "ZelkoEngine.GUIClip::Internal_Push_Injected(ZelkoEngine.Rect&,ZelkoEngine.Vector2&,ZelkoEngine.Vector2&,System.Boolean)");
        ManagedInternalCall<void()> s_ClipPop("ZelkoEngine.GUIClip::Internal_Pop()");

        // The instance method of the name on the class or, failing that, on its bases.
        const ManagedMethod* FindInstanceMethod(const ManagedClass* klass, const char* name)
        {
            for (; klass != nullptr; klass = klass->parent)
                for (const ManagedMethod& method : klass->methods)
                    if (!method.IsStatic() && std::strcmp(method.name, name) == 0)
                        return &method;
            return nullptr;
        }
    }

    // ---- GUITargetAttribute ---------------------------------------------------------------------

    int32_t GUITargetAttribute::GetGUITargetAttrValue(System::Type* type, ManagedString* methodName)
    {
        if (type == nullptr || methodName == nullptr)
            return -1;
        const std::string name = ManagedStringToUtf8(methodName);
        const ManagedMethod* method = FindInstanceMethod(type->m_Class, name.c_str());
        if (method == nullptr)
            return -1;
        for (const ManagedAttribute& attribute : method->attributes)
            if (attribute.klass == &GUITargetAttribute::s_ManagedClass)
                return attribute.data != nullptr ? *static_cast<const int32_t*>(attribute.data) : 0;
        return -1;
    }

    // ---- ControlStateObjectCache ----------------------------------------------------------------

    ControlStateDictionary* ControlStateObjectCache::s_StateByControl = nullptr;

    void ControlStateObjectCache::StaticInitialize()
    {
        auto* states = static_cast<ControlStateDictionary*>(AllocateManagedObject(&ControlStateDictionary::s_ManagedClass));
        states->Ctor();
        s_StateByControl = states;
    }

    ManagedObject* ControlStateObjectCache::GetStateObject(System::Type* type, int32_t controlID)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        if (type == nullptr)
            RaiseManagedExceptionByName("System", "ArgumentNullException", "type");
        ManagedObject* existing = nullptr;
        if (s_StateByControl->TryGetValue(controlID, &existing) && existing != nullptr && existing->klass == type->m_Class)
            return existing;
        System::Reflection::ConstructorInfo* constructor = System::TypeOperations::GetConstructor(type, NewManagedArray(&ManagedCore::g_Object, 0));
        if (constructor == nullptr)
            RaiseManagedExceptionByName("System", "MissingMethodException", "No parameterless constructor defined for this object.");
        ManagedObject* created = constructor->Invoke(nullptr);
        s_StateByControl->set_Item(controlID, created);
        return created;
    }

    // ---- GUIUtility -----------------------------------------------------------------------------

    int32_t GUIUtility::s_CurrentSkinMode = 0;
    int32_t GUIUtility::s_PassOwnerID = 0;
    GUIUtility::CaptureCallback* GUIUtility::s_TakeCaptureCallback = nullptr;
    GUIUtility::CaptureCallback* GUIUtility::s_ReleaseCaptureCallback = nullptr;
    GUIUtility::ProcessEventCallback* GUIUtility::s_ProcessEventCallback = nullptr;
    GUIUtility::EndContainerCallback* GUIUtility::s_EndContainerCallback = nullptr;
    bool GUIUtility::s_ExitingGUI = false;

    void GUIUtility::RequireGuiPass()
    {
        if (s_GetGuiDepth() > 0)
            return;
        RaiseManagedExceptionByName("System", "ArgumentException", "You can only call GUI functions from inside OnGUI.");
    }

    ManagedInternalCall<int32_t(int32_t, int32_t, Rect*)> GUIUtility::s_GetControlIDCall(
        "ZelkoEngine.GUIUtility::GetControlID_Injected(System.Int32,ZelkoEngine.FocusType,ZelkoEngine.Rect&)");
    int32_t GUIUtility::get_hotControl() { return s_GetHotControl(); }
    void GUIUtility::set_hotControl(int32_t value) { s_SetHotControl(value); }
    int32_t GUIUtility::get_keyboardControl() { return s_GetKeyboardControl(); }
    void GUIUtility::set_keyboardControl(int32_t value) { s_SetKeyboardControl(value); }
    void GUIUtility::set_mouseUsed(bool value) { s_SetMouseUsed(value); }
    void GUIUtility::set_textFieldInput(bool value) { s_SetTextFieldInput(value); }
    float GUIUtility::get_pixelsPerPoint() { return s_GetPixelsPerPoint(); }
    int32_t GUIUtility::get_guiDepth() { return s_GetGuiDepth(); }
    ManagedString* GUIUtility::get_systemCopyBuffer() { return static_cast<ManagedString*>(s_GetCopyBuffer()); }
    void GUIUtility::set_systemCopyBuffer(ManagedString* value) { s_SetCopyBuffer(value); }
    void GUIUtility::Internal_ExitGUI() { s_ExitGUI(); }

    ManagedObject* GUIUtility::GetStateObject(System::Type* type, int32_t controlID)
    {
        return ControlStateObjectCache::GetStateObject(type, controlID);
    }

    GUISkin* GUIUtility::GetDefaultSkin()
    {
        ManagedObject* skin = s_GetDefaultSkin(s_CurrentSkinMode);
        return skin != nullptr && skin->klass == &GUISkin::s_ManagedClass ? static_cast<GUISkin*>(skin) : nullptr;
    }

    void GUIUtility::ResetPassState()
    {
        GUI::set_skin(nullptr);
        s_ExitingGUI = false;
        GUI::set_changed(false);
    }

    void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
    {
        s_CurrentSkinMode = skinMode;
        s_PassOwnerID = instanceID;
        ResetPassState();
        if (useGUILayout != 0)
            GUILayoutUtility::Begin(instanceID);
    }

    void GUIUtility::EndGUI(int32_t layoutType)
    {
        try
        {
            if (layoutType != 0 && Event::s_Current != nullptr && Event::s_Current->get_type() == int32_t(EventType::Layout))
            {
                if (layoutType == 1)
                    GUILayoutUtility::Layout();
                else if (layoutType == 2)
                    GUILayoutUtility::LayoutWholeScreen();
            }
            GUILayoutUtility::SelectCache(s_PassOwnerID, false);
            GUIContent::ClearTemps();
        }
        catch (const ManagedExceptionThrow&)
        {
            Internal_ExitGUI();
            throw;
        }
        Internal_ExitGUI();
    }

    bool GUIUtility::IsExitException(System::Exception* exception)
    {
        while (exception != nullptr && exception->klass == &System::Reflection::TargetInvocationException::s_ManagedClass &&
               exception->m_InnerException != nullptr)
            exception = exception->m_InnerException;
        return exception != nullptr && exception->klass == &GUIExitException::s_ManagedClass;
    }

    bool GUIUtility::EndGUIFromException(System::Exception* exception)
    {
        Internal_ExitGUI();
        return ShouldRethrow(exception);
    }

    bool GUIUtility::EndContainerGUIFromException(System::Exception* exception)
    {
        return s_EndContainerCallback != nullptr && s_EndContainerCallback->Invoke(exception);
    }

    bool GUIUtility::ProcessEvent(int32_t instanceID, void* nativeEvent)
    {
        return s_ProcessEventCallback != nullptr && s_ProcessEventCallback->Invoke(instanceID, nativeEvent);
    }

    void GUIUtility::TakeCapture()
    {
        if (s_TakeCaptureCallback != nullptr)
            s_TakeCaptureCallback->Invoke();
    }

    void GUIUtility::RemoveCapture()
    {
        if (s_ReleaseCaptureCallback != nullptr)
            s_ReleaseCaptureCallback->Invoke();
    }

    // ---- GUIClip --------------------------------------------------------------------------------

    void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
    {
        s_ClipPush(&screenRect, &scrollOffset, &renderOffset, resetOffset);
    }

    void GUIClip::Pop() { s_ClipPop(); }
}

// ---- registration -----------------------------------------------------------------------------

using namespace ZelkoEngine;

#define PUBLIC kManagedMethodPublic
#define ACCESSOR (kManagedMethodPublic | kManagedMethodSpecialName)

ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::FocusType, IMGUI_MODULE, "ZelkoEngine", "FocusType")
    ZELKO_ENUM_VALUE("Native", FocusType::Native) ZELKO_ENUM_VALUE("Keyboard", FocusType::Keyboard)
    ZELKO_ENUM_VALUE("Passive", FocusType::Passive)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIExitException, IMGUI_MODULE, "ZelkoEngine", "GUIExitException", System::Exception)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUITargetAttribute, IMGUI_MODULE, "ZelkoEngine", "GUITargetAttribute", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_TargetMask, kManagedFieldPrivate)
    ZELKO_METHOD(GetGUITargetAttrValue, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::ControlStateDictionary, "mscorlib.dll", "System.Collections.Generic", "Dictionary`2",
                          ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_DICTIONARY_MEMBERS(&ManagedCore::g_Int32, &ManagedCore::g_Object)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::ControlStateObjectCache, IMGUI_MODULE, "ZelkoEngine", "ControlStateObjectCache", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    ZELKO_STATIC_FIELD(Self::s_StateByControl, "s_StateByControl", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
    ZELKO_METHOD(GetStateObject, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(ZelkoEngine::GUIUtility::CaptureCallback, ZelkoEngine::GUIUtility, "CaptureCallback",
                                 System::MulticastDelegate)
    ZELKO_VIRTUAL_METHOD(Invoke, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(ZelkoEngine::GUIUtility::ProcessEventCallback, ZelkoEngine::GUIUtility, "ProcessEventCallback",
                                 System::MulticastDelegate)
    ZELKO_VIRTUAL_METHOD(Invoke, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(ZelkoEngine::GUIUtility::EndContainerCallback, ZelkoEngine::GUIUtility, "EndContainerCallback",
                                 System::MulticastDelegate)
    ZELKO_VIRTUAL_METHOD(Invoke, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIUtility, IMGUI_MODULE, "ZelkoEngine", "GUIUtility", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_STATIC_FIELD(Self::s_CurrentSkinMode, "s_CurrentSkinMode", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_PassOwnerID, "s_PassOwnerID", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_TakeCaptureCallback, "s_TakeCaptureCallback", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_ReleaseCaptureCallback, "s_ReleaseCaptureCallback", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_ProcessEventCallback, "s_ProcessEventCallback", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_EndContainerCallback, "s_EndContainerCallback", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_ExitingGUI, "exitingGUI", kManagedFieldPrivate)
    ZELKO_METHOD(RequireGuiPass, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<int32_t (*)(int32_t, int32_t, Rect)>(&Self::GetControlID), "GetControlID", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<int32_t (*)(int32_t, Rect)>(&Self::GetControlID), "GetControlID", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<int32_t (*)(int32_t, int32_t)>(&Self::GetControlID), "GetControlID", PUBLIC)
    ZELKO_METHOD(get_hotControl, ACCESSOR) ZELKO_METHOD(set_hotControl, ACCESSOR)
    ZELKO_METHOD(get_keyboardControl, ACCESSOR) ZELKO_METHOD(set_keyboardControl, ACCESSOR)
    ZELKO_METHOD(set_mouseUsed, ACCESSOR) ZELKO_METHOD(set_textFieldInput, ACCESSOR)
    ZELKO_METHOD(get_pixelsPerPoint, ACCESSOR) ZELKO_METHOD(get_guiDepth, ACCESSOR)
    ZELKO_METHOD(get_systemCopyBuffer, ACCESSOR) ZELKO_METHOD(set_systemCopyBuffer, ACCESSOR)
    ZELKO_METHOD(GetStateObject, PUBLIC) ZELKO_METHOD(GetDefaultSkin, kManagedMethodPrivate)
    ZELKO_METHOD(get_exitingGUI, ACCESSOR) ZELKO_METHOD(set_exitingGUI, ACCESSOR)
    ZELKO_METHOD(BeginGUI, kManagedMethodPrivate) ZELKO_METHOD(EndGUI, kManagedMethodPrivate)
    ZELKO_METHOD(EndGUIFromException, kManagedMethodPrivate)
    ZELKO_METHOD(EndContainerGUIFromException, kManagedMethodPrivate)
    ZELKO_METHOD(ProcessEvent, kManagedMethodPrivate)
    ZELKO_METHOD(TakeCapture, kManagedMethodPrivate) ZELKO_METHOD(RemoveCapture, kManagedMethodPrivate)
    ZELKO_METHOD(ResetPassState, kManagedMethodPrivate) ZELKO_METHOD(IsExitException, kManagedMethodPrivate)
    ZELKO_METHOD(ShouldRethrow, kManagedMethodPrivate) ZELKO_METHOD(Internal_ExitGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIClip, IMGUI_MODULE, "ZelkoEngine", "GUIClip", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD(Push, kManagedMethodPublic) ZELKO_METHOD(Pop, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

#undef PUBLIC
#undef ACCESSOR
