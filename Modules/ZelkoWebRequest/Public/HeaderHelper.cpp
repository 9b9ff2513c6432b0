/*
 * Stores headers under case-insensitive names and vets the ones a caller asks for.
 * SetRequestHeader checks the name, then the value, then whether the name is reserved, and only
 * then writes through HeaderHelper::Set, which checks nothing itself.
 */
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <cstring>

namespace
{
// Names starting with "sec-" or "proxy-" are not listed here; SetRequestHeader refuses those by
// prefix.
const char* const kSystemSpecifiedHeaders[] = {
    "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection",
    "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer",
    "Transfer-Encoding", "Upgrade", "Via", "X-Zelko-Version",
};

bool IsSeparator(unsigned char c)
{
    // Space and tab are missing because IsValidHeaderName's range test already refuses them.
    switch (c)
    {
        case '(': case ')': case '<': case '>': case '@': case ',': case ';': case ':': case '\\': case '"':
        case '/': case '[': case ']': case '?': case '=': case '{': case '}':
            return true;
        default:
            return false;
    }
}

bool IsControlOrHigh(unsigned char c)
{
    return c < 0x20 || c >= 0x7F;
}
}

const HeaderHelper::Header* HeaderHelper::Find(const char* name) const
{
    for (const Header& header : m_Headers)
        if (StrICmp(header.name.c_str(), name) == 0)
            return &header;
    // An absent name is reported as end(), not null, so callers compare with end() before using
    // the result.
    return m_Headers.end();
}

HeaderHelper::Header* HeaderHelper::Find(const char* name)
{
    return const_cast<Header*>(static_cast<const HeaderHelper*>(this)->Find(name));
}

void HeaderHelper::Set(const char* name, const char* value, bool replace)
{
    Header* found = Find(name);
    if (found != m_Headers.end())
    {
        if (replace)
            found->value = value;
        else
        {
            // Storing "a" and then "b" this way leaves "a,b" under the name as it was first
            // spelled.
            found->value.Append(",", 1);
            found->value.Append(value, strlen(value));
        }
        return;
    }
    m_Headers.push_back(Header{core::string(name, kMemWebRequest), core::string(value, kMemWebRequest)});
}

const core::string* GetHeaderValue(const HeaderHelper& headers, const char* name)
{
    const HeaderHelper::Header* found = headers.Find(name);
    return found != headers.end() ? &found->value : nullptr;
}

bool IsValidHeaderName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return false;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c)
        if (*c < 0x21 || *c > 0x7E || IsSeparator(*c))
            return false;
    return true;
}

// One pass tracks whether the scan is inside quotes and how many comments are open. Quotes are
// tested before parentheses, so a parenthesis in a quoted string is plain text: in (b "c)") the
// first closing one is skipped and the second ends the comment. An empty value passes.
bool IsValidHeaderValue(const char* value, bool commentsAllowed)
{
    bool inQuotes = false;
    int depth = 0;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(value);
    while (*c != 0)
    {
        const unsigned char ch = *c;
        if (ch == '"')
            inQuotes = !inQuotes;
        else if (ch == '\\')
        {
            if (!inQuotes)
                return false;
            // The escaped character is taken as it is; a backslash at the very end escapes nothing.
            if (c[1] == 0)
                break;
            // This steps over the backslash and the shared increment below steps over the escaped
            // character, so an escaped quote does not end the string.
            ++c;
        }
        else if (ch == '\r')
        {
            // The third character is looked at only when the second is a line feed, which keeps
            // the reads within the terminated string.
            if (c[1] != '\n' || (c[2] != ' ' && c[2] != '\t'))
                return false;
            c += 2;
        }
        else if (inQuotes)
        {
            if (IsControlOrHigh(ch))
                return false;
        }
        else if (ch == '(')
        {
            if (!commentsAllowed)
                return false;
            ++depth;
        }
        else if (ch == ')')
        {
            // Failing here refuses ")(", whose parentheses would balance if they were only
            // counted.
            if (depth == 0)
                return false;
            --depth;
        }
        else if (IsControlOrHigh(ch))
            return false;
        ++c;
    }
    // An unclosed comment or quoted string makes the value invalid.
    return depth == 0 && !inQuotes;
}

bool HeaderAllowsComments(const char* name)
{
    return StrICmp(name, "Accept-Encoding") != 0 && StrICmp(name, "Accept-Language") != 0 && StrICmp(name, "From") != 0;
}

bool IsSystemSpecifiedHeader(const char* name)
{
    // HTTP names carry no letter case: "host" would contradict the host the transport writes.
    for (const char* system : kSystemSpecifiedHeaders)
        if (StrICmp(name, system) == 0)
            return true;
    return false;
}

ZelkoWebRequestError SetRequestHeader(HeaderHelper& headers, const char* name, const char* value, bool replace)
{
    // The name goes first because it decides whether the value may hold comments: "a (b)" is
    // refused for From but accepted for X-Note.
    if (name == nullptr || !IsValidHeaderName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (value == nullptr || !IsValidHeaderValue(value, HeaderAllowsComments(name)))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (BeginsWithCaseInsensitive(name, "sec-") || BeginsWithCaseInsensitive(name, "proxy-"))
        return kWebErrorCannotOverrideSystemHeaders;
    if (IsSystemSpecifiedHeader(name))
        return kWebErrorCannotOverrideSystemHeaders;
    headers.Set(name, value, replace);
    return kWebErrorOK;
}
