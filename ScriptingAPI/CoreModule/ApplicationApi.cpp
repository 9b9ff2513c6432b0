/*
 * Carries script log calls through a filtering logger to a handler that hands them to the engine,
 * raises the application's events, runs the before-render callbacks and wraps boot configuration
 * handles. Debug's static initializer builds one handler and one logger; the Debug methods all go
 * through that logger, which applies its filter and then calls the handler through its interface.
 * The event methods read static delegate fields in which null means that nobody listens. Debug's
 * logger and the before-render list exist only after their class initializers have run, so the
 * code that uses them makes sure of that first. The tables at the end describe the types to the
 * managed runtime.
 */
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/SceneManagementApi.h"
#include "ScriptingAPI/SharedInternalsModule/SharedFormat.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

// The assembly name for the types registered below, apart from the callback list, which is
// registered as a List`1 of mscorlib.dll.
#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // Each call is bound by its full managed signature, so the text must match the name the
        // engine registers. Script objects pass as plain ManagedObject pointers, and results are
        // cast back by the wrappers below.
        ManagedInternalCall<void(int32_t, Ptr, Ptr)> s_InternalLog(
            "ZelkoEngine.DebugLogHandler::Internal_Log(ZelkoEngine.LogType,System.String,ZelkoEngine.Object)");
        ManagedInternalCall<void(Ptr, Ptr)> s_InternalLogException(
            "ZelkoEngine.DebugLogHandler::Internal_LogException(System.Exception,ZelkoEngine.Object)");
        ManagedInternalCall<void()> s_Quit("ZelkoEngine.Application::Quit()");
        ManagedInternalCall<int32_t()> s_GetPlatform("ZelkoEngine.Application::get_platform()");
        ManagedInternalCall<Ptr()> s_GetPersistentDataPath("ZelkoEngine.Application::get_persistentDataPath()");
        ManagedInternalCall<void(Ptr)> s_OpenURL("ZelkoEngine.Application::OpenURL(System.String)");

        // The message travels as argument 0 and never as the format itself, so a message
        // containing text such as {1} is not read as a placeholder.
        const char kLogFormat[] = "{0}";
        // Stands in for a null message, on which ToString could not be called.
        const char kNullMessage[] = "Null";

        // The handler's operations through its interface, so any class implementing it serves.
        const ManagedMethod* HandlerMethod(const char* name)
        {
            // Takes the first method with the given name. That is enough because ILogHandler has
            // no overloads; a second LogFormat in its table would make the choice depend on table
            // order.
            for (const ManagedMethod& method : ILogHandler::s_ManagedClass.methods)
                if (std::strcmp(method.name, name) == 0)
                    return &method;
            // Reached only for a name the interface lacks. The two names asked for in this code,
            // LogFormat and LogException, are both in its table, and renaming one there means
            // changing it here as well.
            return nullptr;
        }

        // Makes a new managed string on each call. The length comes from strlen, so the text must
        // end in a zero character.
        ManagedString* Literal(const char* text) { return NewManagedString(text, int32_t(std::strlen(text))); }
    }

    // ---- handler and logger -------------------------------------------------------------------

    void DebugLogHandler::LogFormat(LogType logType, Object* context, ManagedString* format, ManagedArray* arguments)
    {
        // The format is expanded here, so the engine receives finished text and no arguments. The
        // cast checks nothing: the array must hold object references.
        Internal_Log(logType, SharedFormat::Format(format, static_cast<ManagedArrayOf<ManagedObject*>*>(arguments)), context);
    }

    // An exception is passed on as an object, not as text, so no formatting takes place.
    void DebugLogHandler::LogException(System::Exception* exception, Object* context) { Internal_LogException(exception, context); }
    void DebugLogHandler::Internal_Log(LogType level, ManagedString* message, Object* context)
    {
        // The engine call takes the log type as a 32-bit integer, which makes the enum's numeric
        // values part of the contract with the engine.
        s_InternalLog(static_cast<int32_t>(level), message, context);
    }
    void DebugLogHandler::Internal_LogException(System::Exception* exception, Object* context)
    {
        s_InternalLogException(exception, context);
    }

    // A new logger is enabled and filters at Log, so a type passes if its value is not above that
    // of Log, and exceptions pass by their own rule.
    void Logger::Ctor(ManagedObject* logHandler)
    {
        m_LogHandler = logHandler;
        m_LogEnabled = true;
        m_FilterLogType = LogType::Log;
    }

    // Decides in three steps: a disabled logger blocks everything, an exception then passes
    // whatever the filter is, and the other types are compared with the filter by value.
    bool Logger::IsLogTypeAllowed(LogType logType)
    {
        if (!m_LogEnabled)
            return false;
        // Has to come before the comparison, or the filter could hold back exceptions.
        if (logType == LogType::Exception)
            return true;
        // A filter of Exception lets only exceptions through, so it is excluded by name before the
        // values are compared. For other filters the limit is inclusive: with a filter of Warning,
        // a warning still passes.
        return m_FilterLogType != LogType::Exception && static_cast<int32_t>(logType) <= static_cast<int32_t>(m_FilterLogType);
    }

    void Logger::Log(LogType logType, ManagedObject* message) { Log(logType, message, nullptr); }

    // The filter is asked first, so a blocked message costs no array and its ToString, which may
    // be script code, is not run.
    void Logger::Log(LogType logType, ManagedObject* message, Object* context)
    {
        if (!IsLogTypeAllowed(logType))
            return;
        // One slot, matching the single placeholder in kLogFormat.
        ManagedArray* arguments = NewManagedArray(&ManagedCore::g_Object, 1);
        if (arguments == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "log arguments");
        // The message becomes text here, before the handler is called, so the handler sees a
        // string and not the original object.
        arguments->At<ManagedObject*>(0) = message != nullptr ? CallManagedToString(message) : Literal(kNullMessage);
        // Looked up once, on the first message that passes the filter, and kept. The entry belongs
        // to the interface and not to one handler class, so it stays right when the logger's
        // handler is replaced.
        static const ManagedMethod* const logFormat = HandlerMethod("LogFormat");
        CallManagedVirtual<void>(m_LogHandler, logFormat, logType, context, Literal(kLogFormat), arguments);
    }

    // Applies the same filter as Log but passes format and arguments on unexpanded; expanding them
    // is the handler's work, as DebugLogHandler::LogFormat does.
    void Logger::LogFormat(LogType logType, Object* context, ManagedString* format, ManagedArray* arguments)
    {
        if (!IsLogTypeAllowed(logType))
            return;
        static const ManagedMethod* const logFormat = HandlerMethod("LogFormat");
        CallManagedVirtual<void>(m_LogHandler, logFormat, logType, context, format, arguments);
    }

    void Logger::LogException(System::Exception* exception, Object* context)
    {
        // The enabled flag is the only test needed, because IsLogTypeAllowed lets exceptions
        // through whenever the logger is enabled.
        if (!m_LogEnabled)
            return;
        static const ManagedMethod* const logException = HandlerMethod("LogException");
        CallManagedVirtual<void>(m_LogHandler, logException, exception, context);
    }

    // ---- Debug --------------------------------------------------------------------------------

    Logger* Debug::s_Logger = nullptr;

    // Builds the pair behind the Debug methods. s_Logger is set last, so it never points to a
    // logger without its handler.
    void Debug::StaticInitialize()
    {
        auto* handler = static_cast<DebugLogHandler*>(AllocateManagedObject(&DebugLogHandler::s_ManagedClass));
        auto* logger = static_cast<Logger*>(AllocateManagedObject(&Logger::s_ManagedClass));
        // If either allocation fails, s_Logger stays null, and DefaultLogger turns that into a
        // null reference exception on use.
        if (handler == nullptr || logger == nullptr)
            return;
        logger->Ctor(handler);
        s_Logger = logger;
    }

    namespace
    {
        Logger* DefaultLogger()
        {
            // Reading a C++ static does not start the managed class initializer, so it is
            // requested here; without this the first log call could find no logger.
            EnsureManagedClassInitialized(&Debug::s_ManagedClass);
            if (Debug::s_Logger == nullptr)
                RaiseManagedNullReference();
            return Debug::s_Logger;
        }
    }

    // Hands out the shared logger itself, so a script that changes its handler, filter or enabled
    // flag changes what the Debug methods below do.
    Logger* Debug::get_unityLogger() { return DefaultLogger(); }
    void Debug::Log(ManagedObject* message) { DefaultLogger()->Log(LogType::Log, message); }
    void Debug::LogWarning(ManagedObject* message) { DefaultLogger()->Log(LogType::Warning, message); }
    void Debug::LogWarning(ManagedObject* message, Object* context) { DefaultLogger()->Log(LogType::Warning, message, context); }
    void Debug::LogError(ManagedObject* message) { DefaultLogger()->Log(LogType::Error, message); }
    void Debug::LogError(ManagedObject* message, Object* context) { DefaultLogger()->Log(LogType::Error, message, context); }
    // Takes the logger's exception path, which skips the type filter and the conversion to text.
    void Debug::LogException(System::Exception* exception) { DefaultLogger()->LogException(exception, nullptr); }

    // ---- Application --------------------------------------------------------------------------

    Application::LowMemoryCallback* Application::s_LowMemory = nullptr;
    // Called only for messages logged on the main thread, while the threaded handler below gets
    // messages from every thread; see CallLogCallback.
    Application::LogCallback* Application::s_LogCallbackHandler = nullptr;
    Application::LogCallback* Application::s_LogCallbackHandlerThreaded = nullptr;
    Application::WantsToQuitCallback* Application::s_WantsToQuit = nullptr;
    Application::QuittingCallback* Application::s_Quitting = nullptr;

    void Application::Quit() { s_Quit(); }
    int32_t Application::get_platform() { return s_GetPlatform(); }
    // The engine call returns an untyped object, and the cast relies on it being a string.
    ManagedString* Application::get_persistentDataPath() { return static_cast<ManagedString*>(s_GetPersistentDataPath()); }
    void Application::OpenURL(ManagedString* url) { s_OpenURL(url); }
    ManagedString* Application::get_activeSceneName() { return SceneManagement::SceneManager::GetActiveScene().get_name(); }

    void Application::LoadSceneByName(ManagedString* name)
    {
        SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(name, -1, false, true);
    }

    void Application::UnsupportedMember()
    {
        // Raises on every call, so control does not come back to the caller.
        RaiseManagedExceptionByName("System", "Exception", "This member is not supported on this platform.");
    }

    void Application::CallLowMemory()
    {
        // The field is read once into a local, so the delegate that was tested is the one invoked,
        // even if a handler changes the event meanwhile.
        if (LowMemoryCallback* handler = s_LowMemory)
            handler->Invoke();
    }

    // A message from the main thread goes to the plain handler first and then to the threaded one;
    // a message from another thread goes to the threaded one alone. A delegate present in both
    // fields therefore hears a main-thread message twice.
    void Application::CallLogCallback(ManagedString* logString, ManagedString* stackTrace, LogType type, bool invokedOnMainThread)
    {
        if (invokedOnMainThread)
            if (LogCallback* handler = s_LogCallbackHandler)
                handler->Invoke(logString, stackTrace, type);
        if (LogCallback* handler = s_LogCallbackHandlerThreaded)
            handler->Invoke(logString, stackTrace, type);
    }

    // Each handler is asked in turn; one that answers false ends the question, one that raises
    // an exception is logged and the others are still asked.
    bool Application::Internal_ApplicationWantsToQuit()
    {
        // With no handlers nobody objects, so the answer is yes.
        WantsToQuitCallback* handlers = s_WantsToQuit;
        if (handlers == nullptr)
            return true;
        // A combined delegate gives back a single result, so the entries are called one by one to
        // see each answer. Count and entries both come from the local taken above, not from the
        // field.
        const int32_t count = System::GetManagedDelegateCount(handlers);
        for (int32_t i = 0; i < count; ++i)
        {
            System::Delegate* one = System::GetManagedDelegateAt(handlers, i);
            // The class must match exactly. This check stands outside the try block, so its
            // exception leaves the method and is not logged as a handler's failure.
            if (one == nullptr || one->klass != &WantsToQuitCallback::s_ManagedClass)
                RaiseManagedExceptionByName("System", "InvalidCastException", "Specified cast is not valid.");
            try
            {
                // With handlers that answer true, false, true, the second ends the loop and the
                // third is not asked.
                if (!static_cast<WantsToQuitCallback*>(one)->Invoke())
                    return false;
            }
            catch (const ManagedExceptionThrow& thrown)
            {
                ManagedObject* exception = thrown.GetException();
                // Only objects descending from System::Exception can be given to LogException;
                // anything else is thrown on unchanged.
                if (exception == nullptr || !ManagedClassHasParent(exception->klass, &System::Exception::s_ManagedClass))
                    throw;
                // After logging, the loop goes on, so a handler that raises counts as not
                // objecting: if every handler raises, the method still returns true.
                Debug::LogException(static_cast<System::Exception*>(exception));
            }
        }
        return true;
    }

    void Application::Internal_ApplicationQuit()
    {
        // Only a notice with no result to collect, so the whole delegate is invoked at once, and
        // an exception from a handler is not caught here.
        if (QuittingCallback* handler = s_Quitting)
            handler->Invoke();
    }

    void Application::InvokeOnBeforeRender() { BeforeRenderList::Invoke(); }

    // ---- before-render list and boot options ---------------------------------------------------

    BeforeRenderList::OrderedCallbackList* BeforeRenderList::s_List = nullptr;

    void BeforeRenderList::StaticInitialize()
    {
        // A failed allocation leaves the list null, which Invoke reports as a null reference
        // exception.
        s_List = static_cast<OrderedCallbackList*>(AllocateManagedObject(&OrderedCallbackList::s_ManagedClass));
    }

    void BeforeRenderList::Invoke()
    {
        // The list is created by the class initializer, so that must have run before s_List is
        // read.
        EnsureManagedClassInitialized(&s_ManagedClass);
        OrderedCallbackList* list = s_List;
        if (list == nullptr)
            RaiseManagedNullReference();
        // The list object is its own lock and stays held during the callbacks, so another thread
        // that locks it waits until the whole pass is over.
        System::Threading::Monitor::Enter(list);
        // Releases the lock on every way out, including an exception from a callback. It is set up
        // only after Enter has returned, so it cannot release a lock that was not taken.
        struct Exit
        {
            ManagedObject* lock;
            ~Exit() { System::Threading::Monitor::Exit(lock); }
        } exit{list};
        // Calls run in stored order; the order value of an entry is not read here. The size is
        // read again on each turn, so an entry that a callback appends on this thread still runs
        // in the same pass.
        for (int32_t i = 0; i < list->m_Size; ++i)
        {
            // The delegate is copied out before the call, so it stays valid for this turn even if
            // the callback makes the list replace its item array.
            System::Delegate* callback = list->m_Items->At<OrderedCallback>(i).callback;
            if (callback != nullptr)
                System::InvokeManagedDelegate<void>(callback);
        }
    }

    void BootConfigData::Ctor(void* nativeHandle)
    {
        // The check comes before the store, so m_Ptr is never set to null here.
        if (nativeHandle == nullptr)
            RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass,
                                                         "BootConfigData pointer was null"));
        // Only the address is kept; nothing in this class's code here frees it.
        m_Ptr = nativeHandle;
    }

    // Allocation does not run the constructor, so it is called by hand. For a null handle it
    // raises, and the caller gets no wrapper.
    BootConfigData* BootConfigData::WrapBootConfigData(void* nativeHandle)
    {
        auto* data = static_cast<BootConfigData*>(AllocateManagedObject(&s_ManagedClass));
        if (data == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "BootConfigData");
        data->Ctor(nativeHandle);
        return data;
    }
}

using namespace ZelkoEngine;

// These tables fix the names by which the runtime knows the types, and a name may differ from the
// C++ one: s_LowMemory is registered as lowMemory and s_Quitting as quitting. Overloaded methods
// need a cast to pick one function, as with the two forms of LogWarning.
ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::LogType, CORE_MODULE, "ZelkoEngine", "LogType")
    ZELKO_ENUM_VALUE("Error", LogType::Error)
    ZELKO_ENUM_VALUE("Assert", LogType::Assert)
    ZELKO_ENUM_VALUE("Warning", LogType::Warning)
    ZELKO_ENUM_VALUE("Log", LogType::Log)
    ZELKO_ENUM_VALUE("Exception", LogType::Exception)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(ILogHandler, CORE_MODULE, "ZelkoEngine", "ILogHandler")
    ZELKO_ABSTRACT_METHOD(LogFormat, void(LogType, Object*, ManagedString*, ManagedArray*), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(LogException, void(System::Exception*, Object*), kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(ILogger, CORE_MODULE, "ZelkoEngine", "ILogger")
    ZELKO_INTERFACE(ILogHandler)
    ZELKO_ABSTRACT_METHOD(Log, void(LogType, ManagedObject*), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(Log, void(LogType, ManagedObject*, Object*), kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DebugLogHandler, CORE_MODULE, "ZelkoEngine", "DebugLogHandler", ManagedObject)
    ZELKO_INTERFACE(ILogHandler)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(LogFormat, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(LogException, kManagedMethodPublic)
    ZELKO_METHOD(Internal_Log, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_LogException, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Logger, CORE_MODULE, "ZelkoEngine", "Logger", ManagedObject)
    ZELKO_INTERFACE(ILogger)
    ZELKO_INTERFACE(ILogHandler)
    ZELKO_FIELD(m_LogHandler, kManagedFieldPrivate)
    ZELKO_FIELD(m_LogEnabled, kManagedFieldPrivate)
    ZELKO_FIELD(m_FilterLogType, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_logHandler, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_logHandler, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_logEnabled, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_logEnabled, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_filterLogType, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_filterLogType, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(IsLogTypeAllowed, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(LogType, ManagedObject*)>(&Self::Log), "Log", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(LogType, ManagedObject*, Object*)>(&Self::Log), "Log",
                       kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_VIRTUAL_METHOD(LogFormat, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(LogException, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Debug, CORE_MODULE, "ZelkoEngine", "Debug", ManagedObject)
    ZELKO_STATIC_FIELD(Debug::s_Logger, "s_Logger", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Debug::StaticInitialize)
    ZELKO_METHOD(get_unityLogger, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Log, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (*)(ManagedObject*)>(&Self::LogWarning), "LogWarning", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (*)(ManagedObject*, Object*)>(&Self::LogWarning), "LogWarning", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (*)(ManagedObject*)>(&Self::LogError), "LogError", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (*)(ManagedObject*, Object*)>(&Self::LogError), "LogError", kManagedMethodPublic)
    ZELKO_METHOD(LogException, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Application::LowMemoryCallback, Application, "LowMemoryCallback", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Application::LogCallback, Application, "LogCallback", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Application::WantsToQuitCallback, Application, "WantsToQuitCallback", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Application::QuittingCallback, Application, "QuittingCallback", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Application, CORE_MODULE, "ZelkoEngine", "Application", ManagedObject)
    ZELKO_STATIC_FIELD(Application::s_LowMemory, "lowMemory", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Application::s_LogCallbackHandler, "s_LogCallbackHandler", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Application::s_LogCallbackHandlerThreaded, "s_LogCallbackHandlerThreaded", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Application::s_WantsToQuit, "wantsToQuit", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Application::s_Quitting, "quitting", kManagedFieldPrivate)
    ZELKO_METHOD(Quit, kManagedMethodPublic)
    ZELKO_METHOD(get_platform, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_persistentDataPath, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(OpenURL, kManagedMethodPublic)
    ZELKO_METHOD(get_activeSceneName, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(LoadSceneByName, kManagedMethodPublic)
    ZELKO_METHOD(UnsupportedMember, kManagedMethodPublic)
    ZELKO_METHOD(CallLowMemory, kManagedMethodPrivate)
    ZELKO_METHOD(CallLogCallback, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_ApplicationWantsToQuit, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_ApplicationQuit, kManagedMethodPrivate)
    ZELKO_METHOD(InvokeOnBeforeRender, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(BeforeRenderList::OrderedCallback, CORE_MODULE, "ZelkoEngine", "OrderedCallback")
    ZELKO_FIELD(order, kManagedFieldPublic)
    ZELKO_FIELD(callback, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BeforeRenderList::OrderedCallbackList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_MANAGED_LIST_MEMBERS(&BeforeRenderList::OrderedCallback::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BeforeRenderList, CORE_MODULE, "ZelkoEngine", "BeforeRenderList", ManagedObject)
    ZELKO_STATIC_FIELD(BeforeRenderList::s_List, "s_List", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&BeforeRenderList::StaticInitialize)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BootConfigData, CORE_MODULE, "ZelkoEngine", "BootConfigData", ManagedObject)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD(WrapBootConfigData, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
