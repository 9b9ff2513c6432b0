// Raising, creating and describing managed exceptions, and the managed form of stack traces.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
    constexpr int kMaxFrames = 64;

    System::Exception* AsException(const ManagedObject* object)
    {
        if (object == nullptr || !ManagedClassHasParent(object->klass, &System::Exception::s_ManagedClass))
            return nullptr;
        return static_cast<System::Exception*>(const_cast<ManagedObject*>(object));
    }

    // Frames that belong to the runtime's own machinery are left out of managed traces.
    bool IsRuntimeFrame(const char* demangled)
    {
        static const char* const kPrefixes[] = {"RaiseManaged", "ManagedInvocationDetail::", "CaptureManagedStackTrace",
                                                "BindManagedInternalCall", "ManagedInternalCall<", "CaptureFrames",
                                                "RaiseScripting", "RaiseSystemException"};
        for (const char* prefix : kPrefixes)
            if (std::strncmp(demangled, prefix, std::strlen(prefix)) == 0)
                return true;
        return false;
    }

    bool IsInvocationBoundary(const char* demangled)
    {
        return std::strncmp(demangled, "InvokeManagedMethod(", 20) == 0;
    }

    void ReplaceAll(std::string& text, const char* from, const char* to)
    {
        size_t fromLength = std::strlen(from);
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + std::strlen(to)))
            text.replace(at, fromLength, to);
    }

    // "Game::Player::Jump(int, float)" becomes "Game.Player:Jump(int,float)".
    std::string ManagedFormOfCppName(const char* demangled)
    {
        std::string name(demangled);
        size_t open = name.find('(');
        std::string qualified = name.substr(0, open);
        std::string parameters = open != std::string::npos ? name.substr(open) : "()";
        size_t close = parameters.rfind(')');
        if (close != std::string::npos)
            parameters.erase(close + 1);
        ReplaceAll(parameters, ", ", ",");
        ReplaceAll(parameters, "::", ".");
        size_t last = qualified.rfind("::");
        if (last == std::string::npos)
            return qualified + parameters;
        std::string owner = qualified.substr(0, last);
        ReplaceAll(owner, "::", ".");
        return owner + ":" + qualified.substr(last + 2) + parameters;
    }

    std::string ManagedFormOfMethod(const ManagedMethod* method)
    {
        char owner[512] = {};
        AppendManagedClassFullName(method->declaringClass, owner, sizeof(owner));
        std::string text = owner;
        text += ':';
        text += method->name;
        text += '(';
        for (int i = 0; i < method->ParameterCount(); ++i)
        {
            if (i > 0)
                text += ',';
            char* typeName = GetManagedTypeFullName(method->parameterTypes[i]);
            text += typeName;
            FreeManagedRuntimeMemory(typeName);
        }
        text += ')';
        return text;
    }

    // What a return address resolves to: the registered method whose code holds it, or else the
    // function's (demangled) name; "found" false when the address lies in no named function.
    struct FrameSymbol
    {
        bool found = false;
        const ManagedMethod* method = nullptr;
        std::string name;
    };

    // dladdr scans the program's whole dynamic symbol table (every symbol is exported), far too
    // slow for the stack text of every line a script logs, so each return address is resolved
    // once. Code addresses keep their meaning while the process runs (nothing is unloaded), so the
    // table lives until the process ends, like the metadata it points into. Any thread.
    struct FrameSymbolCache
    {
        std::mutex mutex;
        std::unordered_map<const void*, FrameSymbol> symbols;
    };

    FrameSymbol ResolveFrame(const void* address)
    {
        static FrameSymbolCache* cache = new FrameSymbolCache(); // lives until the process ends
        {
            std::lock_guard<std::mutex> lock(cache->mutex);
            auto found = cache->symbols.find(address);
            if (found != cache->symbols.end())
                return found->second;
        }
        FrameSymbol symbol;
        // A return address may lie just past its function when the call was the last instruction.
        Dl_info info;
        if (dladdr(static_cast<const char*>(address) - 1, &info) != 0 && info.dli_sname != nullptr)
        {
            symbol.found = true;
            symbol.method = FindManagedMethodByCode(info.dli_saddr);
            if (symbol.method == nullptr)
            {
                int status = 0;
                char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                symbol.name = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
                free(demangled);
            }
        }
        std::lock_guard<std::mutex> lock(cache->mutex);
        cache->symbols.emplace(address, symbol);
        return symbol;
    }

    // The registered methods among the frames, innermost first, up to the invocation boundary.
    std::vector<const ManagedMethod*> MethodsOfFrames(void* const* frames, int count)
    {
        std::vector<const ManagedMethod*> methods;
        for (int i = 0; i < count; ++i)
        {
            const FrameSymbol symbol = ResolveFrame(frames[i]);
            if (!symbol.found)
                continue;
            if (symbol.method != nullptr)
                methods.push_back(symbol.method);
            else if (IsInvocationBoundary(symbol.name.c_str()))
                break;
        }
        return methods;
    }

    std::string RenderFrames(void* const* frames, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
        {
            const FrameSymbol symbol = ResolveFrame(frames[i]);
            if (!symbol.found)
                continue;
            if (symbol.method != nullptr)
            {
                text += ManagedFormOfMethod(symbol.method);
                text += '\n';
                continue;
            }
            const char* name = symbol.name.c_str();
            if (IsInvocationBoundary(name))
                break;
            if (!IsRuntimeFrame(name))
            {
                text += ManagedFormOfCppName(name);
                text += '\n';
            }
        }
        return text;
    }

    __attribute__((noinline)) int CaptureFrames(void** frames, int capacity)
    {
        return backtrace(frames, capacity);
    }
}

ManagedExceptionThrow::ManagedExceptionThrow(ManagedObject* exception) : m_Handle(NewManagedGCHandle(exception)) {}

ManagedExceptionThrow::ManagedExceptionThrow(const ManagedExceptionThrow& other)
    : m_Handle(NewManagedGCHandle(other.GetException()))
{
}

ManagedExceptionThrow::~ManagedExceptionThrow()
{
    FreeManagedGCHandle(m_Handle);
}

ManagedObject* ManagedExceptionThrow::GetException() const
{
    return GetManagedGCHandleTarget(m_Handle);
}

void RaiseManagedException(ManagedObject* exception)
{
    if (exception == nullptr)
        exception = CreateManagedException(&System::NullReferenceException::s_ManagedClass, "");
    if (System::Exception* managed = AsException(exception); managed != nullptr && managed->m_NativeFrames == nullptr)
    {
        void* frames[kMaxFrames];
        int count = CaptureFrames(frames, kMaxFrames);
        ManagedArray* array = NewManagedArray(&ManagedCore::g_IntPtr, count);
        if (array != nullptr)
        {
            std::memcpy(array->Elements(), frames, sizeof(void*) * static_cast<size_t>(count));
            managed->m_NativeFrames = static_cast<ManagedArrayOf<void*>*>(array);
        }
    }
    throw ManagedExceptionThrow(exception);
}

void RaiseManagedArgumentNull(const char* parameterName)
{
    ManagedObject* exception = CreateManagedException(&System::ArgumentNullException::s_ManagedClass, "Value cannot be null.");
    if (exception != nullptr)
        static_cast<System::ArgumentException*>(exception)->m_ParamName =
            NewManagedString(parameterName, std::strlen(parameterName));
    RaiseManagedException(exception);
}

ManagedObject* CreateManagedException(ManagedClass* exceptionClass, const char* message)
{
    if (!ManagedClassHasParent(exceptionClass, &System::Exception::s_ManagedClass))
        exceptionClass = &System::Exception::s_ManagedClass;
    ManagedObject* exception = AllocateManagedObject(exceptionClass);
    if (exception == nullptr)
        return nullptr;
    ManagedString* text = message != nullptr ? NewManagedString(message, std::strlen(message)) : nullptr;
    // The nearest constructor from a message, so that a class's own one (which may set its
    // result code) runs also for exceptions the engine creates by name.
    for (const ManagedClass* klass = exceptionClass; klass != nullptr; klass = klass->parent)
        for (const ManagedMethod& method : klass->methods)
            if (std::strcmp(method.name, ".ctor") == 0 && method.ParameterCount() == 1 && method.function != nullptr &&
                method.parameterTypes[0]->klass == &ManagedCore::g_String && !method.parameterTypes[0]->byReference)
            {
                reinterpret_cast<void (*)(void*, ManagedString*)>(method.function)(exception, text);
                return exception;
            }
    static_cast<System::Exception*>(exception)->m_Message = text;
    return exception;
}

ManagedObject* CreateManagedExceptionByName(const char* namespaze, const char* name, const char* message)
{
    return CreateManagedException(FindManagedClass(GetManagedCorlibImage(), namespaze, name), message);
}

void RaiseManagedExceptionByName(const char* namespaze, const char* name, const char* message)
{
    RaiseManagedException(CreateManagedExceptionByName(namespaze, name, message));
}

void RaiseManagedNullReference()
{
    RaiseManagedException(CreateManagedException(&System::NullReferenceException::s_ManagedClass,
                                                 "Object reference not set to an instance of an object"));
}

void RaiseManagedNullArgument(int index)
{
    char message[64];
    snprintf(message, sizeof(message), "Argument %d has no value", index);
    RaiseManagedException(CreateManagedException(&System::ArgumentNullException::s_ManagedClass, message));
}

std::string GetManagedExceptionStackTrace(const ManagedObject* exception)
{
    System::Exception* managed = AsException(exception);
    if (managed == nullptr || managed->m_NativeFrames == nullptr)
        return std::string();
    ManagedArray* frames = managed->m_NativeFrames;
    // The first frame is the raise itself.
    return RenderFrames(static_cast<void* const*>(frames->Elements()) + 1, frames->length - 1);
}

std::string CaptureManagedStackTrace()
{
    void* frames[kMaxFrames];
    int count = CaptureFrames(frames, kMaxFrames);
    return RenderFrames(frames + 1, count - 1);
}

std::vector<const ManagedMethod*> GetManagedExceptionMethods(const ManagedObject* exception)
{
    System::Exception* managed = AsException(exception);
    if (managed == nullptr || managed->m_NativeFrames == nullptr || managed->m_NativeFrames->length == 0)
        return {};
    ManagedArray* frames = managed->m_NativeFrames;
    return MethodsOfFrames(static_cast<void* const*>(frames->Elements()) + 1, frames->length - 1);
}

std::vector<const ManagedMethod*> CaptureManagedMethods()
{
    void* frames[kMaxFrames];
    int count = CaptureFrames(frames, kMaxFrames);
    return MethodsOfFrames(frames + 1, count - 1);
}

std::string GetManagedExceptionMessage(const ManagedObject* exception)
{
    System::Exception* managed = AsException(exception);
    if (managed == nullptr || managed->m_Message == nullptr)
        return std::string();
    std::string text(static_cast<size_t>(managed->m_Message->length) * 4, '\0');
    text.resize(ConvertManagedStringToUtf8(managed->m_Message, text.data()));
    return text;
}
