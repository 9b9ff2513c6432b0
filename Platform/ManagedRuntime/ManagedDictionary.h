#pragma once
// The class library's Dictionary<K,V>: entries kept in insertion order (a removal closes the
// gap), found through a hash index over them. Keys compare by the comparer given at construction:
// StringComparer.Ordinal or OrdinalIgnoreCase for string keys; without one, strings compare
// ordinally, values by their bytes and other references by their class's Equals and GetHashCode
// (identity unless overridden). Not safe against changes from several threads at once.
#include "Platform/ManagedRuntime/ManagedCollections.h"

namespace System
{
    // The ordinal comparers of strings; GetHashCode agrees with Equals.
    struct StringComparer : ManagedObject
    {
        bool m_IgnoreCase;

        static StringComparer* get_Ordinal();
        static StringComparer* get_OrdinalIgnoreCase();
        bool EqualsStrings(ManagedString* a, ManagedString* b);
        int32_t GetHashCodeOf(ManagedString* text);
        ZELKO_MANAGED_CLASS();
    };

    namespace Collections { namespace Generic {
        struct KeyNotFoundException : SystemException
        {
            ZELKO_MANAGED_CLASS();
        };
    } }
}

// The untyped core shared by every Dictionary<K,V>: keys and values are raw elements of the
// given widths (references are pointer-wide).
struct ManagedDictionaryCore : ManagedObject
{
    ManagedArray* m_Keys;
    ManagedArray* m_Values;
    ManagedArray* m_Buckets; // int32: entry index + 1, 0 for none
    ManagedArray* m_Next;    // int32: the next entry of the same bucket + 1
    int32_t m_Count;
    int32_t m_Version;
    System::StringComparer* m_Comparer;

    int32_t Find(const void* key, bool keyIsReference, int32_t keySize) const;
    // The entry of the key, added at the end when missing (added is set then).
    int32_t FindOrAdd(const void* key, bool keyIsReference, int32_t keySize, int32_t valueSize, bool& added);
    bool RemoveKey(const void* key, bool keyIsReference, int32_t keySize, int32_t valueSize);
    void ClearAll(int32_t keySize, int32_t valueSize);
    void* KeyAt(int32_t index, int32_t keySize) const { return static_cast<char*>(m_Keys->Elements()) + size_t(index) * size_t(keySize); }
    void* ValueAt(int32_t index, int32_t valueSize) const { return static_cast<char*>(m_Values->Elements()) + size_t(index) * size_t(valueSize); }
};

[[noreturn]] void RaiseManagedKeyNotFound();
[[noreturn]] void RaiseManagedDuplicateKey();

template<class K, class V>
struct ManagedDictionary : ManagedDictionaryCore
{
    static constexpr bool kKeyIsReference = kIsManagedReference<K>;

    void Ctor() {}
    void CtorWithComparer(System::StringComparer* comparer) { m_Comparer = comparer; }
    int32_t get_Count() { return m_Count; }

    void Add(K key, V value)
    {
        bool added = false;
        int32_t index = FindOrAdd(&key, kKeyIsReference, int32_t(sizeof(K)), int32_t(sizeof(V)), added);
        if (!added)
            RaiseManagedDuplicateKey();
        *static_cast<V*>(ValueAt(index, int32_t(sizeof(V)))) = value;
    }
    void set_Item(K key, V value)
    {
        bool added = false;
        int32_t index = FindOrAdd(&key, kKeyIsReference, int32_t(sizeof(K)), int32_t(sizeof(V)), added);
        *static_cast<V*>(ValueAt(index, int32_t(sizeof(V)))) = value;
        ++m_Version;
    }
    V get_Item(K key)
    {
        int32_t index = Find(&key, kKeyIsReference, int32_t(sizeof(K)));
        if (index < 0)
            RaiseManagedKeyNotFound();
        return *static_cast<V*>(ValueAt(index, int32_t(sizeof(V))));
    }
    bool TryGetValue(K key, V* value)
    {
        int32_t index = Find(&key, kKeyIsReference, int32_t(sizeof(K)));
        *value = index >= 0 ? *static_cast<V*>(ValueAt(index, int32_t(sizeof(V)))) : V();
        return index >= 0;
    }
    bool ContainsKey(K key) { return Find(&key, kKeyIsReference, int32_t(sizeof(K))) >= 0; }
    bool Remove(K key) { return RemoveKey(&key, kKeyIsReference, int32_t(sizeof(K)), int32_t(sizeof(V))); }
    void Clear() { ClearAll(int32_t(sizeof(K)), int32_t(sizeof(V))); }
    // The entries in insertion order.
    K KeyAtIndex(int32_t index) const { return *static_cast<K*>(KeyAt(index, int32_t(sizeof(K)))); }
    V ValueAtIndex(int32_t index) const { return *static_cast<V*>(ValueAt(index, int32_t(sizeof(V)))); }
};

// Registers the fields and members of a closed Dictionary<K,V> struct over KEY_CLASS, VALUE_CLASS.
#define ZELKO_MANAGED_DICTIONARY_MEMBERS(KEY_CLASS, VALUE_CLASS)                                                     \
    ZELKO_GENERIC_INSTANCE_OF(System::Collections::Generic::DictionaryDefinition, (KEY_CLASS), (VALUE_CLASS))        \
    ZELKO_FIELD(m_Keys, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(m_Values, kManagedFieldPrivate)                                                                       \
    ZELKO_FIELD(m_Buckets, kManagedFieldPrivate)                                                                      \
    ZELKO_FIELD(m_Next, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(m_Count, kManagedFieldPrivate)                                                                        \
    ZELKO_FIELD(m_Version, kManagedFieldPrivate)                                                                      \
    ZELKO_FIELD(m_Comparer, kManagedFieldPrivate)                                                                     \
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                       \
    ZELKO_METHOD_NAMED(&Self::CtorWithComparer, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)           \
    ZELKO_METHOD(get_Count, kManagedMethodPublic | kManagedMethodSpecialName)                                         \
    ZELKO_METHOD(Add, kManagedMethodPublic)                                                                           \
    ZELKO_METHOD(set_Item, kManagedMethodPublic | kManagedMethodSpecialName)                                          \
    ZELKO_METHOD(get_Item, kManagedMethodPublic | kManagedMethodSpecialName)                                          \
    ZELKO_METHOD(TryGetValue, kManagedMethodPublic)                                                                   \
    ZELKO_METHOD(ContainsKey, kManagedMethodPublic)                                                                   \
    ZELKO_METHOD(Remove, kManagedMethodPublic)                                                                        \
    ZELKO_METHOD(Clear, kManagedMethodPublic)

namespace System { namespace Collections { namespace Generic {
    // Dictionary<string, object>: the untyped record of keyed values that argument tables and
    // decoded documents use.
    struct StringObjectDictionary : ManagedDictionary<ManagedString*, ManagedObject*>
    {
        // A new empty dictionary; with ignoreCase, keys compare by OrdinalIgnoreCase.
        static StringObjectDictionary* New(bool ignoreCase);
        ZELKO_MANAGED_CLASS();
    };
} } }
