#include "Runtime/BaseClasses/MessageDefinition.h"
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/IntroSort.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
MessageDefinition* s_DefinedMessages = nullptr;
MessageList* s_MessageList = nullptr;
int s_MaskMessageCount = 0;
MessageDispatchTable* s_DispatchTable = nullptr;

struct NamedDefinition
{
    core::string name;
    MessageDefinition* definition;
};
}

MessageDefinition kLayersChanged("OnLayersChanged", 0);
MessageDefinition kCullSceneChanged("OnCullSceneChanged", 0);
MessageDefinition kDidAddComponent("OnDidAddComponent", 0, &Zelko::Component::s_TypeRecord);
MessageDefinition kDidRemoveComponent("OnDidRemoveComponent", 0, &Zelko::Component::s_TypeRecord);

MessageDefinition::MessageDefinition(const char* messageName, int32_t messageOptions, const RTTI* parameter,
                                     const char* scriptingParameterType)
    : name(messageName), scriptingParameterTypeName(scriptingParameterType), parameterType(parameter),
      options(messageOptions), id(-1), nextDefined(s_DefinedMessages)
{
    s_DefinedMessages = this;
}

MessageData MessageData::FromObject(Object* object, const RTTI* type)
{
    MessageData data;
    data.type = type;
    data.objectValue = object;
    return data;
}

MessageData MessageData::FromInt(int value, const RTTI* type)
{
    MessageData data;
    data.type = type;
    data.intValue = value;
    return data;
}

void InitializeMessageList()
{
    if (s_MessageList != nullptr)
        return;
    s_MessageList = ZELKO_NEW(MessageList, kMemPermanent)(kMemDynamicArray);
    // The chain holds the newest definition first; the list keeps the order of definition.
    for (MessageDefinition* d = s_DefinedMessages; d != nullptr; d = d->nextDefined)
        s_MessageList->push_back(d);
    for (size_t i = 0, j = s_MessageList->size(); i + 1 < j; ++i, --j)
        std::swap((*s_MessageList)[i], (*s_MessageList)[j - 1]);
    s_DispatchTable = ZELKO_NEW(MessageDispatchTable, kMemPermanent)();
}

void CleanupMessageList()
{
    ZELKO_DELETE(s_MessageList, kMemPermanent);
    ZELKO_DELETE(s_DispatchTable, kMemPermanent);
    s_MaskMessageCount = 0;
}

namespace
{
// Runs before the definitions are used (order -1) and frees the list after everything else.
void InitializeMessageListNode(void*)
{
    InitializeMessageList();
}
void CleanupMessageListNode(void*)
{
    CleanupMessageList();
}
InitCleanupRegistry::Node s_MessageListNode;
RegisterInitCleanup s_MessageListRegistration(s_MessageListNode, &InitializeMessageListNode, &CleanupMessageListNode, -1);
}

MessageList& GetMessageList()
{
    return *s_MessageList;
}

int GetMaskMessageCount()
{
    return s_MaskMessageCount;
}

MessageDispatchTable& GetMessageDispatchTable()
{
    return *s_DispatchTable;
}

void CheckMessageDefinitionConflicts()
{
    MessageList& list = *s_MessageList;
    {
        dynamic_array<NamedDefinition> firstByName(kMemTempAlloc);
        for (size_t i = 0; i < list.size(); ++i)
        {
            MessageDefinition* d = list[i];
            core::string key(d->name, kMemTempAlloc);
            size_t lo = 0, hi = firstByName.size();
            while (lo < hi)
            {
                size_t mid = (lo + hi) / 2;
                if (firstByName[mid].name < key)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo == firstByName.size() || key < firstByName[lo].name)
            {
                firstByName.insert(firstByName.begin() + lo, NamedDefinition{key, d});
                continue;
            }
            const MessageDefinition* first = firstByName[lo].definition;
            const core::string definitionConflict =
                Format("There are conflicting definitions of the message: %s. The parameter of one message has to be the same across all definitions of that message.",
                       d->name);
            if (d->parameterType != first->parameterType)
                ErrorString(definitionConflict.c_str());
            if (d->scriptingParameterTypeName != first->scriptingParameterTypeName)
                ErrorString(definitionConflict.c_str());
            if (d->options != first->options)
                ErrorString(Format("There are conflicting options of the message: %s", d->name).c_str());
        }
    }
    IntroSort(list.begin(), list.end(), [](const MessageDefinition* a, const MessageDefinition* b) {
        bool aMask = (a->options & kMessageMask) != 0;
        bool bMask = (b->options & kMessageMask) != 0;
        if (aMask != bMask)
            return aMask;
        return strcmp(a->name, b->name) < 0;
    });
    s_MaskMessageCount = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i]->id = int32_t(i);
        if (list[i]->options & kMessageMask)
            ++s_MaskMessageCount;
    }
}
