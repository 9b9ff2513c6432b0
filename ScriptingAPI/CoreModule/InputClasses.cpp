/*
 * Carries script calls for input, the frame clock and the on-screen keyboard to the engine through
 * a set of named internal calls, then describes the classes to the managed runtime in the tables
 * at the end. Input and Time are stateless forwarders: structures come back through an output
 * pointer, plain numbers as return values. TouchScreenKeyboard is the exception, because each
 * object holds the address of a native record in m_Ptr. Open allocates the object and runs Ctor,
 * which fills the settings and stores the record; Destroy or Finalize later gives that record
 * back, whichever comes first.
 */
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // Each binding pairs a C++ signature with the full managed name of the engine function,
        // parameter types included. The two must be changed together: a managed "&" parameter is a
        // pointer here, and a wrong C++ type would pass arguments the engine reads differently.
        ManagedInternalCall<void(Vector3*)> s_GetAcceleration("ZelkoEngine.Input::INTERNAL_get_acceleration(ZelkoEngine.Vector3&)");
        ManagedInternalCall<int32_t()> s_GetTouchCount("ZelkoEngine.Input::get_touchCount()");
        ManagedInternalCall<void(int32_t, Touch*)> s_GetTouch(
            "ZelkoEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,ZelkoEngine.Touch&)");
        // The engine's name for this call differs from the script method GetKeyDown that uses it,
        // so the string can't be derived from the method's name.
        ManagedInternalCall<bool(ManagedObject*)> s_GetKeyDownString("ZelkoEngine.Input::GetKeyDownString(System.String)");
        ManagedInternalCall<bool(int32_t)> s_GetMouseButton("ZelkoEngine.Input::GetMouseButton(System.Int32)");
        ManagedInternalCall<bool(int32_t)> s_GetMouseButtonDown("ZelkoEngine.Input::GetMouseButtonDown(System.Int32)");
        ManagedInternalCall<void(Vector3*)> s_GetMousePosition("ZelkoEngine.Input::INTERNAL_get_mousePosition(ZelkoEngine.Vector3&)");
        ManagedInternalCall<ManagedObject*()> s_GetCompositionString("ZelkoEngine.Input::get_compositionString()");
        ManagedInternalCall<void(const Vector2*)> s_SetCompositionCursorPos(
            "ZelkoEngine.Input::INTERNAL_set_compositionCursorPos(ZelkoEngine.Vector2&)");

        ManagedInternalCall<float()> s_GetTime("ZelkoEngine.Time::get_time()");
        ManagedInternalCall<float()> s_GetDeltaTime("ZelkoEngine.Time::get_deltaTime()");
        ManagedInternalCall<float()> s_GetFixedDeltaTime("ZelkoEngine.Time::get_fixedDeltaTime()");
        ManagedInternalCall<void(float)> s_SetTimeScale("ZelkoEngine.Time::set_timeScale(System.Single)");
        ManagedInternalCall<int32_t()> s_GetFrameCount("ZelkoEngine.Time::get_frameCount()");
        ManagedInternalCall<float()> s_GetRealtimeSinceStartup("ZelkoEngine.Time::get_realtimeSinceStartup()");

        // Creation returns the address of a native record and destruction takes that address. The
        // text and status calls below take the managed keyboard object instead, so the two kinds
        // of pointer must not be swapped; both would compile where the parameter is void*.
        ManagedInternalCall<void*(const TouchScreenKeyboard_InternalConstructorHelperArguments*, ManagedObject*, ManagedObject*)>
            s_KeyboardCreate("ZelkoEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
                             "ZelkoEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
        ManagedInternalCall<void(void*)> s_KeyboardDestroy("ZelkoEngine.TouchScreenKeyboard::Internal_Destroy(System.IntPtr)");
        ManagedInternalCall<ManagedObject*(ManagedObject*)> s_KeyboardText("ZelkoEngine.TouchScreenKeyboard::get_text()");
        ManagedInternalCall<int32_t(ManagedObject*)> s_KeyboardStatus("ZelkoEngine.TouchScreenKeyboard::get_status()");
        // The platform code comes from the Application class, not from the keyboard's own calls;
        // get_isSupported is its one user here.
        ManagedInternalCall<int32_t()> s_KeyboardGetPlatform("ZelkoEngine.Application::get_platform()");

        // A plain function with the void(void*) shape, so that Finalize can queue its address
        // together with the record. It receives only the record and never the keyboard object,
        // which may already be collected when the queued work runs.
        void ReleaseKeyboardOnMainThread(void* record) { s_KeyboardDestroy(record); }
    }

    // ---- input --------------------------------------------------------------------------------

    ManagedObject* Input::s_SimulateMouseWithTouches = nullptr;
    void Input::StaticInitialize() { s_SimulateMouseWithTouches = nullptr; }

    Vector3 Input::get_acceleration()
    {
        // The engine writes the result through the pointer, so the local is value-initialised
        // first and the return value is never indeterminate. get_mousePosition and GetTouch follow
        // the same pattern.
        Vector3 value{};
        s_GetAcceleration(&value);
        return value;
    }

    int32_t Input::get_touchCount() { return s_GetTouchCount(); }

    Touch Input::GetTouch(int32_t index)
    {
        // The engine fills this local as one 68-byte record, which is why Touch must keep its
        // exact layout. The index goes through unchecked; judging its range is left to the engine.
        Touch touch{};
        s_GetTouch(index, &touch);
        return touch;
    }

    ManagedArrayOf<Touch>* Input::get_touches()
    {
        // With a count of 3 the array gets three slots and GetTouch runs for 0, 1 and 2, one
        // engine call per touch. With a count of 0 the loop is skipped and the new array is
        // returned as it is. If GetTouch raises midway, the partly filled array is dropped and the
        // caller gets the exception.
        const int32_t count = get_touchCount();
        ManagedArray* touches = NewManagedArray(&Touch::s_ManagedClass, count);
        // The null test must come before the loop, which writes straight into the array's
        // elements.
        if (touches == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "touches");
        for (int32_t i = 0; i < count; ++i)
            touches->At<Touch>(i) = GetTouch(i);
        return static_cast<ManagedArrayOf<Touch>*>(touches);
    }

    bool Input::GetKeyDown(ManagedString* name) { return s_GetKeyDownString(name); }
    bool Input::GetMouseButton(int32_t button) { return s_GetMouseButton(button); }
    bool Input::GetMouseButtonDown(int32_t button) { return s_GetMouseButtonDown(button); }

    Vector3 Input::get_mousePosition()
    {
        Vector3 value{};
        s_GetMousePosition(&value);
        return value;
    }

    ManagedString* Input::get_compositionString() { return static_cast<ManagedString*>(s_GetCompositionString()); }
    // The engine gets the address of this method's own by-value parameter, which is valid only for
    // the duration of the call.
    void Input::set_compositionCursorPos(Vector2 value) { s_SetCompositionCursorPos(&value); }

    // ---- time ---------------------------------------------------------------------------------

    float Time::get_time() { return s_GetTime(); }
    float Time::get_deltaTime() { return s_GetDeltaTime(); }
    float Time::get_fixedDeltaTime() { return s_GetFixedDeltaTime(); }
    void Time::set_timeScale(float value) { s_SetTimeScale(value); }
    int32_t Time::get_frameCount() { return s_GetFrameCount(); }
    float Time::get_realtimeSinceStartup() { return s_GetRealtimeSinceStartup(); }

    // ---- on-screen keyboard -------------------------------------------------------------------

    void TouchScreenKeyboard::Ctor(ManagedString* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                   bool multiline, bool secure, bool alert, ManagedString* textPlaceholder,
                                   int32_t characterLimit)
    {
        // The class library's unsigned conversion of the boxed kind refuses negative values.
        if (static_cast<int32_t>(keyboardType) < 0)
            RaiseManagedExceptionByName("System", "OverflowException", "Value was either too large or too small for a UInt32.");
        // The settings travel as one block of six 4-byte fields, so each bool is widened to an
        // explicit 0 or 1 rather than copied as a single byte. The kind was checked above because
        // the cast to unsigned would otherwise turn -1 into 4294967295 without any error.
        TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
        arguments.keyboardType = static_cast<uint32_t>(keyboardType);
        arguments.autocorrection = autocorrection ? 1u : 0u;
        arguments.multiline = multiline ? 1u : 0u;
        arguments.secure = secure ? 1u : 0u;
        arguments.alert = alert ? 1u : 0u;
        arguments.characterLimit = characterLimit;
        // The field is written only after creation returns, so an exception from the engine leaves
        // m_Ptr as it was. Both strings are passed beside the block, not inside it.
        m_Ptr = s_KeyboardCreate(&arguments, text, textPlaceholder);
    }

    TouchScreenKeyboard* TouchScreenKeyboard::Open(ManagedString* text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline, bool secure, bool alert,
                                                   ManagedString* textPlaceholder, int32_t characterLimit)
    {
        // Allocation and construction are separate steps here. The null test stands between them
        // because Ctor writes m_Ptr through this pointer. An exception from Ctor passes to the
        // caller, and no keyboard is returned.
        TouchScreenKeyboard* keyboard = static_cast<TouchScreenKeyboard*>(AllocateManagedObject(&s_ManagedClass));
        if (keyboard == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "TouchScreenKeyboard");
        keyboard->Ctor(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder, characterLimit);
        return keyboard;
    }

    TouchScreenKeyboard* TouchScreenKeyboard::Open(ManagedString* text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline, bool secure)
    {
        static const char kPlaceholder[] = "";
        // Forwards to the eight-parameter overload with alert off and a character limit of 0, so
        // allocation, the kind check and record creation exist in one place.
        return Open(text, keyboardType, autocorrection, multiline, secure, false, NewManagedString(kPlaceholder, 0), 0);
    }

    ManagedString* TouchScreenKeyboard::get_text() { return static_cast<ManagedString*>(s_KeyboardText(this)); }
    int32_t TouchScreenKeyboard::get_status() { return s_KeyboardStatus(this); }

    bool TouchScreenKeyboard::IsSupportedOnPlatform(int32_t platform)
    {
        // The listed codes share one result: 8 and 32 give true, while 9 reaches the default and
        // gives false. The method calls nothing in the engine, so it can answer for a platform
        // other than the running one.
        switch (platform)
        {
            case 8:
            case 11:
            case 31:
            case 32:
                return true;
            default:
                return false;
        }
    }

    // Asks the engine for the platform on each call and keeps no answer.
    bool TouchScreenKeyboard::get_isSupported() { return IsSupportedOnPlatform(s_KeyboardGetPlatform()); }

    void TouchScreenKeyboard::Destroy()
    {
        // The helper gets the field as well as the release function. Since the handle is zero
        // afterwards, a later Finalize finds nothing to queue.
        DestroyOwnedRecord(this, m_Ptr, [](void* record) { s_KeyboardDestroy(record); });
    }

    // The record stands for the shell's keyboard, which belongs to the main thread: the finalizer
    // thread only hands it over.
    void TouchScreenKeyboard::Finalize()
    {
        // A null record means it was already released or never created; only the base finalizer
        // then runs.
        if (m_Ptr != nullptr)
        {
            // The address is handed over by value before the field is cleared. Clearing first
            // would queue a null and lose the record; not clearing at all would let a second
            // finalizer run queue the same record again.
            QueueManagedMainThreadWork(&ReleaseKeyboardOnMainThread, m_Ptr);
            m_Ptr = nullptr;
        }
        // Runs in both cases, after the keyboard's own part is finished.
        ManagedObject::Finalize();
    }
}

using namespace ZelkoEngine;

// Shorthand for the tables below, undefined again at the end. PROPERTY adds the special-name flag,
// which the accessors carry and the keyboard's constructor also uses.
#define PUBLIC kManagedMethodPublic
#define PROPERTY (kManagedMethodPublic | kManagedMethodSpecialName)

// The tables repeat what the declarations say, so a new field, method or enum value has to be
// added in both places. Overloaded methods such as Open need a static_cast to pick one signature,
// and each overload has its own entry under the same name. IsSupportedOnPlatform has no entry and
// is therefore callable from C++ only.
ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::Touch, CORE_MODULE, "ZelkoEngine", "Touch")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_FingerId, kManagedFieldPrivate) ZELKO_FIELD(m_Position, kManagedFieldPrivate)
    ZELKO_FIELD(m_RawPosition, kManagedFieldPrivate) ZELKO_FIELD(m_PositionDelta, kManagedFieldPrivate)
    ZELKO_FIELD(m_TimeDelta, kManagedFieldPrivate) ZELKO_FIELD(m_TapCount, kManagedFieldPrivate)
    ZELKO_FIELD(m_Phase, kManagedFieldPrivate) ZELKO_FIELD(m_Type, kManagedFieldPrivate)
    ZELKO_FIELD(m_Pressure, kManagedFieldPrivate) ZELKO_FIELD(m_maximumPossiblePressure, kManagedFieldPrivate)
    ZELKO_FIELD(m_Radius, kManagedFieldPrivate) ZELKO_FIELD(m_RadiusVariance, kManagedFieldPrivate)
    ZELKO_FIELD(m_AltitudeAngle, kManagedFieldPrivate) ZELKO_FIELD(m_AzimuthAngle, kManagedFieldPrivate)
    ZELKO_METHOD(get_id, PROPERTY) ZELKO_METHOD(get_position, PROPERTY) ZELKO_METHOD(get_positionDelta, PROPERTY)
    ZELKO_METHOD(get_timeDelta, PROPERTY) ZELKO_METHOD(get_tapCount, PROPERTY) ZELKO_METHOD(get_phase, PROPERTY)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Input, CORE_MODULE, "ZelkoEngine", "Input", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_STATIC_FIELD(Self::s_SimulateMouseWithTouches, "m_SimulateMouseWithTouches", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
    ZELKO_METHOD(get_acceleration, PROPERTY) ZELKO_METHOD(get_touchCount, PROPERTY) ZELKO_METHOD(GetTouch, PUBLIC)
    ZELKO_METHOD(get_touches, PROPERTY) ZELKO_METHOD(GetKeyDown, PUBLIC) ZELKO_METHOD(GetMouseButton, PUBLIC)
    ZELKO_METHOD(GetMouseButtonDown, PUBLIC) ZELKO_METHOD(get_mousePosition, PROPERTY)
    ZELKO_METHOD(get_compositionString, PROPERTY) ZELKO_METHOD(set_compositionCursorPos, PROPERTY)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Time, CORE_MODULE, "ZelkoEngine", "Time", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_METHOD(get_time, PROPERTY) ZELKO_METHOD(get_deltaTime, PROPERTY) ZELKO_METHOD(get_fixedDeltaTime, PROPERTY)
    ZELKO_METHOD(set_timeScale, PROPERTY) ZELKO_METHOD(get_frameCount, PROPERTY)
    ZELKO_METHOD(get_realtimeSinceStartup, PROPERTY)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::TouchScreenKeyboardType, CORE_MODULE, "ZelkoEngine", "TouchScreenKeyboardType")
    ZELKO_ENUM_VALUE("Default", 0) ZELKO_ENUM_VALUE("ASCIICapable", 1) ZELKO_ENUM_VALUE("NumbersAndPunctuation", 2)
    ZELKO_ENUM_VALUE("URL", 3) ZELKO_ENUM_VALUE("NumberPad", 4) ZELKO_ENUM_VALUE("PhonePad", 5)
    ZELKO_ENUM_VALUE("NamePhonePad", 6) ZELKO_ENUM_VALUE("EmailAddress", 7)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments, CORE_MODULE,
                               "ZelkoEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments")
    ZELKO_FIELD(keyboardType, kManagedFieldPublic) ZELKO_FIELD(autocorrection, kManagedFieldPublic)
    ZELKO_FIELD(multiline, kManagedFieldPublic) ZELKO_FIELD(secure, kManagedFieldPublic)
    ZELKO_FIELD(alert, kManagedFieldPublic) ZELKO_FIELD(characterLimit, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::TouchScreenKeyboard, CORE_MODULE, "ZelkoEngine", "TouchScreenKeyboard", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", PROPERTY)
    ZELKO_METHOD_NAMED(static_cast<TouchScreenKeyboard* (*)(ManagedString*, TouchScreenKeyboardType, bool, bool, bool, bool,
                                                            ManagedString*, int32_t)>(&Self::Open), "Open", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<TouchScreenKeyboard* (*)(ManagedString*, TouchScreenKeyboardType, bool, bool, bool)>(&Self::Open),
                       "Open", PUBLIC)
    ZELKO_METHOD(get_text, PROPERTY) ZELKO_METHOD(get_status, PROPERTY) ZELKO_METHOD(get_isSupported, PROPERTY)
    ZELKO_METHOD(Destroy, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()
#undef PROPERTY
#undef PUBLIC
