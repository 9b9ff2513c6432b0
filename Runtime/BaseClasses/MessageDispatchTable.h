#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/Utilities/DynamicArray.h"

typedef void (*MessageHandler)(Object* receiver, int32_t messageID, MessageData* data);
typedef bool (*MessageDefaultProbe)(Object* receiver, int32_t messageID);

// Which class handles which message: per class row the handlers by message id, a default handler
// and its probe; after Build a bit matrix answers "does class row handle message id" with one bit
// test. Filled on the main thread at start-up; read without locks afterwards.
class MessageDispatchTable
{
public:
    struct Row
    {
        dynamic_array<MessageHandler> handlers{kMemPermanent};
        dynamic_array<const RTTI*> parameterTypes{kMemPermanent};
        MessageHandler defaultHandler = nullptr;
        MessageDefaultProbe defaultProbe = nullptr;
    };

    void Init(const RTTI* rootType);
    void AddHandler(const RTTI& type, const MessageDefinition& message, MessageHandler handler, const RTTI* handlerParameterType);
    void SetDefaultHandler(const RTTI& type, MessageHandler handler, MessageDefaultProbe probe);
    void Build();
    void Clear();

    bool HasHandler(uint32_t row, const MessageDefinition& message) const
    {
        uint32_t bit = row + m_ClassCount * uint32_t(message.id);
        return row < m_ClassCount && uint32_t(message.id) < m_MessageCount && (m_HandledBits[bit / 32] >> (bit % 32)) & 1;
    }
    void Dispatch(Object* receiver, uint32_t row, const MessageDefinition& message, MessageData& data) const;
    // True when the row takes the message by its own handler or by a default handler whose probe agrees.
    bool CanRowReceive(Object* receiver, uint32_t row, const MessageDefinition& message) const;
    MessageDefinition* GetMessage(int32_t id) const;
    uint32_t GetClassCount() const { return m_ClassCount; }
    uint32_t GetMessageCount() const { return m_MessageCount; }

private:
    Row& RowFor(const RTTI& type);

    const RTTI* m_RootType = nullptr;
    dynamic_array<uint32_t> m_HandledBits{kMemPermanent};
    dynamic_array<Row> m_Rows{kMemPermanent};
    uint32_t m_ClassCount = 0;
    uint32_t m_MessageCount = 0;
};

MessageDispatchTable& GetMessageDispatchTable();

// Delivers to the object itself when its class handles the message.
void SendMessageToObject(Object* object, const MessageDefinition& message, MessageData& data);
