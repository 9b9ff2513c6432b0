#pragma once
#include <rapidjson/document.h>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"

// The byte sink of the JSON printers: the output string itself, filled through a cursor of its
// own. The string's length runs ahead as the room reserved and is cut to the text at Finish, so
// the text is printed once into its final place instead of into a scratch array copied out at
// the end. The printers reserve room for a token before they put its bytes, and numbers are
// converted in place (Push, then Pop of what was not used). One thread.
class JSONOutputStream
{
public:
    typedef char Ch;

    // The string's text is replaced; its label is kept.
    explicit JSONOutputStream(core::string& out);
    void Put(char c)
    {
        if (m_Size == m_Capacity)
            Grow(1);
        m_Data[m_Size++] = c;
    }
    // Only after Reserve made room for it.
    void PutUnsafe(char c) { m_Data[m_Size++] = c; }
    // Called before a token of n bytes: room for that many more. Growth stays geometric, or a
    // reserve before every token would copy the whole text each time.
    void Reserve(size_t n)
    {
        if (m_Capacity - m_Size < n)
            Grow(n);
    }
    char* Push(size_t n)
    {
        Reserve(n);
        char* p = m_Data + m_Size;
        m_Size += n;
        return p;
    }
    void Pop(size_t n) { m_Size -= n; }
    void Flush() {}
    // Cuts the string to the text put so far.
    void Finish();

private:
    void Grow(size_t n);

    core::string& m_Out;
    char* m_Data;
    size_t m_Size;
    size_t m_Capacity;
};

inline void PutReserve(JSONOutputStream& stream, size_t count)
{
    stream.Reserve(count);
}

inline void PutUnsafe(JSONOutputStream& stream, char c)
{
    stream.PutUnsafe(c);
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
