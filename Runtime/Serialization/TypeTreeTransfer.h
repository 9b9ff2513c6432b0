/*
 * Maps a C++ type, chosen at compile time, to the calls that record its layout. Transfer takes one
 * branch per type: basic values, strings and object references go to a dedicated call, while maps,
 * arrays and pairs are opened and closed by hand. Any other type is opened and passed to its
 * SerializeTraits together with this object. Containers are described through a default-made
 * element, so the live container's contents are not looked at.
 */
#pragma once
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Utilities/CoreString.h"

struct StreamingInfo;

// Describes a class instead of moving its bytes: every field transfer appends a node to the
// output tree (pre-order), with its byte offset inside the described object or, flagged by bit 31,
// inside the secondary block. Begin and End calls nest; an unbalanced End asserts and does
// nothing. One generation, one thread.
class TypeTreeTransfer
{
public:
    static constexpr int kTransferKind = kTransferKindTypeTree;
    // Both are false, so Transfer code that branches on them takes neither its reading nor its
    // writing path here.
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;

    TypeTreeTransfer(uint32_t flags, TypeTree& tree, const void* objectBase, int32_t objectSize);

    uint32_t GetFlags() const { return m_Flags; }
    // The caller's context for the records it transfers (the animation readers' allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    void* GetUserData() const { return m_UserData; }
    void SetSecondaryRange(const void* base, int32_t size)
    {
        m_SecondaryBase = static_cast<const uint8_t*>(base);
        m_SecondarySize = size;
    }

    void BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeField, uint32_t metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version);
    void Align();
    // The byte size of the open node.
    void SetByteSize(int32_t size);
    TypeTreeNode* GetActiveNode();

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags = 0);
    // The body is empty: length and address are ignored and the tree gets nothing from this call.
    void TransferTypelessBytes(int32_t, const void*) {}
    void TransferStreamingInfo(StreamingInfo& info, const char* name = "m_StreamData");

    void TransferBasic(const char* name, const char* typeName, const void* data, int32_t size, uint32_t metaFlags);
    void TransferString(const char* name, const void* data, uint32_t metaFlags);
    void TransferObjectReference(const char* name, const char* className, const void* data, uint32_t metaFlags);

private:
    template<class T>
    void TransferElement(T& prototype);

    uint32_t m_Flags;
    void* m_UserData;
    // The tree, the object and the secondary block are held by plain pointers and not owned, so
    // they must outlive the transfer.
    TypeTree* m_Tree;
    TypeTreeCursor m_Current;
    const uint8_t* m_ObjectBase;
    int32_t m_ObjectSize;
    const uint8_t* m_SecondaryBase;
    int32_t m_SecondarySize;
    int32_t m_FieldCounter;
};

// The Align follows string elements of arrays only; map keys and values go straight to Transfer
// and do not get it from here.
template<class T>
void TypeTreeTransfer::TransferElement(T& prototype)
{
    Transfer(prototype, "data");
    if constexpr (SerializeStringType<T>)
        Align();
}

// The first matching test wins, so a type that meets several is described by the earliest.
// Discarded branches are not instantiated: a T needs only the members its own branch uses.
template<class T>
void TypeTreeTransfer::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    if constexpr (SerializeBasicType<T>)
        TransferBasic(name, SerializeTraits<T>::GetTypeString(), &data, int32_t(sizeof(T)), metaFlags);
    else if constexpr (SerializeStringType<T>)
        TransferString(name, &data, metaFlags);
    else if constexpr (SerializeObjectReference<T>)
        TransferObjectReference(name, SerializeTraits<typename T::ObjectType>::GetTypeString(), &data, metaFlags);
    else if constexpr (SerializeMapType<T>)
    {
        BeginTransfer(name, "map", &data, metaFlags);
        int32_t count = 0;
        BeginArrayTransfer("Array", "Array", &count, 0);
        // One default-made key and value describe all entries, so an empty map gives the same
        // nodes as a full one. Both types must be default constructible.
        typename T::key_type key{};
        typename T::mapped_type value{};
        BeginTransfer("data", "pair", nullptr, 0);
        Transfer(key, "first");
        Transfer(value, "second");
        EndTransfer();
        EndArrayTransfer();
        EndTransfer();
    }
    else if constexpr (SerializeArrayType<T>)
    {
        BeginTransfer(name, GetSerializeTypeString<T>(), &data, metaFlags);
        int32_t count = 0;
        BeginArrayTransfer("Array", "Array", &count, 0);
        // An array of three ints and an empty one both get a single "data" child.
        typename T::value_type prototype{};
        TransferElement(prototype);
        EndArrayTransfer();
        EndTransfer();
    }
    else if constexpr (SerializePairType<T>)
    {
        BeginTransfer(name, "pair", &data, metaFlags);
        Transfer(data.first, "first");
        Transfer(data.second, "second");
        EndTransfer();
    }
    else
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
}
