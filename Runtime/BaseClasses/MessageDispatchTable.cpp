/*
 * Records which class handles which message and delivers messages by that record. Init numbers the
 * messages, AddHandler and SetDefaultHandler then fill one row per class, and Build copies
 * handlers down from base classes and condenses the result into a bit matrix. A send afterwards
 * tests one bit and calls the handler in the class's row. Rows are indexed by type index and slots
 * by message id, so both numberings must be settled before handlers are added.
 */
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

void MessageDispatchTable::Init(const RTTI* rootType)
{
    m_RootType = rootType;
    // AddHandler refuses a message whose id is still -1, so the numbering has to happen before the
    // first registration.
    CheckMessageDefinitionConflicts();
}

// Growing m_Rows can move the rows, so the returned reference holds only until the next call.
// Sizing for the root's whole subtree avoids growing class by class: type index 5 under a root of
// 300 classes gives 300 rows, not 6.
MessageDispatchTable::Row& MessageDispatchTable::RowFor(const RTTI& type)
{
    size_t needed = type.typeIndex + 1;
    if (m_RootType != nullptr && m_RootType->subtreeCount > needed)
        needed = m_RootType->subtreeCount;
    if (m_Rows.size() < needed)
        m_Rows.resize_initialized(needed);
    return m_Rows[type.typeIndex];
}

void MessageDispatchTable::AddHandler(const RTTI& type, const MessageDefinition& message, MessageHandler handler, const RTTI* handlerParameterType)
{
    // With id -1 the size below would come to 0, no array would grow and the write would go to
    // index -1.
    ZELKO_FAIL_IF_VOID(type.typeIndex == RTTI::kUndefinedTypeIndex || message.id < 0,
                       "A message handler was registered for an unnumbered class or message.");
    Row& row = RowFor(type);
    size_t needed = size_t(message.id) + 1;
    if (row.handlers.size() < needed)
    {
        row.handlers.resize_initialized(needed, nullptr);
        row.parameterTypes.resize_initialized(needed, nullptr);
    }
    row.handlers[message.id] = handler;
    row.parameterTypes[message.id] = handlerParameterType;
}

void MessageDispatchTable::SetDefaultHandler(const RTTI& type, MessageHandler handler, MessageDefaultProbe probe)
{
    if (type.typeIndex == RTTI::kUndefinedTypeIndex)
        return;
    Row& row = RowFor(type);
    row.defaultHandler = handler;
    row.defaultProbe = probe;
}

void MessageDispatchTable::Build()
{
    RuntimeTypeTable& table = GetRuntimeTypeTable();
    for (size_t j = 0; j < m_Rows.size(); ++j)
    {
        if (j >= size_t(table.count))
            break;
        Row& row = m_Rows[j];
        // Bases are visited from the nearest to the root and only empty slots are filled, so the
        // closest handler wins. A base row that has already inherited leads to the same result, so
        // the order of the rows does not matter.
        for (const RTTI* base = table.types[j]->base; base != nullptr; base = base->base)
        {
            if (base->typeIndex >= m_Rows.size())
                continue;
            const Row& baseRow = m_Rows[base->typeIndex];
            if (row.handlers.size() < baseRow.handlers.size())
            {
                row.handlers.resize_initialized(baseRow.handlers.size(), nullptr);
                row.parameterTypes.resize_initialized(baseRow.handlers.size(), nullptr);
            }
            for (size_t k = 0; k < baseRow.handlers.size(); ++k)
            {
                if (row.handlers[k] == nullptr && baseRow.handlers[k] != nullptr)
                {
                    row.handlers[k] = baseRow.handlers[k];
                    row.parameterTypes[k] = baseRow.parameterTypes[k];
                }
            }
            if (row.defaultHandler == nullptr)
                row.defaultHandler = baseRow.defaultHandler;
        }
    }

    MessageList& messages = GetMessageList();
    m_ClassCount = uint32_t(m_Rows.size());
    m_MessageCount = uint32_t(messages.size());
    // 300 classes and 50 messages need 15000 bits, which round up to 469 words.
    size_t bitCount = size_t(m_ClassCount) * m_MessageCount;
    m_HandledBits.clear();
    m_HandledBits.resize_initialized((bitCount + 31) / 32, 0u);
    for (uint32_t j = 0; j < m_ClassCount; ++j)
    {
        const Row& row = m_Rows[j];
        for (uint32_t k = 0; k < m_MessageCount; ++k)
        {
            const MessageDefinition& message = *messages[k];
            bool hasOwn = k < row.handlers.size() && row.handlers[k] != nullptr;
            bool handles = hasOwn || (row.defaultHandler != nullptr && (message.options & kMessageSendToScripts));
            const RTTI* handlerType = k < row.parameterTypes.size() ? row.parameterTypes[k] : nullptr;
            // The two must be the same record; a derived parameter type counts as different. On a
            // mismatch the bit stays clear, so SendMessageToObject skips the class.
            if (handles && handlerType != nullptr && handlerType != message.parameterType)
            {
                ErrorString(Format("The message: %s in the class with type index: %d uses a parameter type that is different from the message's parameter type: %s != %s.",
                                   message.name, int(j), handlerType->className,
                                   message.parameterType != nullptr ? message.parameterType->className : "null").c_str());
                handles = false;
            }
            if (handles)
            {
                // HasHandler computes the same index, so the two must change together. With 300
                // classes, class 5 and message 2 give bit 605, which is bit 29 of word 18.
                size_t bit = j + size_t(m_ClassCount) * k;
                m_HandledBits[bit / 32] |= 1u << (bit % 32);
            }
        }
    }
}

void MessageDispatchTable::Clear()
{
    m_Rows.clear();
    m_HandledBits.clear();
    // With zero counts HasHandler answers false before it reads the emptied bits.
    m_ClassCount = 0;
    m_MessageCount = 0;
}

// Neither the row's range nor the bit matrix is checked here; SendMessageToObject asks HasHandler
// first.
void MessageDispatchTable::Dispatch(Object* receiver, uint32_t row, const MessageDefinition& message, MessageData& data) const
{
    const Row& r = m_Rows[row];
    MessageHandler handler = size_t(message.id) < r.handlers.size() ? r.handlers[message.id] : nullptr;
    if (handler == nullptr)
        handler = r.defaultHandler;
    if (handler != nullptr)
        handler(receiver, message.id, &data);
}

bool MessageDispatchTable::CanRowReceive(Object* receiver, uint32_t row, const MessageDefinition& message) const
{
    if (!HasHandler(row, message))
        return false;
    const Row& r = m_Rows[row];
    if (size_t(message.id) < r.handlers.size() && r.handlers[message.id] != nullptr)
        return true;
    return r.defaultHandler != nullptr && (message.options & kMessageSendToScripts) && r.defaultProbe != nullptr &&
           r.defaultProbe(receiver, message.id);
}

MessageDefinition* MessageDispatchTable::GetMessage(int32_t id) const
{
    MessageList& messages = GetMessageList();
    // Build relies on the same rule: a message's id is its position in the list.
    return id >= 0 && size_t(id) < messages.size() ? messages[id] : nullptr;
}

void SendMessageToObject(Object* object, const MessageDefinition& message, MessageData& data)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    uint32_t row = object->GetRuntimeTypeIndex();
    if (table.HasHandler(row, message))
        table.Dispatch(object, row, message, data);
}
