#pragma once
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestError.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The header map of a request or a response: pairs in the order their names were first stored.
// Invariant: no two names are equal ASCII case-insensitively; a pair keeps the letter case of the
// name it was first stored under. Not locked: one writer at a time (the request while it is being
// configured, or the transport's delivery thread for a response), readers after it.
class HeaderHelper
{
public:
    struct Header
    {
        core::string name;
        core::string value;
    };
    typedef dynamic_array<Header> Headers;

    HeaderHelper() : m_Headers(kMemWebRequest) {}

    // The pair whose name equals name ASCII case-insensitively, or end().
    const Header* Find(const char* name) const;
    Header* Find(const char* name);
    // A present name gets the value (replace) or "," and the value appended (no space); a new
    // name is appended with copies of both. No validation.
    void Set(const char* name, const char* value, bool replace);

    const Header* begin() const { return m_Headers.begin(); }
    const Header* end() const { return m_Headers.end(); }
    size_t size() const { return m_Headers.size(); }
    void Clear() { m_Headers.clear(); }

private:
    Headers m_Headers;
};

// The value stored under name (any letter case), or null.
const core::string* GetHeaderValue(const HeaderHelper& headers, const char* name);

// Validates a header a caller asks for (32 bad name, 33 bad value, 34 a name the system sets
// itself), then stores it with HeaderHelper::Set; on an error the map is unchanged.
ZelkoWebRequestError SetRequestHeader(HeaderHelper& headers, const char* name, const char* value, bool replace);

// Visible ASCII without separators; an empty name is not valid.
bool IsValidHeaderName(const char* name);
// A header value as HTTP/1.1 writes it: quoted strings with escapes, line folds, and parenthesised
// comments where the header allows them.
bool IsValidHeaderValue(const char* value, bool commentsAllowed);
// False for the headers whose grammar has no comments.
bool HeaderAllowsComments(const char* name);
// The names only the system may set, compared without letter case.
bool IsSystemSpecifiedHeader(const char* name);
