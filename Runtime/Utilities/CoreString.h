#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Memory/MemoryLabels.h"

namespace core
{
// Storage of the engine string: up to 16 bytes of characters inside the object, a heap block
// allocated with the string's own label, or characters owned by someone else.
// Invariant: m_data is null while the text is inline; with m_data set, m_capacity 0 marks
// referenced text, which is never written or freed. Inline and owned text is always terminated
// at m_size, and an owned block always holds more than the inline buffer could.
// Not synchronised: one thread at a time may change a string.
template<class CharT>
class StringStorageDefault
{
public:
    typedef CharT value_type;
    typedef size_t size_type;

    static constexpr size_t kInlineBufferChars = 16 / sizeof(CharT);
    static constexpr size_t kInlineCapacity = kInlineBufferChars - 1;

    explicit StringStorageDefault(MemLabelId label) : m_data(nullptr), m_size(0), m_label(label) { m_buffer[0] = CharT(0); }
    ~StringStorageDefault() { FreeOwned(); }
    StringStorageDefault(const StringStorageDefault&) = delete;
    StringStorageDefault& operator=(const StringStorageDefault&) = delete;

    const CharT* data() const { return m_data != nullptr ? m_data : m_buffer; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_data == nullptr ? kInlineCapacity : (m_capacity != 0 ? m_capacity : m_size); }
    MemLabelId get_memory_label() const { return m_label; }

    bool IsInline() const { return m_data == nullptr; }
    bool IsOwned() const { return m_data != nullptr && m_capacity != 0; }
    bool IsReferencing() const { return m_data != nullptr && m_capacity == 0; }

    // Storage for n characters; the old content is not kept. The caller has released any owned block.
    void AllocateStorage(size_t n);
    // Owned (or inline) storage for n characters, content kept; n is at least the size.
    void Reallocate(size_t n);
    // Refers to the characters without copying them; they must outlive the string.
    void AssignExternal(const CharT* chars, size_t length);

protected:
    CharT* WritableData() { return m_data != nullptr ? m_data : m_buffer; }
    void FreeOwned();
    // Moves the whole storage of other into this empty storage (labels must be equal).
    void StealStorage(StringStorageDefault& other);

    CharT* m_data;
    union
    {
        uint64_t m_capacity;
        CharT m_buffer[kInlineBufferChars];
    };
    uint64_t m_size;
    MemLabelId m_label;
};

// The engine's byte string over a storage policy. Lengths and positions count characters.
// Copies keep the label of their source; assignment keeps the target's label. Copies of
// referenced text stay references until the first write or growth.
// Not synchronised: one thread at a time may change a string; shared read-only text may be read
// from any thread.
template<class CharT, class Storage = StringStorageDefault<CharT> >
class basic_string : public Storage
{
public:
    typedef CharT value_type;
    typedef size_t size_type;
    typedef CharT* iterator;
    typedef const CharT* const_iterator;
    static constexpr size_t npos = size_t(-1);

    basic_string() : Storage(kMemString) {}
    explicit basic_string(MemLabelId label) : Storage(label) {}
    basic_string(const CharT* cstr, MemLabelId label = kMemString) : Storage(label) { AssignChars(cstr, Length(cstr)); }
    basic_string(const CharT* chars, size_t length, MemLabelId label = kMemString) : Storage(label) { AssignChars(chars, length); }
    basic_string(const CharT* begin, const CharT* end, MemLabelId label = kMemString) : Storage(label) { AssignChars(begin, size_t(end - begin)); }
    basic_string(size_t count, CharT c, MemLabelId label = kMemString) : Storage(label) { assign(count, c); }
    basic_string(const basic_string& other) : Storage(other.m_label) { Assign(other); }
    basic_string(const basic_string& other, MemLabelId label) : Storage(label) { Assign(other); }
    basic_string(basic_string&& other) noexcept : Storage(other.m_label) { this->StealStorage(other); }

    basic_string& operator=(const basic_string& other) { Assign(other); return *this; }
    basic_string& operator=(basic_string&& other) noexcept;
    basic_string& operator=(const CharT* cstr) { AssignChars(cstr, Length(cstr)); return *this; }
    basic_string& operator=(CharT c) { AssignChars(&c, 1); return *this; }

    // Copy of the other string's text; referenced text stays referenced.
    void Assign(const basic_string& other)
    {
        // Fast path: owned or inline text into room of our own. Distinct strings that both hold
        // their own characters cannot overlap.
        if (this != &other && other.m_size <= OwnRoom() && (other.m_data == nullptr || other.m_capacity != 0))
        {
            memcpy(this->WritableData(), other.data(), (other.m_size + 1) * sizeof(CharT));
            this->m_size = other.m_size;
            return;
        }
        AssignSlow(other);
    }
    // Copy of the given characters, which may lie inside this string's own text.
    void AssignChars(const CharT* chars, size_t length);
    // Capacity of at least n characters.
    void Reserve(size_t n)
    {
        if (n >= this->capacity())
            this->Reallocate(n);
    }
    // Length n, content kept, terminator written; new characters are left unset.
    void Resize(size_t n, bool growGeometrically);
    void Append(const CharT* chars, size_t length)
    {
        // Fast path: room in inline or owned storage. Referenced text has a capacity word of 0 and
        // always takes the slow path.
        CharT* d = this->WritableData();
        size_t room = OwnRoom();
        size_t size = this->m_size;
        size_t newSize = size + length;
        if (__builtin_expect(newSize <= room && room != 0, 1))
        {
            memcpy(d + size, chars, length * sizeof(CharT));
            d[newSize] = CharT(0);
            this->m_size = newSize;
            return;
        }
        AppendSlow(chars, length);
    }
    // Writable characters (also the C-string form); referenced text is first copied.
    CharT* MutableData()
    {
        if (this->IsReferencing())
            this->Reallocate(this->m_size);
        return this->WritableData();
    }
    basic_string Substr(size_t position, size_t count = npos) const;
    size_t Find(const CharT* chars, size_t start, size_t count) const;
    // strcmp-like ordering against a C string; mode 1 compares case-insensitively.
    int CompareCStr(const CharT* cstr, int mode) const;

    // Standard-library-style interface.
    const CharT* c_str() const { return this->data(); }
    CharT* data() { return MutableData(); }
    const CharT* data() const { return Storage::data(); }
    size_t length() const { return this->m_size; }
    bool empty() const { return this->m_size == 0; }
    const CharT* begin() const { return data(); }
    const CharT* end() const { return data() + this->m_size; }
    CharT* begin() { return MutableData(); }
    CharT* end() { return MutableData() + this->m_size; }
    const CharT& operator[](size_t i) const { return data()[i]; }
    CharT& operator[](size_t i) { return MutableData()[i]; }
    const CharT& front() const { return data()[0]; }
    const CharT& back() const { return data()[this->m_size - 1]; }
    void set_memory_label(MemLabelId label);

    void reserve(size_t n) { Reserve(n); }
    void resize(size_t n) { Resize(n, false); }
    void resize(size_t n, CharT c);
    void clear() { Resize(0, false); }
    void shrink_to_fit() { this->Reallocate(this->m_size); }

    basic_string& assign(const basic_string& other) { Assign(other); return *this; }
    basic_string& assign(const CharT* cstr) { AssignChars(cstr, Length(cstr)); return *this; }
    basic_string& assign(const CharT* chars, size_t length) { AssignChars(chars, length); return *this; }
    basic_string& assign(const CharT* begin, const CharT* end) { AssignChars(begin, size_t(end - begin)); return *this; }
    basic_string& assign(size_t count, CharT c);
    basic_string& assign_external(const CharT* chars, size_t length) { this->AssignExternal(chars, length); return *this; }
    basic_string& assign_external(const CharT* cstr) { this->AssignExternal(cstr, Length(cstr)); return *this; }

    basic_string& append(const basic_string& other) { Append(other.data(), other.size()); return *this; }
    basic_string& append(const CharT* cstr) { Append(cstr, Length(cstr)); return *this; }
    basic_string& append(const CharT* chars, size_t length) { Append(chars, length); return *this; }
    basic_string& append(const CharT* begin, const CharT* end) { Append(begin, size_t(end - begin)); return *this; }
    basic_string& append(size_t count, CharT c);
    basic_string& operator+=(const basic_string& other) { Append(other.data(), other.size()); return *this; }
    basic_string& operator+=(const CharT* cstr) { Append(cstr, Length(cstr)); return *this; }
    basic_string& operator+=(CharT c) { push_back(c); return *this; }
    void push_back(CharT c) { Append(&c, 1); }
    void pop_back() { Resize(this->m_size - 1, false); }

    basic_string& insert(size_t position, const CharT* chars, size_t length);
    basic_string& insert(size_t position, const CharT* cstr) { return insert(position, cstr, Length(cstr)); }
    basic_string& insert(size_t position, const basic_string& other) { return insert(position, other.data(), other.size()); }
    basic_string& insert(size_t position, size_t count, CharT c);
    basic_string& erase(size_t position = 0, size_t count = npos);
    basic_string& replace(size_t position, size_t count, const CharT* chars, size_t length);
    basic_string& replace(size_t position, size_t count, const CharT* cstr) { return replace(position, count, cstr, Length(cstr)); }
    basic_string& replace(size_t position, size_t count, const basic_string& other) { return replace(position, count, other.data(), other.size()); }
    void swap(basic_string& other);

    basic_string substr(size_t position = 0, size_t count = npos) const { return Substr(position, count); }
    size_t find(const CharT* chars, size_t start, size_t count) const { return Find(chars, start, count); }
    size_t find(const CharT* cstr, size_t start = 0) const { return Find(cstr, start, Length(cstr)); }
    size_t find(const basic_string& other, size_t start = 0) const { return Find(other.data(), start, other.size()); }
    size_t find(CharT c, size_t start = 0) const { return Find(&c, start, 1); }
    size_t rfind(const CharT* chars, size_t start, size_t count) const;
    size_t rfind(const CharT* cstr, size_t start = npos) const { return rfind(cstr, start, Length(cstr)); }
    size_t rfind(const basic_string& other, size_t start = npos) const { return rfind(other.data(), start, other.size()); }
    size_t rfind(CharT c, size_t start = npos) const { return rfind(&c, start, 1); }
    size_t find_first_of(const CharT* set, size_t start = 0) const { return FindFirstInSet(set, start, true); }
    size_t find_first_of(CharT c, size_t start = 0) const { return Find(&c, start, 1); }
    size_t find_last_of(const CharT* set, size_t start = npos) const { return FindLastInSet(set, start, true); }
    size_t find_last_of(CharT c, size_t start = npos) const { return rfind(&c, start, 1); }
    size_t find_first_not_of(const CharT* set, size_t start = 0) const { return FindFirstInSet(set, start, false); }
    size_t find_last_not_of(const CharT* set, size_t start = npos) const { return FindLastInSet(set, start, false); }

    // Byte-wise ordering, shorter first on a common prefix.
    int compare(const CharT* chars, size_t length) const;
    int compare(const basic_string& other) const { return compare(other.data(), other.size()); }
    int compare(const CharT* cstr) const { return CompareCStr(cstr, 0); }

    static size_t Length(const CharT* cstr)
    {
        if constexpr (sizeof(CharT) == 1)
            return strlen(reinterpret_cast<const char*>(cstr));
        size_t n = 0;
        while (cstr[n] != CharT(0))
            ++n;
        return n;
    }

private:
    // Writable room: the inline capacity, the owned capacity, or 0 for referenced text.
    size_t OwnRoom() const { return this->m_data == nullptr ? Storage::kInlineCapacity : size_t(this->m_capacity); }
    void AssignSlow(const basic_string& other);
    void AppendSlow(const CharT* chars, size_t length);
    size_t FindFirstInSet(const CharT* set, size_t start, bool member) const;
    size_t FindLastInSet(const CharT* set, size_t start, bool member) const;
};

typedef basic_string<char> string;

extern template class StringStorageDefault<char>;
extern template class basic_string<char>;

template<class CharT, class Storage>
inline bool StringEquals(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * sizeof(CharT)) == 0;
}

template<class CharT, class Storage>
basic_string<CharT, Storage> ConcatStrings(const CharT* left, size_t leftLength, const CharT* right, size_t rightLength, MemLabelId label)
{
    basic_string<CharT, Storage> result(label);
    result.Reserve(leftLength + rightLength);
    result.Append(left, leftLength);
    result.Append(right, rightLength);
    return result;
}

template<class CharT, class Storage>
inline basic_string<CharT, Storage> ConcatStringCStr(const basic_string<CharT, Storage>& s, const CharT* cstr)
{
    return ConcatStrings<CharT, Storage>(s.data(), s.size(), cstr, basic_string<CharT, Storage>::Length(cstr), s.get_memory_label());
}

template<class CharT, class Storage>
inline basic_string<CharT, Storage> ConcatCStrString(const CharT* cstr, const basic_string<CharT, Storage>& s)
{
    return ConcatStrings<CharT, Storage>(cstr, basic_string<CharT, Storage>::Length(cstr), s.data(), s.size(), s.get_memory_label());
}

template<class CharT, class Storage>
inline bool operator==(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b) { return StringEquals(a, b); }
template<class CharT, class Storage>
inline bool operator!=(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b) { return !StringEquals(a, b); }
template<class CharT, class Storage>
inline bool operator==(const basic_string<CharT, Storage>& a, const CharT* b) { return a.CompareCStr(b, 0) == 0; }
template<class CharT, class Storage>
inline bool operator!=(const basic_string<CharT, Storage>& a, const CharT* b) { return a.CompareCStr(b, 0) != 0; }
template<class CharT, class Storage>
inline bool operator==(const CharT* a, const basic_string<CharT, Storage>& b) { return b.CompareCStr(a, 0) == 0; }
template<class CharT, class Storage>
inline bool operator!=(const CharT* a, const basic_string<CharT, Storage>& b) { return b.CompareCStr(a, 0) != 0; }
template<class CharT, class Storage>
inline bool operator<(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b) { return a.compare(b) < 0; }
template<class CharT, class Storage>
inline bool operator>(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b) { return a.compare(b) > 0; }
template<class CharT, class Storage>
inline bool operator<=(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b) { return a.compare(b) <= 0; }
template<class CharT, class Storage>
inline bool operator>=(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b) { return a.compare(b) >= 0; }

template<class CharT, class Storage>
inline basic_string<CharT, Storage> operator+(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b)
{
    return ConcatStrings<CharT, Storage>(a.data(), a.size(), b.data(), b.size(), a.get_memory_label());
}
template<class CharT, class Storage>
inline basic_string<CharT, Storage> operator+(const basic_string<CharT, Storage>& a, const CharT* b) { return ConcatStringCStr(a, b); }
template<class CharT, class Storage>
inline basic_string<CharT, Storage> operator+(const CharT* a, const basic_string<CharT, Storage>& b) { return ConcatCStrString(a, b); }
template<class CharT, class Storage>
inline basic_string<CharT, Storage> operator+(const basic_string<CharT, Storage>& a, CharT b)
{
    return ConcatStrings<CharT, Storage>(a.data(), a.size(), &b, 1, a.get_memory_label());
}
template<class CharT, class Storage>
inline basic_string<CharT, Storage> operator+(CharT a, const basic_string<CharT, Storage>& b)
{
    return ConcatStrings<CharT, Storage>(&a, 1, b.data(), b.size(), b.get_memory_label());
}
template<class CharT, class Storage>
inline basic_string<CharT, Storage> operator+(basic_string<CharT, Storage>&& a, const basic_string<CharT, Storage>& b) { a.Append(b.data(), b.size()); return static_cast<basic_string<CharT, Storage>&&>(a); }
template<class CharT, class Storage>
inline basic_string<CharT, Storage> operator+(basic_string<CharT, Storage>&& a, const CharT* b) { a.append(b); return static_cast<basic_string<CharT, Storage>&&>(a); }
template<class CharT, class Storage>
inline basic_string<CharT, Storage> operator+(basic_string<CharT, Storage>&& a, CharT b) { a.push_back(b); return static_cast<basic_string<CharT, Storage>&&>(a); }
} // namespace core
