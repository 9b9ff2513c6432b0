#pragma once
#include <rapidjson/document.h>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The byte sink of the JSON printers: an engine byte array on temporary memory. One thread.
class JSONOutputStream
{
public:
    typedef char Ch;

    JSONOutputStream();
    void Put(char c)
    {
        if (m_Bytes.size() == m_Bytes.capacity())
            m_Bytes.reserve(m_Bytes.capacity() == 0 ? 1 : m_Bytes.capacity() * 2);
        m_Bytes.push_back(c);
    }
    // Called before a token of n bytes: room for exactly that many more.
    void Reserve(size_t n)
    {
        if (m_Bytes.capacity() < m_Bytes.size() + n)
            m_Bytes.reserve(m_Bytes.size() + n);
    }
    void Flush() {}
    // Hands the text to out and frees the array.
    void MoveToString(core::string& out);

private:
    dynamic_array<char> m_Bytes;
};

inline void PutReserve(JSONOutputStream& stream, size_t count)
{
    stream.Reserve(count);
}

enum JSONParseMode
{
    kJSONParseCopying = 0,
    kJSONParseInSitu = 1
};

enum JSONPrintMode
{
    kJSONPrintCompact = 0,
    kJSONPrintIndented = 1
};

// Parses zero-terminated UTF-8 text into the document (NaN and infinities accepted). In situ the
// text is unescaped in place and must outlive the document. On error the root stays null and
// the document holds the error code and offset.
void ParseJSON(JSONDocument& document, char* text, JSONParseMode mode);
void ParseJSON(JSONDocument& document, const char* text);
// Prints the value compactly or indented by four spaces; NaN and infinities print as
// NaN, Infinity and -Infinity.
void PrintJSON(const JSONValue& value, core::string& out, JSONPrintMode mode);
