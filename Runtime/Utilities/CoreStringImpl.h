/*
 * Moves the engine string between inline, owned and referenced storage and edits its text. Growing
 * edits go through Resize to Reallocate, which carries the content over, while AssignChars
 * replaces storage that is too small. Inserting and erasing both reduce to replace. Since
 * m_capacity and m_buffer share bytes, inline characters must be copied out before a capacity is
 * stored, and m_data tells which of the two is valid.
 */
#pragma once
// Out-of-line members of the engine string. Only translation units that instantiate a string
// type beyond the ones CoreString.cpp instantiates include this.
#include <cctype>
#include <type_traits>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/ContainerAllocation.h"
#include "Runtime/Logging/LogAssert.h"

namespace core
{
namespace detail
{
// Bytes of a block for n characters and the terminator; a count whose size does not fit is as
// fatal as a failed allocation.
template<class CharT>
inline uint64_t StringBlockBytes(size_t n, MemLabelId label)
{
    // The limit also keeps n + 1 from wrapping: n = SIZE_MAX would otherwise ask for a block of 0
    // bytes.
    if (n >= (SIZE_MAX >> 1) / sizeof(CharT))
        FatalContainerOutOfMemory(UINT64_MAX, label, __FILE__, __LINE__);
    return (uint64_t(n) + 1) * sizeof(CharT);
}
}

// Leaves m_data pointing at the released block, so a caller that keeps the string must set new
// storage straight after.
template<class CharT>
void StringStorageDefault<CharT>::FreeOwned()
{
    if (IsOwned())
        FreeWithLabel(m_data, m_label);
}

template<class CharT>
void StringStorageDefault<CharT>::StealStorage(StringStorageDefault& other)
{
    m_data = other.m_data;
    // m_buffer shares its bytes with m_capacity, so this one copy carries either the inline
    // characters or the capacity.
    memcpy(m_buffer, other.m_buffer, sizeof(m_buffer));
    m_size = other.m_size;
    other.m_data = nullptr;
    other.m_buffer[0] = CharT(0);
    other.m_size = 0;
}

// Sets neither the size nor the terminator; the caller writes both. For char, n = 15 stays inline
// and n = 16 takes a 17-byte block.
template<class CharT>
void StringStorageDefault<CharT>::AllocateStorage(size_t n)
{
    if (n <= kInlineCapacity)
    {
        m_data = nullptr;
        return;
    }
    m_data = static_cast<CharT*>(ContainerAllocate(detail::StringBlockBytes<CharT>(n, m_label), 16, m_label, __FILE__, __LINE__));
    m_capacity = n;
}

template<class CharT>
void StringStorageDefault<CharT>::Reallocate(size_t n)
{
    if (m_data == nullptr)
    {
        if (n <= kInlineCapacity)
            return;
        CharT* block = static_cast<CharT*>(ContainerAllocate(detail::StringBlockBytes<CharT>(n, m_label), 16, m_label, __FILE__, __LINE__));
        // The inline text, with its terminator, must be copied before m_capacity is set, because
        // that write overwrites the first bytes of m_buffer.
        memcpy(block, m_buffer, (m_size + 1) * sizeof(CharT));
        m_data = block;
        m_capacity = n;
    }
    else if (m_capacity != 0)
    {
        if (n > kInlineCapacity)
        {
            m_data = static_cast<CharT*>(ContainerReallocate(m_data, detail::StringBlockBytes<CharT>(n, m_label), 16, m_label, __FILE__, __LINE__));
            m_capacity = n;
            return;
        }
        CharT* block = m_data;
        // Filling m_buffer destroys m_capacity; the null m_data then marks the text as inline. It
        // fits because n is at least the size.
        memcpy(m_buffer, block, (m_size + 1) * sizeof(CharT));
        m_data = nullptr;
        FreeWithLabel(block, m_label);
    }
    else
    {
        // Referenced text is read one character past its size: the terminator of literals and
        // engine strings. Nothing is written to it.
        const CharT* source = m_data;
        if (n <= kInlineCapacity)
        {
            memcpy(m_buffer, source, (m_size + 1) * sizeof(CharT));
            m_data = nullptr;
            return;
        }
        CharT* block = static_cast<CharT*>(ContainerAllocate(detail::StringBlockBytes<CharT>(n, m_label), 16, m_label, __FILE__, __LINE__));
        memcpy(block, source, (m_size + 1) * sizeof(CharT));
        m_data = block;
        m_capacity = n;
    }
}

template<class CharT>
void StringStorageDefault<CharT>::AssignExternal(const CharT* chars, size_t length)
{
    FreeOwned();
    m_data = const_cast<CharT*>(chars);
    m_capacity = 0;
    m_size = length;
}

template<class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::operator=(basic_string&& other) noexcept
{
    if (this == &other)
        return *this;
    // A block is freed with the label it was allocated with, and this string keeps its own label,
    // so differing labels mean a copy and other keeps its text.
    if (this->m_label != other.m_label)
    {
        Assign(other);
        return *this;
    }
    this->FreeOwned();
    this->StealStorage(other);
    return *this;
}

template<class CharT, class Storage>
void basic_string<CharT, Storage>::AssignSlow(const basic_string& other)
{
    if (this == &other)
        return;
    if (other.IsReferencing())
    {
        this->AssignExternal(other.m_data, other.m_size);
        return;
    }
    AssignChars(other.data(), other.m_size);
}

template<class CharT, class Storage>
void basic_string<CharT, Storage>::AssignChars(const CharT* chars, size_t length)
{
    // On a non-const string data() is MutableData(), so referenced text is copied into storage of
    // our own here, and the tests below see an inline or owned string.
    const CharT* current = this->data();
    // Text inside our own characters is moved in place. Referenced text is never written, so a
    // part of it is copied into storage of our own instead.
    if (!this->IsReferencing() && chars >= current && chars < current + this->m_size)
    {
        // A length running past the end is cut: in "abcdef", a source at offset 2 with length 10
        // gives "cdef".
        size_t available = size_t(current + this->m_size - chars);
        if (length > available)
            length = available;
        CharT* d = this->WritableData();
        if (chars != d)
            memmove(d, chars, length * sizeof(CharT));
        d[length] = CharT(0);
        this->m_size = length;
        return;
    }
    if (!this->IsReferencing() && length <= this->capacity())
    {
        CharT* d = this->WritableData();
        memcpy(d, chars, length * sizeof(CharT));
        d[length] = CharT(0);
        this->m_size = length;
        return;
    }
    // Reached only when length exceeds the capacity. A source inside our own text has returned
    // above, so the old block can be freed before the copy.
    this->FreeOwned();
    this->AllocateStorage(length);
    CharT* d = this->WritableData();
    memcpy(d, chars, length * sizeof(CharT));
    d[length] = CharT(0);
    this->m_size = length;
}

// With growGeometrically the capacity at least doubles: from the inline 15, n = 20 reserves 30 and
// n = 40 reserves 40. Otherwise growth is to exactly n. A smaller n keeps owned storage as it is.
template<class CharT, class Storage>
void basic_string<CharT, Storage>::Resize(size_t n, bool growGeometrically)
{
    if (this->IsReferencing())
        this->Reallocate(this->m_size);
    size_t capacity = this->capacity();
    if (n > capacity)
        this->Reallocate(growGeometrically && n < capacity * 2 ? capacity * 2 : n);
    this->WritableData()[n] = CharT(0);
    this->m_size = n;
}

template<class CharT, class Storage>
void basic_string<CharT, Storage>::AppendSlow(const CharT* chars, size_t length)
{
    if (length == 0)
        return;
    const CharT* oldData = this->data();
    size_t oldSize = this->m_size;
    bool inside = chars >= oldData && chars < oldData + oldSize;
    // Resize may move the text or overwrite the inline buffer, so a source within our text is kept
    // as an offset. Appending a 10-character inline string to itself moves it to a block for 30,
    // with the source again at offset 0.
    size_t offset = size_t(chars - oldData);
    Resize(oldSize + length, true);
    CharT* d = this->WritableData();
    if (inside)
        chars = d + offset;
    memcpy(d + oldSize, chars, length * sizeof(CharT));
}

template<class CharT, class Storage>
basic_string<CharT, Storage> basic_string<CharT, Storage>::Substr(size_t position, size_t count) const
{
    AssertMsg(position <= this->m_size, "Substring position is beyond the end of the string");
    if (position > this->m_size)
        position = this->m_size;
    size_t remaining = this->m_size - position;
    if (count > remaining)
        count = remaining;
    // The result holds its own characters even when this string is a reference. For size 5,
    // position 3 and count npos, count has become 2.
    return basic_string(data() + position, count, this->m_label);
}

template<class CharT, class Storage>
size_t basic_string<CharT, Storage>::Find(const CharT* chars, size_t start, size_t count) const
{
    size_t size = this->m_size;
    if (start > size || count > size - start)
        return npos;
    if (count == 0)
        return start;
    const CharT* d = data();
    const CharT first = chars[0];
    // The last position where a match still fits: size 10 and count 3 give 7, so memchr from i = 5
    // looks at 3 characters.
    const size_t last = size - count;
    for (size_t i = start; i <= last; ++i)
    {
        if constexpr (sizeof(CharT) == 1)
        {
            const void* hit = memchr(d + i, first, last - i + 1);
            if (hit == nullptr)
                return npos;
            i = size_t(static_cast<const CharT*>(hit) - d);
        }
        else if (d[i] != first)
            continue;
        if (memcmp(d + i + 1, chars + 1, (count - 1) * sizeof(CharT)) == 0)
            return i;
    }
    return npos;
}

template<class CharT, class Storage>
size_t basic_string<CharT, Storage>::rfind(const CharT* chars, size_t start, size_t count) const
{
    size_t size = this->m_size;
    if (count > size)
        return npos;
    // A match may begin at start or before it. In "abcabc", searching for "abc" from npos returns
    // 3, but from start 2 it returns 0.
    size_t i = size - count;
    if (start < i)
        i = start;
    const CharT* d = data();
    for (;;)
    {
        if (memcmp(d + i, chars, count * sizeof(CharT)) == 0)
            return i;
        if (i == 0)
            return npos;
        --i;
    }
}

namespace detail
{
// The set ends at its zero character, so a zero character in the text is never a member.
template<class CharT>
inline bool SetContains(const CharT* set, CharT c)
{
    for (; *set != CharT(0); ++set)
        if (*set == c)
            return true;
    return false;
}
}

template<class CharT, class Storage>
size_t basic_string<CharT, Storage>::FindFirstInSet(const CharT* set, size_t start, bool member) const
{
    for (size_t i = start; i < this->m_size; ++i)
        if (detail::SetContains(set, data()[i]) == member)
            return i;
    return npos;
}

template<class CharT, class Storage>
size_t basic_string<CharT, Storage>::FindLastInSet(const CharT* set, size_t start, bool member) const
{
    // The loop test decrements i before the body runs, so the scan begins at start or at the last
    // character. Checking start against the size first keeps npos + 1 from wrapping to 0.
    for (size_t i = start < this->m_size ? start + 1 : this->m_size; i-- > 0;)
        if (detail::SetContains(set, data()[i]) == member)
            return i;
    return npos;
}

template<class CharT, class Storage>
int basic_string<CharT, Storage>::CompareCStr(const CharT* cstr, int mode) const
{
    typedef typename std::make_unsigned<CharT>::type Unit;
    const CharT* d = data();
    for (size_t i = 0; i < this->m_size; ++i)
    {
        // Characters compare as unsigned, so 0x80 sorts after 0x7F and tolower gets a value in its
        // valid range.
        int a = int(Unit(d[i]));
        int b = int(Unit(cstr[i]));
        if (mode == 1 && sizeof(CharT) == 1)
        {
            a = tolower(a);
            b = tolower(b);
        }
        if (a != b)
            return a - b;
        // Both characters are zero here: the C string has ended while this one has not, so this
        // one is greater and reading stops at the terminator.
        if (cstr[i] == CharT(0))
            return 1;
    }
    // Zero when both end together, otherwise negative: "ab" against "abc" gives -99.
    return -int(Unit(cstr[this->m_size]));
}

template<class CharT, class Storage>
int basic_string<CharT, Storage>::compare(const CharT* chars, size_t length) const
{
    size_t common = this->m_size < length ? this->m_size : length;
    const CharT* d = data();
    for (size_t i = 0; i < common; ++i)
    {
        if (d[i] != chars[i])
            return typename std::make_unsigned<CharT>::type(d[i]) < typename std::make_unsigned<CharT>::type(chars[i]) ? -1 : 1;
    }
    return this->m_size < length ? -1 : (this->m_size > length ? 1 : 0);
}

template<class CharT, class Storage>
void basic_string<CharT, Storage>::set_memory_label(MemLabelId label)
{
    if (label == this->m_label)
        return;
    if (!this->IsOwned())
    {
        this->m_label = label;
        return;
    }
    // The copy reads the old block, so it comes first; the block must then be freed before m_label
    // changes. Stealing leaves copy empty, so its destructor frees nothing.
    basic_string copy(this->data(), this->m_size, label);
    this->FreeOwned();
    this->m_data = nullptr;
    this->m_size = 0;
    this->m_label = label;
    this->StealStorage(copy);
}

template<class CharT, class Storage>
void basic_string<CharT, Storage>::resize(size_t n, CharT c)
{
    size_t oldSize = this->m_size;
    Resize(n, false);
    CharT* d = this->WritableData();
    for (size_t i = oldSize; i < n; ++i)
        d[i] = c;
}

template<class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::assign(size_t count, CharT c)
{
    // Emptying first makes resize fill from index 0 instead of after the old text.
    Resize(0, false);
    resize(count, c);
    return *this;
}

template<class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::append(size_t count, CharT c)
{
    size_t oldSize = this->m_size;
    Resize(oldSize + count, true);
    CharT* d = this->WritableData();
    for (size_t i = oldSize; i < oldSize + count; ++i)
        d[i] = c;
    return *this;
}

template<class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::replace(size_t position, size_t count, const CharT* chars, size_t length)
{
    AssertMsg(position <= this->m_size, "Replace position is beyond the end of the string");
    if (position > this->m_size)
        position = this->m_size;
    if (count > this->m_size - position)
        count = this->m_size - position;
    // The replacement may lie inside our own text, which the resize may move.
    const CharT* oldData = this->data();
    if (length != 0 && chars >= oldData && chars < oldData + this->m_size)
    {
        basic_string copy(chars, length, this->m_label);
        return replace(position, count, copy.data(), copy.size());
    }
    size_t oldSize = this->m_size;
    size_t tail = oldSize - position - count;
    if (length > count)
        Resize(oldSize + length - count, true);
    else
        MutableData();
    CharT* d = this->WritableData();
    // The tail moves before the new text is written: replacing 2 characters at position 1 of
    // "abcdef" with "XYZW" moves "def" from index 3 to 5, giving "aXYZWdef".
    memmove(d + position + length, d + position + count, tail * sizeof(CharT));
    memcpy(d + position, chars, length * sizeof(CharT));
    // Shrinking comes last, because the terminator Resize writes could land on tail characters not
    // yet moved.
    if (length < count)
        Resize(oldSize + length - count, false);
    return *this;
}

template<class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::insert(size_t position, const CharT* chars, size_t length)
{
    return replace(position, 0, chars, length);
}

template<class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::insert(size_t position, size_t count, CharT c)
{
    basic_string fill(count, c, this->m_label);
    return replace(position, 0, fill.data(), fill.size());
}

template<class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::erase(size_t position, size_t count)
{
    // The length of 0 means nothing is copied; the array only gives memcpy a valid pointer.
    const CharT nothing[1] = {CharT(0)};
    return replace(position, count, nothing, 0);
}

template<class CharT, class Storage>
void basic_string<CharT, Storage>::swap(basic_string& other)
{
    if (this == &other)
        return;
    if (this->m_label == other.m_label)
    {
        // StealStorage needs an empty target: the move into temp empties other, and other then
        // empties this string for the last step.
        basic_string temp(static_cast<basic_string&&>(other));
        other.StealStorage(*this);
        this->StealStorage(temp);
        return;
    }
    // Each string keeps its own label, so no block changes hands and the text is assigned across
    // through temp.
    basic_string temp(other, other.m_label);
    other.Assign(*this);
    Assign(temp);
}
} // namespace core
