#include "Runtime/Utilities/UserList.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"

namespace
{
// Both kinds of membership start with their owner pointer.
Object* OwnerOf(void* other)
{
    return *static_cast<Object**>(other);
}
}

void UserListLink::Clear()
{
    if (m_List != nullptr)
        m_List->RemoveIndex(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void UserList::AddUser(UserList& other)
{
    const int32_t mine = int32_t(m_Entries.size());
    // Read the other's size first: for a list added to itself the two appends see different sizes.
    const int32_t theirs = int32_t(other.m_Entries.size()) + (&other == this ? 1 : 0);
    m_Entries.push_back(Entry{&other, theirs});
    other.m_Entries.push_back(Entry{this, mine});
}

void UserList::AddUser(UserListLink& link)
{
    link.Clear();
    link.m_List = this;
    link.m_Index = int32_t(m_Entries.size());
    m_Entries.push_back(Entry{&link, -1});
}

void UserList::RemoveIndex(int32_t index)
{
    const int32_t last = int32_t(m_Entries.size()) - 1;
    if (index < 0 || index > last)
        return;
    if (index != last)
    {
        const Entry moved = m_Entries[size_t(last)];
        m_Entries[size_t(index)] = moved;
        if (moved.indexInOther < 0)
            static_cast<UserListLink*>(moved.other)->m_Index = index;
        else
            static_cast<UserList*>(moved.other)->m_Entries[size_t(moved.indexInOther)].indexInOther = index;
    }
    m_Entries.pop_back();
}

void UserList::Clear()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry entry = m_Entries[i];
        if (entry.indexInOther < 0)
        {
            UserListLink* link = static_cast<UserListLink*>(entry.other);
            link->m_List = nullptr;
            link->m_Index = -1;
        }
        else if (entry.other != this)
        {
            UserList* other = static_cast<UserList*>(entry.other);
            // The other list's removal may move one of its own entries that points back here;
            // the repair writes into this list's entry for it, which stays valid until the end.
            other->RemoveIndex(entry.indexInOther);
        }
    }
    m_Entries.clear_dealloc();
}

void UserList::SendMessage(const MessageDefinition& message, MessageData& data)
{
    int64_t position = int64_t(m_Entries.size()) - 1;
    while (position >= 0)
    {
        SendMessageToObject(OwnerOf(m_Entries[size_t(position)].other), message, data);
        const int64_t next = position - 1;
        const int64_t lastNow = int64_t(m_Entries.size()) - 1;
        position = next < lastNow ? next : lastNow;
    }
}
