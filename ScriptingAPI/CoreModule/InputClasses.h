#pragma once
// The script side of the frame's input and clock: Input (acceleration, touches, keys, mouse,
// composition), Time (the time manager's clocks and the time scale), the 68-byte Touch record and
// the on-screen keyboard. Every value lives in the engine and is read through internal calls;
// nothing is cached here. Main thread, except the keyboard's finalizer, which only queues the
// release of its native record to the main thread.
#include "ScriptingAPI/CoreModule/InputValueTypes.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace ZelkoEngine
{
    struct Input : ManagedObject
    {
        // Set to null by the static initializer; nothing reads it.
        static ManagedObject* s_SimulateMouseWithTouches;
        static void StaticInitialize();

        static Vector3 get_acceleration();
        static int32_t get_touchCount();
        static Touch GetTouch(int32_t index);
        // The count is read once: a touch that ends meanwhile makes GetTouch raise.
        static ManagedArrayOf<Touch>* get_touches();
        static bool GetKeyDown(ManagedString* name);
        static bool GetMouseButton(int32_t button);
        static bool GetMouseButtonDown(int32_t button);
        static Vector3 get_mousePosition();
        static ManagedString* get_compositionString();
        static void set_compositionCursorPos(Vector2 value);
        ZELKO_MANAGED_CLASS();
    };

    struct Time : ManagedObject
    {
        static float get_time();
        static float get_deltaTime();
        static float get_fixedDeltaTime();
        // A negative scale is refused by the engine with its logged error.
        static void set_timeScale(float value);
        static int32_t get_frameCount();
        static float get_realtimeSinceStartup();
        ZELKO_MANAGED_CLASS();
    };

    // The keyboard kinds; the engine passes the number on to the shell.
    enum class TouchScreenKeyboardType : int32_t
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7
    };
}
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::TouchScreenKeyboardType);

namespace ZelkoEngine
{
    // Owns the engine's keyboard record from the constructor until Destroy; Destroy zeroes the
    // handle, so a second call releases nothing.
    struct TouchScreenKeyboard : ManagedObject
    {
        void* m_Ptr;

        void Ctor(ManagedString* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                  bool secure, bool alert, ManagedString* textPlaceholder, int32_t characterLimit);
        static TouchScreenKeyboard* Open(ManagedString* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                         bool multiline, bool secure, bool alert, ManagedString* textPlaceholder,
                                         int32_t characterLimit);
        static TouchScreenKeyboard* Open(ManagedString* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                         bool multiline, bool secure);
        ManagedString* get_text();
        int32_t get_status();
        static bool get_isSupported();
        // The answer for a platform code: the system's code is 8.
        static bool IsSupportedOnPlatform(int32_t platform);
        void Destroy();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(TouchScreenKeyboard, m_Ptr) == 16, "the record address is the first field");
}
