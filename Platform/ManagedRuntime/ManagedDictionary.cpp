// The insertion-ordered dictionary and the ordinal string comparers.
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

#include <atomic>
#include <cstring>

// Keeps dictionary entries in parallel key and value arrays in insertion order, with a chained
// hash index laid over them. A lookup hashes the key, picks a bucket and follows links from entry
// to entry; adding appends at the end, and removing closes the gap and rebuilds the index. Buckets
// and links hold entry number plus one, so zeroed memory reads as empty. Hashing and equality both
// take the dictionary's comparer into account for string keys, and the two must agree or stored
// keys can no longer be found. The case-sensitive and case-insensitive comparers are shared
// objects created on first use.
#define CORLIB "mscorlib.dll"

namespace
{
    System::StringComparer* s_Ordinal;
    System::StringComparer* s_OrdinalIgnoreCase;

    // Creates the comparer on first request without a lock. Threads that race here may each
    // allocate one, but the compare-exchange lets a single object into the slot, so all callers
    // get the same pointer.
    System::StringComparer* SharedComparer(System::StringComparer*& slot, bool ignoreCase)
    {
        System::StringComparer* comparer = std::atomic_ref<System::StringComparer*>(slot).load(std::memory_order_acquire);
        if (comparer != nullptr)
            return comparer;
        auto* fresh = static_cast<System::StringComparer*>(AllocateManagedObject(&System::StringComparer::s_ManagedClass));
        // Set before the object is published, so no other thread can see the comparer with the
        // flag still unset.
        fresh->m_IgnoreCase = ignoreCase;
        System::StringComparer* expected = nullptr;
        if (std::atomic_ref<System::StringComparer*>(slot).compare_exchange_strong(expected, fresh))
            return fresh;
        // A failed exchange has written the winner's pointer into expected; the object allocated
        // here is dropped.
        return expected;
    }

    // Lowers A to Z and the Latin-1 capitals by adding 32, so 0xC9 becomes 0xE9. 0xD7 is the
    // multiplication sign, not a letter, and is left out because adding 32 would turn it into the
    // division sign. Other characters pass unchanged.
    char16_t Folded(char16_t c, bool ignoreCase)
    {
        if (!ignoreCase)
            return c;
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            return char16_t(c + 32);
        return c;
    }

    // FNV-1a taken over whole 16-bit units instead of bytes. Strings that the comparer calls equal
    // must give the same hash, so the folding here has to stay in step with EqualsIgnoreCase.
    uint32_t StringHash(const ManagedString* text, bool ignoreCase)
    {
        uint32_t hash = 2166136261u;
        for (int32_t i = 0; i < text->length; ++i)
            hash = (hash ^ Folded(text->chars[i], ignoreCase)) * 16777619u;
        return hash;
    }

    // Walks up from the object's own class, since a class derived from a dictionary need not carry
    // the two generic arguments itself. The result is null if no ancestor has exactly two, and
    // Grow uses it without a test.
    const ManagedClass* DictionaryClass(const ManagedObject* dictionary)
    {
        const ManagedClass* klass = dictionary->klass;
        while (klass != nullptr && klass->genericArguments.size() != 2)
            klass = klass->parent;
        return klass;
    }

    // The key argument is the address of a slot holding the reference, not the reference itself,
    // hence the extra dereference.
    ManagedObject* ReferenceKey(const void* key)
    {
        ManagedObject* object = *static_cast<ManagedObject* const*>(key);
        if (object == nullptr)
            RaiseManagedException(CreateManagedException(&System::ArgumentNullException::s_ManagedClass, "key"));
        return object;
    }

    // Value types' own methods take the value's address.
    void* MethodReceiver(ManagedObject* object, const ManagedMethod* method)
    {
        return method->declaringClass->isValueType ? UnboxManagedObject(object) : object;
    }

    // Value keys are hashed over their raw bytes, the same bytes KeysEqual compares with memcmp. A
    // string key uses the built-in hash, and any other object its own GetHashCode override. A null
    // reference raises ArgumentNullException.
    uint32_t HashOf(const ManagedDictionaryCore* d, const void* key, bool isReference, int32_t keySize)
    {
        if (!isReference)
        {
            uint32_t hash = 2166136261u;
            for (int32_t i = 0; i < keySize; ++i)
                hash = (hash ^ static_cast<const unsigned char*>(key)[i]) * 16777619u;
            return hash;
        }
        ManagedObject* object = ReferenceKey(key);
        if (object->klass == &ManagedCore::g_String)
            return StringHash(static_cast<ManagedString*>(object), d->m_Comparer != nullptr && d->m_Comparer->m_IgnoreCase);
        const ManagedMethod* hash = FindManagedVirtualOverride(object, &ManagedCore::g_Object, "GetHashCode", 0);
        // The unsigned cast keeps the later modulo from going negative: a hash of -1 becomes
        // 4294967295, which falls in bucket 3 of 4.
        return uint32_t(reinterpret_cast<int32_t (*)(void*)>(hash->function)(MethodReceiver(object, hash)));
    }

    // Find passes the stored key as a and the sought one as b, so for objects other than strings
    // it is the stored key's Equals that runs. A string never equals an object of another class.
    bool KeysEqual(const ManagedDictionaryCore* d, const void* a, const void* b, bool isReference, int32_t keySize)
    {
        if (!isReference)
            return std::memcmp(a, b, size_t(keySize)) == 0;
        ManagedObject* x = *static_cast<ManagedObject* const*>(a);
        ManagedObject* y = *static_cast<ManagedObject* const*>(b);
        if (x == y)
            return true;
        if (x == nullptr || y == nullptr)
            return false;
        if (x->klass != &ManagedCore::g_String || y->klass != &ManagedCore::g_String)
        {
            // Other keys compare as the default comparer does: by the key's Equals override.
            if (x->klass == &ManagedCore::g_String || y->klass == &ManagedCore::g_String)
                return false;
            const ManagedMethod* equals = FindManagedVirtualOverride(x, &ManagedCore::g_Object, "Equals", 1);
            return reinterpret_cast<bool (*)(void*, ManagedObject*)>(equals->function)(MethodReceiver(x, equals), y);
        }
        if (d->m_Comparer != nullptr && d->m_Comparer->m_IgnoreCase)
            return System::StringOperations::EqualsIgnoreCase(static_cast<ManagedString*>(x), static_cast<ManagedString*>(y));
        return System::StringOperations::Equals(static_cast<ManagedString*>(x), static_cast<ManagedString*>(y));
    }

    ManagedArray* NewInts(int32_t length)
    {
        ManagedArray* array = NewManagedArray(&ManagedCore::g_Int32, length);
        if (array == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "dictionary");
        return array;
    }

    // Rebuilds the index over the first m_Count entries.
    void Reindex(ManagedDictionaryCore* d, bool isReference, int32_t keySize)
    {
        const int32_t buckets = d->m_Buckets->length;
        std::memset(d->m_Buckets->Elements(), 0, sizeof(int32_t) * size_t(buckets));
        for (int32_t i = 0; i < d->m_Count; ++i)
        {
            int32_t& head = d->m_Buckets->At<int32_t>(int32_t(HashOf(d, d->KeyAt(i, keySize), isReference, keySize) % uint32_t(buckets)));
            d->m_Next->At<int32_t>(i) = head;
            head = i + 1;
        }
    }

    // Capacity runs 4, 8, 16 and so on up to 67108864 entries. Buckets and links get the same
    // length as the keys, and since the bucket is the hash modulo that length, every entry must be
    // indexed again: hash 13 sits in bucket 1 of 4 but in bucket 5 of 8.
    void Grow(ManagedDictionaryCore* d, bool isReference, int32_t keySize, int32_t valueSize)
    {
        const int32_t capacity = d->m_Keys != nullptr ? d->m_Keys->length * 2 : 4;
        if (capacity > (1 << 26))
            RaiseManagedExceptionByName("System", "InvalidOperationException", "The dictionary cannot grow any further.");
        const ManagedClass* klass = DictionaryClass(d);
        ManagedArray* keys = NewManagedArray(klass->genericArguments[0], capacity);
        ManagedArray* values = NewManagedArray(klass->genericArguments[1], capacity);
        if (keys == nullptr || values == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "dictionary");
        if (d->m_Keys != nullptr)
        {
            std::memcpy(keys->Elements(), d->m_Keys->Elements(), size_t(d->m_Count) * size_t(keySize));
            std::memcpy(values->Elements(), d->m_Values->Elements(), size_t(d->m_Count) * size_t(valueSize));
        }
        d->m_Keys = keys;
        d->m_Values = values;
        d->m_Buckets = NewInts(capacity);
        d->m_Next = NewInts(capacity);
        Reindex(d, isReference, keySize);
    }
}

void RaiseManagedKeyNotFound()
{
    RaiseManagedException(CreateManagedException(&System::Collections::Generic::KeyNotFoundException::s_ManagedClass,
                                                 "The given key was not present in the dictionary."));
}

void RaiseManagedDuplicateKey()
{
    RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass,
                                                 "An item with the same key has already been added."));
}

int32_t ManagedDictionaryCore::Find(const void* key, bool keyIsReference, int32_t keySize) const
{
    // Hashed before the empty test so that a null key raises even when the dictionary holds
    // nothing.
    const uint32_t hash = HashOf(this, key, keyIsReference, keySize);
    if (m_Count == 0)
        return -1;
    for (int32_t entry = m_Buckets->At<int32_t>(int32_t(hash % uint32_t(m_Buckets->length))); entry != 0;
         entry = m_Next->At<int32_t>(entry - 1))
        if (KeysEqual(this, KeyAt(entry - 1, keySize), key, keyIsReference, keySize))
            return entry - 1;
    return -1;
}

// Returns the entry's index either way; a new entry has a zeroed value that the caller is expected
// to fill. The version rises only when an entry is added, not when the key was already there.
int32_t ManagedDictionaryCore::FindOrAdd(const void* key, bool keyIsReference, int32_t keySize, int32_t valueSize, bool& added)
{
    added = false;
    const int32_t found = Find(key, keyIsReference, keySize);
    if (found >= 0)
        return found;
    if (m_Keys == nullptr || m_Count == m_Keys->length)
        Grow(this, keyIsReference, keySize, valueSize);
    const int32_t index = m_Count++;
    std::memcpy(KeyAt(index, keySize), key, size_t(keySize));
    std::memset(ValueAt(index, valueSize), 0, size_t(valueSize));
    // The bucket is worked out after Grow, because growing changes the bucket count. The new entry
    // goes to the front of its chain.
    int32_t& head = m_Buckets->At<int32_t>(int32_t(HashOf(this, key, keyIsReference, keySize) % uint32_t(m_Buckets->length)));
    m_Next->At<int32_t>(index) = head;
    head = index + 1;
    ++m_Version;
    added = true;
    return index;
}

bool ManagedDictionaryCore::RemoveKey(const void* key, bool keyIsReference, int32_t keySize, int32_t valueSize)
{
    const int32_t index = Find(key, keyIsReference, keySize);
    if (index < 0)
        return false;
    // Closing the gap keeps the insertion order of the rest.
    char* keys = static_cast<char*>(m_Keys->Elements());
    char* values = static_cast<char*>(m_Values->Elements());
    // With five entries and index 1 removed, entries 2 to 4 move down to 1 to 3 and slot 4 is
    // cleared below.
    std::memmove(keys + size_t(index) * size_t(keySize), keys + size_t(index + 1) * size_t(keySize),
                 size_t(m_Count - index - 1) * size_t(keySize));
    std::memmove(values + size_t(index) * size_t(valueSize), values + size_t(index + 1) * size_t(valueSize),
                 size_t(m_Count - index - 1) * size_t(valueSize));
    --m_Count;
    // Clears the vacated slot so the arrays keep no stale copy of the last entry's references.
    std::memset(KeyAt(m_Count, keySize), 0, size_t(keySize));
    std::memset(ValueAt(m_Count, valueSize), 0, size_t(valueSize));
    // Every entry after the gap has a new number, so the old links are wrong. This makes each
    // removal cost a hash of all remaining keys.
    Reindex(this, keyIsReference, keySize);
    ++m_Version;
    return true;
}

// Capacity is kept for reuse. The links need no clearing, as an entry's link is written before any
// bucket leads to it.
void ManagedDictionaryCore::ClearAll(int32_t keySize, int32_t valueSize)
{
    if (m_Keys != nullptr)
    {
        std::memset(m_Keys->Elements(), 0, size_t(m_Count) * size_t(keySize));
        std::memset(m_Values->Elements(), 0, size_t(m_Count) * size_t(valueSize));
        std::memset(m_Buckets->Elements(), 0, sizeof(int32_t) * size_t(m_Buckets->length));
    }
    m_Count = 0;
    ++m_Version;
}

namespace System
{
    StringComparer* StringComparer::get_Ordinal() { return SharedComparer(s_Ordinal, false); }
    StringComparer* StringComparer::get_OrdinalIgnoreCase() { return SharedComparer(s_OrdinalIgnoreCase, true); }

    bool StringComparer::EqualsStrings(ManagedString* a, ManagedString* b)
    {
        return m_IgnoreCase ? StringOperations::EqualsIgnoreCase(a, b) : StringOperations::Equals(a, b);
    }

    int32_t StringComparer::GetHashCodeOf(ManagedString* text)
    {
        if (text == nullptr)
            RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "obj"));
        return int32_t(StringHash(text, m_IgnoreCase));
    }
}

// Managed code sees EqualsStrings and GetHashCodeOf under the names Equals and GetHashCode.
ZELKO_BEGIN_MANAGED_CLASS(System::StringComparer, CORLIB, "System", "StringComparer", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_IgnoreCase, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(s_Ordinal, "s_Ordinal", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(s_OrdinalIgnoreCase, "s_OrdinalIgnoreCase", kManagedFieldPrivate)
    ZELKO_METHOD(get_Ordinal, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_OrdinalIgnoreCase, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::EqualsStrings, "Equals", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::GetHashCodeOf, "GetHashCode", kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Collections::Generic::KeyNotFoundException, CORLIB, "System.Collections.Generic",
                          "KeyNotFoundException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()

namespace System { namespace Collections { namespace Generic {
    // Without ignoreCase no constructor is called, so the allocated object must already count as
    // an empty dictionary: null m_Keys makes the first add grow it, and a null comparer means
    // case-sensitive keys.
    StringObjectDictionary* StringObjectDictionary::New(bool ignoreCase)
    {
        auto* dictionary = static_cast<StringObjectDictionary*>(AllocateManagedObject(&s_ManagedClass));
        if (ignoreCase)
            dictionary->CtorWithComparer(StringComparer::get_OrdinalIgnoreCase());
        return dictionary;
    }
} } }

ZELKO_BEGIN_MANAGED_CLASS(System::Collections::Generic::StringObjectDictionary, CORLIB, "System.Collections.Generic",
                          "Dictionary`2", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_DICTIONARY_MEMBERS(&ManagedCore::g_String, &ManagedCore::g_Object)
ZELKO_END_MANAGED_CLASS()
