#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct MessageDefinition;
struct MessageData;
class UserList;

// A one-sided membership an object embeds to belong to at most one UserList. The owner pointer
// comes first, as in UserList, so a message reaches the owner through either kind of entry.
// Invariant: list is null exactly when index is -1; otherwise entry index of list points back
// here. Main thread, like the objects that own it.
class UserListLink
{
public:
    explicit UserListLink(Object* owner) : m_Owner(owner) {}
    ~UserListLink() { Clear(); }
    UserListLink(const UserListLink&) = delete;
    UserListLink& operator=(const UserListLink&) = delete;

    // Leaves the list it is in, if any.
    void Clear();
    bool IsInList() const { return m_List != nullptr; }
    UserList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }
    Object* GetOwner() const { return m_Owner; }

private:
    friend class UserList;
    Object* m_Owner;
    UserList* m_List = nullptr;
    int32_t m_Index = -1;
};

// The objects that use an object (or that it uses), for change messages to all of them and
// cheap removal from either side. Every entry knows where its counterpart lies: an entry {L, k}
// at position i with k >= 0 means entry k of list L is {this, i}; {link, -1} means the link
// points at this list with index i. Removal swaps the last entry into the hole and repairs the
// moved entry's counterpart. Main thread.
class UserList
{
public:
    struct Entry
    {
        // A UserList or a UserListLink; both begin with the owner pointer.
        void* other;
        // Position of the counterpart entry in the other list, -1 when other is a link.
        int32_t indexInOther;
    };

    UserList(Object* owner, MemLabelId label) : m_Owner(owner), m_Entries(label) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Links the two lists both ways.
    void AddUser(UserList& other);
    // Moves the link here from whatever list held it.
    void AddUser(UserListLink& link);
    void RemoveIndex(int32_t index);
    // Unlinks every counterpart, then frees the storage.
    void Clear();
    void Reserve(size_t count) { m_Entries.reserve(count); }
    // Sends to the owner of every counterpart, last entry first; receivers may remove entries
    // while the walk runs.
    void SendMessage(const MessageDefinition& message, MessageData& data);

    size_t size() const { return m_Entries.size(); }
    size_t capacity() const { return m_Entries.capacity(); }
    const Entry& operator[](size_t index) const { return m_Entries[index]; }
    Object* GetOwner() const { return m_Owner; }

private:
    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};
