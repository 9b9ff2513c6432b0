#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

struct RTTI;
class Object;

enum MessageOptions
{
    kMessageSendToScripts = 1,
    kMessageDontSendToDisabled = 4,
    kMessageMask = 8
};

// One engine message: a static record constructed at program load with id -1, numbered once at
// engine start; afterwards read-only. A message is identified by the address of its record.
// Definition, numbering and sending are main-thread only.
struct MessageDefinition
{
    const char* name;
    const char* scriptingParameterTypeName;
    const RTTI* parameterType;
    int32_t options;
    int32_t id;
    // Links the definitions at program load, before any allocator is ready; the message list is
    // built from this chain at start-up.
    MessageDefinition* nextDefined;

    MessageDefinition(const char* messageName, int32_t messageOptions, const RTTI* parameter = nullptr,
                      const char* scriptingParameterType = nullptr);
};

// What a sender passes with a message.
struct MessageData
{
    const RTTI* type = nullptr;
    union
    {
        intptr_t intValue;
        float floatValue;
        bool boolValue;
        Object* objectValue;
        uint64_t raw = 0;
    };
    void* extra = nullptr;

    static MessageData None() { return MessageData(); }
    static MessageData FromObject(Object* object, const RTTI* type);
    static MessageData FromInt(int value, const RTTI* type);
};

typedef dynamic_array<MessageDefinition*> MessageList;

// Start-up: builds the message list from every defined record (first initializer pass). Cleanup
// frees it again. Main thread.
void InitializeMessageList();
void CleanupMessageList();
MessageList& GetMessageList();
int GetMaskMessageCount();
// Numbers the listed messages: conflicts logged, sorted mask messages first, then by name.
void CheckMessageDefinitionConflicts();

// The messages of the game-object core.
extern MessageDefinition kLayersChanged;
extern MessageDefinition kCullSceneChanged;
extern MessageDefinition kDidAddComponent;
extern MessageDefinition kDidRemoveComponent;
