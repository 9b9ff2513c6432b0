#pragma once
// The script side of the running program and its log: Application (quit, platform, saved-data
// folder, scene loads by name and the managed ends of the engine's notifications), the logger
// that filters by log type and hands messages to its handler, the handler that passes them to
// the engine log, and the small engine-called classes beside them. Main thread, except
// CallLogCallback, which runs on the thread that logged.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"

namespace ZelkoEngine
{
    enum class LogType : int32_t
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4
    };
}
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::LogType);

namespace ZelkoEngine
{
    // LogFormat (type, context, format, arguments), then LogException (exception, context).
    struct ILogHandler : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };
    // Adds Log (type, message) and Log (type, message, context) to the handler's operations.
    struct ILogger : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    // Passes formatted messages and exceptions to the engine log.
    struct DebugLogHandler : ManagedObject
    {
        void Ctor() {}
        void LogFormat(LogType logType, Object* context, ManagedString* format, ManagedArray* arguments);
        void LogException(System::Exception* exception, Object* context);
        static void Internal_Log(LogType level, ManagedString* message, Object* context);
        static void Internal_LogException(System::Exception* exception, Object* context);
        ZELKO_MANAGED_CLASS();
    };

    // Filters messages by type and hands the allowed ones to its handler through the handler's
    // interface; exceptions pass every filter but the enabled switch.
    struct Logger : ManagedObject
    {
        ManagedObject* m_LogHandler;
        bool m_LogEnabled;
        LogType m_FilterLogType;

        void Ctor(ManagedObject* logHandler);
        ManagedObject* get_logHandler() { return m_LogHandler; }
        void set_logHandler(ManagedObject* value) { m_LogHandler = value; }
        bool get_logEnabled() { return m_LogEnabled; }
        void set_logEnabled(bool value) { m_LogEnabled = value; }
        LogType get_filterLogType() { return m_FilterLogType; }
        void set_filterLogType(LogType value) { m_FilterLogType = value; }
        bool IsLogTypeAllowed(LogType logType);
        void Log(LogType logType, ManagedObject* message);
        void Log(LogType logType, ManagedObject* message, Object* context);
        void LogFormat(LogType logType, Object* context, ManagedString* format, ManagedArray* arguments);
        void LogException(System::Exception* exception, Object* context);
        ZELKO_MANAGED_CLASS();
    };

    struct Debug : ManagedObject
    {
        static Logger* s_Logger;
        static void StaticInitialize();

        static Logger* get_unityLogger();
        static void Log(ManagedObject* message);
        static void LogWarning(ManagedObject* message);
        static void LogWarning(ManagedObject* message, Object* context);
        static void LogError(ManagedObject* message);
        static void LogError(ManagedObject* message, Object* context);
        static void LogException(System::Exception* exception);
        ZELKO_MANAGED_CLASS();
    };

    struct Application : ManagedObject
    {
        // No arguments, no result.
        struct LowMemoryCallback : System::MulticastDelegate
        {
            void Invoke() { System::InvokeManagedDelegate<void>(this); }
            ZELKO_MANAGED_CLASS();
        };
        // (message, stack trace, type), no result.
        struct LogCallback : System::MulticastDelegate
        {
            void Invoke(ManagedString* condition, ManagedString* stackTrace, LogType type)
            {
                System::InvokeManagedDelegate<void>(this, condition, stackTrace, type);
            }
            ZELKO_MANAGED_CLASS();
        };
        // No arguments; true lets the program quit.
        struct WantsToQuitCallback : System::MulticastDelegate
        {
            bool Invoke() { return System::InvokeManagedDelegate<bool>(this); }
            ZELKO_MANAGED_CLASS();
        };
        // No arguments, no result.
        struct QuittingCallback : System::MulticastDelegate
        {
            void Invoke() { System::InvokeManagedDelegate<void>(this); }
            ZELKO_MANAGED_CLASS();
        };

        static LowMemoryCallback* s_LowMemory;
        static LogCallback* s_LogCallbackHandler;
        static LogCallback* s_LogCallbackHandlerThreaded;
        static WantsToQuitCallback* s_WantsToQuit;
        static QuittingCallback* s_Quitting;

        static void Quit();
        static int32_t get_platform();
        static ManagedString* get_persistentDataPath();
        static void OpenURL(ManagedString* url);
        static ManagedString* get_activeSceneName();
        static void LoadSceneByName(ManagedString* name);
        [[noreturn]] static void UnsupportedMember();

        static void CallLowMemory();
        static void CallLogCallback(ManagedString* logString, ManagedString* stackTrace, LogType type, bool invokedOnMainThread);
        static bool Internal_ApplicationWantsToQuit();
        static void Internal_ApplicationQuit();
        static void InvokeOnBeforeRender();
        ZELKO_MANAGED_CLASS();
    };

    // The callbacks run before rendering, in order; the list object is also their lock.
    struct BeforeRenderList : ManagedObject
    {
        struct OrderedCallback
        {
            int32_t order;
            System::Delegate* callback;
            ZELKO_MANAGED_CLASS();
        };
        struct OrderedCallbackList : ManagedList<OrderedCallback>
        {
            ZELKO_MANAGED_CLASS();
        };
        static OrderedCallbackList* s_List;
        static void StaticInitialize();
        static void Invoke();
        ZELKO_MANAGED_CLASS();
    };

    // Wraps the engine's boot options; a zero handle is refused.
    struct BootConfigData : ManagedObject
    {
        void* m_Ptr;
        void Ctor(void* nativeHandle);
        static BootConfigData* WrapBootConfigData(void* nativeHandle);
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(BootConfigData, m_Ptr) == 16, "the handle is the first field");
}
