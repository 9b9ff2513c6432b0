#pragma once
// The managed side of the runtime's error and output channels: the unhandled-exception catcher
// that logs an exception chain and tells the engine, the log writer that console output is
// redirected to, the main thread's synchronization context whose posted work the engine runs in
// ExecuteTasks, and the class library's start-up hook. Post may be called from any thread;
// everything else runs where the engine calls it (the main thread).
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"

namespace ZelkoEngine
{
    struct UnhandledExceptionHandler : ManagedObject
    {
        // Made by the first RegisterUECatcher, null before.
        static System::UnhandledExceptionEventHandler* s_Handler;

        static void RegisterUECatcher();
        static void OnUnhandledException(ManagedObject* sender, System::UnhandledExceptionEventArgs* arguments);
        // The exception, then each inner exception in turn, as exception entries of the log.
        static void LogExceptionChain(System::Exception* exception);
        ZELKO_MANAGED_CLASS();
    };

    // Writes everything to the engine's console output as UTF-8, unchanged and without an
    // added line end.
    struct ZelkoLogWriter : System::IO::TextWriter
    {
        static void Init();
        void Ctor() {}
        static void WriteStringToZelkoLog(ManagedString* text);
        System::Text::Encoding* get_Encoding();
        void WriteCharacter(char16_t value);
        void WriteString(ManagedString* value);
        void WriteRange(ManagedArray* buffer, int32_t index, int32_t count);
        ZELKO_MANAGED_CLASS();
    };

    struct ZelkoSynchronizationContext;

    // One posted request.
    struct PostedWork
    {
        System::Threading::SendOrPostCallback* m_Callback;
        ManagedObject* m_State;

        void Invoke();
        ZELKO_MANAGED_CLASS();
    };

    struct PostedWorkQueue : ManagedQueue<PostedWork>
    {
        ZELKO_MANAGED_CLASS();
    };

    // The queue object is also the lock that guards it, held for one append or for taking the
    // requests of one pass; the callbacks run after it is released, so a thread that posts is
    // never held up by them.
    struct ZelkoSynchronizationContext : System::Threading::SynchronizationContext
    {
        PostedWorkQueue* m_AsyncWorkQueue;

        static constexpr int32_t kInitialCapacity = 20;

        void Ctor();
        void Post(System::Threading::SendOrPostCallback* callback, ManagedObject* state);
        // Runs the requests queued when it starts, in posting order; requests posted meanwhile
        // wait for the next pass. When a callback raises, the requests of the pass not yet run
        // go back to the front of the queue and the exception travels on.
        void RunPending();
        static void InitializeSynchronizationContext();
        static void ExecuteTasks();
        ZELKO_MANAGED_CLASS();
    };

    struct ClassLibraryInitializer : ManagedObject
    {
        // Installs the log writer as the console's output.
        static void Init();
        ZELKO_MANAGED_CLASS();
    };
}
