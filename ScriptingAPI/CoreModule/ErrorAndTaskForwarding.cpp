/*
 * Connects managed errors, console output and posted callbacks to the engine through internal
 * calls and runtime hooks. An unhandled exception is logged link by link and then reported to the
 * engine; console text passes through the writer's overloads into one call that writes to the
 * engine's log. Posted callbacks wait in a locked queue until ExecuteTasks finds this context
 * current on its thread and runs a batch. RegisterUECatcher, InitializeSynchronizationContext and
 * ClassLibraryInitializer::Init must each run before their channel works, and none of them calls
 * another. The registrations at the end expose the classes to the managed runtime.
 */
#include "ScriptingAPI/CoreModule/ErrorAndTaskForwarding.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"
#define CORLIB "mscorlib.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // Takes the type name, message and stack trace, in that order, or three nulls when there
        // is no System.Exception to describe.
        ManagedInternalCall<void(Ptr, Ptr, Ptr)> s_NativeUnhandledExceptionHandler(
            "ZelkoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,System.String)");
        ManagedInternalCall<void(Ptr)> s_WriteStringToZelkoLogImpl("ZelkoEngine.ZelkoLogWriter::WriteStringToZelkoLogImpl(System.String)");
        // The engine log's exception entry.
        ManagedInternalCall<void(Ptr, Ptr)> s_LogException(
            "ZelkoEngine.DebugLogHandler::Internal_LogException(System.Exception,ZelkoEngine.Object)");
    }

    System::UnhandledExceptionEventHandler* UnhandledExceptionHandler::s_Handler = nullptr;

    void UnhandledExceptionHandler::RegisterUECatcher()
    {
        // Only the delegate is cached, and the static field keeps hold of it. The subscription
        // below is not conditional: it runs on every call.
        if (s_Handler == nullptr)
            s_Handler = static_cast<System::UnhandledExceptionEventHandler*>(System::CreateManagedDelegateByName(
                &System::UnhandledExceptionEventHandler::s_ManagedClass, nullptr, &UnhandledExceptionHandler::s_ManagedClass,
                "OnUnhandledException"));
        System::AppDomain::get_CurrentDomain()->add_UnhandledException(s_Handler);
    }

    void UnhandledExceptionHandler::OnUnhandledException(ManagedObject*, System::UnhandledExceptionEventArgs* arguments)
    {
        ManagedObject* object = arguments != nullptr ? arguments->m_Exception : nullptr;
        // The managed side may hand over no arguments, no object, or an object that doesn't derive
        // from System.Exception. None of these can be read as an exception, so nothing is logged,
        // but the engine is still notified.
        if (object == nullptr || !ManagedClassHasParent(object->klass, &System::Exception::s_ManagedClass))
        {
            s_NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
            return;
        }
        auto* exception = static_cast<System::Exception*>(object);
        // Logging comes first, so the whole chain is already in the log when the engine's handler
        // runs. That handler receives the details of the outermost exception only.
        LogExceptionChain(exception);
        s_NativeUnhandledExceptionHandler(System::TypeOperations::get_FullName(System::TypeOperations::GetTypeOfObject(exception)),
                                          exception->get_Message(), exception->get_StackTrace());
    }

    void UnhandledExceptionHandler::LogExceptionChain(System::Exception* exception)
    {
        // An exception A wrapping B wrapping C gives three entries, A first. The null second
        // argument means that no engine object is linked to the entry.
        for (; exception != nullptr; exception = exception->m_InnerException)
            s_LogException(exception, nullptr);
    }

    // ---- log writer --------------------------------------------------------------------------

    void ZelkoLogWriter::Init()
    {
        auto* writer = static_cast<ZelkoLogWriter*>(AllocateManagedObject(&ZelkoLogWriter::s_ManagedClass));
        if (writer == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "log writer");
        writer->Ctor();
        // From here on, console output arrives at the Write overloads registered below.
        System::Console::SetOut(writer);
    }

    // All three Write overloads end here. A null string is dropped without an error, so writing
    // null to the console prints nothing.
    void ZelkoLogWriter::WriteStringToZelkoLog(ManagedString* text)
    {
        if (text != nullptr)
            s_WriteStringToZelkoLogImpl(text);
    }

    System::Text::Encoding* ZelkoLogWriter::get_Encoding() { return System::Text::Encoding::get_UTF8(); }

    void ZelkoLogWriter::WriteCharacter(char16_t value) { WriteStringToZelkoLog(NewManagedStringUtf16(&value, 1)); }

    void ZelkoLogWriter::WriteString(ManagedString* value) { WriteStringToZelkoLog(value); }

    void ZelkoLogWriter::WriteRange(ManagedArray* buffer, int32_t index, int32_t count)
    {
        if (buffer == nullptr)
            RaiseManagedException(CreateManagedException(&System::ArgumentNullException::s_ManagedClass, "value"));
        // The sum is taken in 64 bits because index 1 with count 2147483647 would overflow 32
        // bits. With 10 characters, index 8 and count 3 give 11 and raise for "length", while
        // index 10 and count 0 pass as an empty range. A negative index is reported ahead of a bad
        // count. The argument names are those of System.String's character-array constructor, not
        // this method's own.
        if (index < 0 || count < 0 || int64_t(index) + count > buffer->length)
            RaiseManagedException(CreateManagedException(&System::ArgumentOutOfRangeException::s_ManagedClass,
                                                         index < 0 ? "startIndex" : "length"));
        // The cast comes before the addition, so index counts UTF-16 units, not bytes.
        WriteStringToZelkoLog(NewManagedStringUtf16(static_cast<const char16_t*>(buffer->Elements()) + index, count));
    }

    // ---- synchronization context ---------------------------------------------------------------

    void PostedWork::Invoke()
    {
        // Post accepts a null callback, so the error appears only here, when the request is run.
        if (m_Callback == nullptr)
            RaiseManagedNullReference();
        m_Callback->Invoke(m_State);
    }

    // The queue must exist before the context is used, since Post and RunPending lock on it as
    // well as store in it.
    void ZelkoSynchronizationContext::Ctor()
    {
        m_AsyncWorkQueue = static_cast<PostedWorkQueue*>(AllocateManagedObject(&PostedWorkQueue::s_ManagedClass));
        if (m_AsyncWorkQueue == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "work queue");
        m_AsyncWorkQueue->Grow(kInitialCapacity);
        SynchronizationContext::Ctor();
    }

    void ZelkoSynchronizationContext::Post(System::Threading::SendOrPostCallback* callback, ManagedObject* state)
    {
        // Appending may make the queue grow, so it must not overlap with a pass that is taking
        // requests out. The callback isn't run here, even when the poster is on the main thread.
        System::Threading::ManagedMonitorScope lock(m_AsyncWorkQueue);
        m_AsyncWorkQueue->Enqueue(PostedWork{callback, state});
    }

    void ZelkoSynchronizationContext::RunPending()
    {
        ManagedArray* taken = nullptr;
        int32_t count = 0;
        {
            System::Threading::ManagedMonitorScope lock(m_AsyncWorkQueue);
            count = m_AsyncWorkQueue->get_Count();
            if (count == 0)
                return;
            // Managed memory, so the collector sees the requests while they run.
            taken = NewManagedArray(&PostedWork::s_ManagedClass, count);
            // Raising at this point loses nothing, because no request has left the queue yet.
            if (taken == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "posted work");
            // The lock has been held since the count was read, so the queue still has at least
            // that many entries.
            for (int32_t i = 0; i < count; ++i)
                taken->At<PostedWork>(i) = m_AsyncWorkQueue->Dequeue();
        }
        for (int32_t i = 0; i < count; ++i)
        {
            try
            {
                taken->At<PostedWork>(i).Invoke();
            }
            catch (const ManagedExceptionThrow&)
            {
                // The lock was released before the callbacks ran, and other threads may have
                // posted since, so it has to be taken again.
                System::Threading::ManagedMonitorScope lock(m_AsyncWorkQueue);
                // If the second of five requests raises, i is 1 and 5 - 1 - 1 = 3 requests go
                // back, starting at index 2. They land ahead of anything posted meanwhile, which
                // keeps posting order. The request that raised is not put back, so it isn't
                // retried.
                m_AsyncWorkQueue->RequeueAtFront(&taken->At<PostedWork>(i + 1), count - i - 1);
                throw;
            }
        }
    }

    void ZelkoSynchronizationContext::InitializeSynchronizationContext()
    {
        // A context of any type that is already current stays in place, so a repeated call changes
        // nothing. The current context belongs to the calling thread, so this must run on the
        // thread that will call ExecuteTasks.
        if (System::Threading::SynchronizationContext::get_Current() != nullptr)
            return;
        auto* context = static_cast<ZelkoSynchronizationContext*>(AllocateManagedObject(&ZelkoSynchronizationContext::s_ManagedClass));
        if (context == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "synchronization context");
        // The constructor runs before the context is published, so no one can post to it while it
        // has no queue.
        context->Ctor();
        System::Threading::SynchronizationContext::SetSynchronizationContext(context);
    }

    void ZelkoSynchronizationContext::ExecuteTasks()
    {
        System::Threading::SynchronizationContext* current = System::Threading::SynchronizationContext::get_Current();
        // Compares the exact class, which is enough for a type registered as sealed and is what
        // makes the cast valid. With another kind of context, or none, the call does nothing.
        if (current != nullptr && current->klass == &ZelkoSynchronizationContext::s_ManagedClass)
            static_cast<ZelkoSynchronizationContext*>(current)->RunPending();
    }

    void ClassLibraryInitializer::Init()
    {
        ZelkoLogWriter::Init();
    }
}

using namespace ZelkoEngine;

// RegisterUECatcher looks up OnUnhandledException by its name as text, so renaming the method
// means changing that string too.
ZELKO_BEGIN_MANAGED_CLASS(UnhandledExceptionHandler, CORE_MODULE, "ZelkoEngine", "UnhandledExceptionHandler", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_STATIC_FIELD(UnhandledExceptionHandler::s_Handler, "s_Handler", kManagedFieldPrivate)
    ZELKO_METHOD(RegisterUECatcher, kManagedMethodPrivate)
    ZELKO_METHOD(OnUnhandledException, kManagedMethodPrivate)
    ZELKO_METHOD(LogExceptionChain, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoLogWriter, CORE_MODULE, "ZelkoEngine", "ZelkoLogWriter", System::IO::TextWriter)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(WriteStringToZelkoLog, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Encoding, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::WriteCharacter, "Write", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD_NAMED(&Self::WriteString, "Write", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD_NAMED(&Self::WriteRange, "Write", kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ManagedClass PostedWork::s_ManagedClass;
// Written out with the underlying macro because this is a value type nested in the context class.
// The first size includes the 16-byte object header, the second is the bare value: with two 8-byte
// pointers, 32 and 16.
ZELKO_MANAGED_REGISTRATION_(PostedWork, &PostedWork::s_ManagedClass, nullptr, "", "PostedWork", &ManagedCore::g_ValueType,
                            &ZelkoSynchronizationContext::s_ManagedClass, kManagedTypeValueType,
                            static_cast<int32_t>(16 + sizeof(PostedWork)), static_cast<int32_t>(sizeof(PostedWork)))
    ZELKO_FIELD(m_Callback, kManagedFieldPrivate)
    ZELKO_FIELD(m_State, kManagedFieldPrivate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PostedWorkQueue, CORLIB, "System.Collections.Generic", "Queue`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_QUEUE_MEMBERS(&PostedWork::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoSynchronizationContext, CORE_MODULE, "ZelkoEngine", "ZelkoSynchronizationContext",
                          System::Threading::SynchronizationContext)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_FIELD(m_AsyncWorkQueue, kManagedFieldPrivate | kManagedFieldInitOnly)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Post, kManagedMethodPublic)
    ZELKO_METHOD(RunPending, kManagedMethodPrivate)
    ZELKO_METHOD(InitializeSynchronizationContext, kManagedMethodPrivate)
    ZELKO_METHOD(ExecuteTasks, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ClassLibraryInitializer, CORE_MODULE, "ZelkoEngine", "ClassLibraryInitializer", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(Init, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
