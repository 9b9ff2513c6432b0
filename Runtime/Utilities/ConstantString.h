#pragma once
#include "Runtime/Memory/MemoryLabels.h"

// A handle to interned read-only text: a pointer into the table of common strings, or 8 bytes into
// a shared heap block {reference count, label, characters, zero}, or null. Handles to the same
// block may be copied and released on different threads (the count changes atomically); one
// handle is changed by one thread at a time.
class ConstantString
{
public:
    ConstantString() : m_Buffer(nullptr) {}
    ConstantString(const char* text, MemLabelId label) : m_Buffer(nullptr) { Create(text, label); }
    ConstantString(const ConstantString& other) : m_Buffer(nullptr) { Assign(other); }
    ConstantString& operator=(const ConstantString& other)
    {
        Assign(other);
        return *this;
    }
    ~ConstantString() { Release(); }

    // Refers to text: the table's copy when it is a common string, else a new block with label.
    void Create(const char* text, MemLabelId label);
    // Shares the other handle's text.
    void Assign(const ConstantString& other);
    void AssignTo(const ConstantString& other) { Assign(other); }
    // Refers to the table's empty string.
    void Reset();

    const char* c_str() const { return m_Buffer != nullptr ? m_Buffer : ""; }
    bool IsNull() const { return m_Buffer == nullptr; }
    // Identity for table text; otherwise the characters are compared.
    bool operator==(const ConstantString& other) const;
    bool operator!=(const ConstantString& other) const { return !(*this == other); }

private:
    void Release();

    const char* m_Buffer;
};
