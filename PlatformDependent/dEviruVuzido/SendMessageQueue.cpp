/*
 * Carries messages from any thread to script methods on the main thread. Add stores a copy of the
 * names and the argument under the mutex; Drain swaps the whole list out, looks each object up by
 * path, converts the argument to a managed value and passes it to the current receiver. Managed
 * values are made at delivery time, so the queue itself holds plain C++ data.
 */
#include "PlatformDependent/dEviruVuzido/SendMessageQueue.h"
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Transform/Transform.h"

namespace
{
LazyStaticObject<SendMessageQueue> s_SendMessageQueue(kMemManager, "Shell", "SendMessageQueue", false);
SendMessageReceiver s_Receiver = &SendMessageFromScripting;
// Depth of ToScriptingValue calls in progress, a plain int without a lock, so conversion belongs
// on one thread. The outermost value runs at depth 1: an integer inside nine arrays is at depth 10
// and is converted, inside ten arrays it is at 11 and becomes null.
int s_Nesting = 0;

constexpr int kMaxNesting = 10;

ScriptingObjectPtr Box(const char* className, const void* value, size_t size)
{
    ScriptingClassPtr klass = GetCorlibClass("System", className);
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr boxed = NewScriptingObject(klass);
    // Copies raw bytes over the boxed payload, so size must match the managed type: 4 bytes for
    // both Int32 and Single.
    if (boxed != nullptr)
        memcpy(UnboxScriptingObject(boxed), value, size);
    return boxed;
}

ScriptingObjectPtr Convert(const SendMessageValue& value)
{
    switch (value.kind)
    {
        case SendMessageValue::kInteger:
            return Box("Int32", &value.integer, sizeof(value.integer));
        case SendMessageValue::kFloat:
            return Box("Single", &value.real, sizeof(value.real));
        case SendMessageValue::kString:
            return reinterpret_cast<ScriptingObjectPtr>(CreateScriptingStringWithLength(value.text.c_str(), value.text.size()));
        case SendMessageValue::kArray:
        {
            ScriptingClassPtr objectClass = GetCorlibClass("System", "Object");
            if (objectClass == nullptr)
                return nullptr;
            ScriptingArrayPtr array = NewScriptingArray(objectClass, sizeof(ScriptingObjectPtr), int32_t(value.array.size()));
            // Elements go through ToScriptingValue rather than Convert, because that is where the
            // depth is counted. An element of no known kind becomes a null slot, which keeps the
            // later indices in place.
            for (size_t i = 0; i < value.array.size(); ++i)
                SetScriptingArrayObjectElement(array, int32_t(i), ToScriptingValue(value.array[i]));
            return reinterpret_cast<ScriptingObjectPtr>(array);
        }
        default:
            return nullptr;
    }
}
}

void SendMessageQueue::Add(const char* objectName, const char* methodName, const SendMessageValue& value)
{
    // Built before locking, so the string and array copies don't hold up other threads. Null names
    // become empty strings.
    Entry entry{core::string(objectName != nullptr ? objectName : ""), core::string(methodName != nullptr ? methodName : ""), value};
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.push_back(std::move(entry));
}

void SendMessageQueue::Drain()
{
    std::vector<Entry> taken;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Leaves m_Entries empty, so GetCount during a drain counts just what was added since, and
        // Clear cannot withdraw messages already taken.
        taken.swap(m_Entries);
    }
    for (const Entry& entry : taken)
    {
        Transform* transform = FindGameObjectByPath(entry.objectName.c_str());
        if (transform == nullptr)
        {
            PrintfConsole("SendMessage: object %s not found!\n", entry.objectName.c_str());
            continue;
        }
        ScriptingObjectPtr value = ToScriptingValue(entry.value);
        if (!s_Receiver(transform->GetGameObject(), entry.methodName.c_str(), value))
            PrintfConsole("SendMessage: object %s does not have receiver for function %s!\n", entry.objectName.c_str(), entry.methodName.c_str());
    }
}

size_t SendMessageQueue::GetCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.size();
}

void SendMessageQueue::Clear()
{
    // Declared outside the locked scope so that the entries are destroyed after the mutex is
    // released.
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        dropped.swap(m_Entries);
    }
}

SendMessageQueue& GetSendMessageQueue()
{
    return s_SendMessageQueue.GetOrCreate();
}

void SendMessage(SendMessageQueue& queue)
{
    queue.Drain();
}

ScriptingObjectPtr ToScriptingValue(const SendMessageValue& value)
{
    ++s_Nesting;
    ScriptingObjectPtr result = s_Nesting > kMaxNesting ? nullptr : Convert(value);
    --s_Nesting;
    return result;
}

void SetSendMessageReceiver(SendMessageReceiver receiver)
{
    // Never stores null, which lets Drain call s_Receiver without a check.
    s_Receiver = receiver != nullptr ? receiver : &SendMessageFromScripting;
}
