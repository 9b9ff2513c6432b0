#pragma once
#include <cstdint>
#include <mutex>
#include <vector>
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class GameObject;

// One argument of a message to a named object: kind 2 integer, 3 float, 4 string, 5 array of
// values; any other kind is no argument.
struct SendMessageValue
{
    enum Kind
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5
    };
    int32_t kind = kNone;
    int32_t integer = 0;
    float real = 0.0f;
    core::string text;
    std::vector<SendMessageValue> array;
};

// Messages addressed by name: each entry names a game object (a path as the object search reads
// it: a leading "/" from the scene roots, otherwise any active object whose path ends so), a
// script method and one argument. Any thread adds entries; once per frame the player loop drains
// the queue on the main thread. The drain takes the entries out under the lock and delivers them
// after unlocking, so a receiver that queues a message neither waits on the lock nor changes the
// entries being walked: its message arrives at the next drain.
class SendMessageQueue
{
public:
    void Add(const char* objectName, const char* methodName, const SendMessageValue& value);
    // Delivers the entries queued before the call, in order. An object that is not found or that
    // has no receiver is reported on the console; the other entries are still delivered.
    void Drain();
    size_t GetCount();
    void Clear();

private:
    struct Entry
    {
        core::string objectName;
        core::string methodName;
        SendMessageValue value;
    };
    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

SendMessageQueue& GetSendMessageQueue();
// The player-loop step: drains the process's queue.
void SendMessage(SendMessageQueue& queue);
// A managed value of the argument: a boxed int or float, a string, an object array; null for no
// argument and beyond ten levels of nested arrays.
ScriptingObjectPtr ToScriptingValue(const SendMessageValue& value);

// How the drain hands a message to the object's scripts: true when a script received it. The
// default calls the scripts' method by name; tests put a recorder in its place (null restores).
typedef bool (*SendMessageReceiver)(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
void SetSendMessageReceiver(SendMessageReceiver receiver);
