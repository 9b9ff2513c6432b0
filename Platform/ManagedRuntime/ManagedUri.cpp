/*
 * Parses URI text into pieces, stores them in managed Uri objects, resolves relative references
 * and rebuilds escaped text on request. Both constructors meet in Store: one fills a UriParts from
 * text, the other reads two existing objects back with PartsOf and joins them in Resolve. Parsing
 * helpers report failure as an error text, which the constructor turns into an exception. Fields
 * keep the text unescaped as given, so escaping happens in the getters. A null field means the
 * piece was absent, which differs from present but empty.
 */
#include "Platform/ManagedRuntime/ManagedUri.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include <cctype>
#include <string>
#include <string_view>

// The module name shared by the three type records at the end.
#define SYSTEM_DLL "System.dll"

using namespace System;

namespace
{
// A reference taken apart, as the URI syntax names its pieces.
struct UriParts
{
    // False for a relative reference, whose scheme then stays empty.
    bool absolute = false;
    std::string scheme;
    bool hasAuthority = false;
    bool hasUserInfo = false;
    std::string userInfo;
    std::string host;
    // -1 while no port has been written; an authority ending in a bare colon, as in "host:",
    // leaves it so.
    int port = -1;
    std::string path;
    // Tells "a?" (an empty query) from "a" (no query), a difference that matters in Resolve and in
    // the rebuilt text. The query text itself excludes the "?".
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;
};

// UriFormatException derives from FormatException, so handlers for the base type receive these
// failures too.
[[noreturn]] void RaiseUriFormat(const char* message)
{
    RaiseManagedException(CreateManagedException(&UriFormatException::s_ManagedClass, message));
}

// ASCII only and independent of the locale, unlike the C library's test.
bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Works on its own copy and changes only ASCII letters; bytes of multi-byte UTF-8 characters pass
// through unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The length of the scheme before its ":", 0 when the text starts with none. One letter before a
// colon is a drive letter, not a scheme.
size_t SchemeLength(std::string_view text)
{
    // The first character must be a letter, so "1a:b" has no scheme.
    if (text.empty() || !IsAlpha(text[0]))
        return 0;
    size_t i = 1;
    while (i < text.size() && (IsAlpha(text[i]) || IsDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i < text.size() && text[i] == ':' && i >= 2 ? i : 0;
}

// Expects a scheme already in lower case, as ParseAbsolute stores it. -1 means the scheme has no
// known default, the same value that marks a port not written.
int DefaultPort(const std::string& scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return -1;
}

bool IsHostCharacter(char c)
{
    return IsAlpha(c) || IsDigit(c) || std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}

// The authority "user@host:port"; an error text for one that is malformed.
const char* ParseAuthority(std::string_view authority, UriParts& parts)
{
    // The last "@" is the divider, so "a@b@host" yields user info "a@b" and host "host".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
    {
        parts.hasUserInfo = true;
        parts.userInfo = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    size_t hostEnd = authority.size();
    // A bracketed host holds colons of its own, so its end is found by the bracket and not by the
    // first colon. For "[::1]:8080" the bracket is at 4, hostEnd becomes 5 and ":8080" remains.
    // The brackets stay part of the host, which get_IsLoopback relies on.
    if (!authority.empty() && authority[0] == '[')
    {
        const size_t bracket = authority.find(']');
        if (bracket == std::string_view::npos)
            return "Invalid URI: The hostname could not be parsed.";
        hostEnd = bracket + 1;
    }
    else
    {
        const size_t colon = authority.find(':');
        if (colon != std::string_view::npos)
            hostEnd = colon;
        for (size_t i = 0; i < hostEnd; ++i)
            if (!IsHostCharacter(authority[i]))
                return "Invalid URI: The hostname could not be parsed.";
    }
    // Hosts compare without regard to case, so one spelling is stored and later comparisons can be
    // exact.
    parts.host = Lower(std::string(authority.substr(0, hostEnd)));
    std::string_view rest = authority.substr(hostEnd);
    if (!rest.empty())
    {
        // Only reachable after a bracketed host, as in "[::1]x"; in the other branch the rest is
        // empty or starts at the colon.
        if (rest[0] != ':')
            return "Invalid URI: The hostname could not be parsed.";
        rest.remove_prefix(1);
        if (!rest.empty())
        {
            // At most five digits keeps the sum at 99999 or less, so it cannot overflow before the
            // range test below. Leading zeros count towards the five.
            if (rest.size() > 5)
                return "Invalid URI: Invalid port specified.";
            int port = 0;
            for (char c : rest)
            {
                if (!IsDigit(c))
                    return "Invalid URI: Invalid port specified.";
                port = port * 10 + (c - '0');
            }
            if (port > 65535)
                return "Invalid URI: Invalid port specified.";
            parts.port = port;
        }
    }
    return nullptr;
}

// Path, query and fragment of what follows the scheme and authority.
void ParseTail(std::string_view text, UriParts& parts)
{
    // The fragment must be cut off first, because it may contain a "?" that starts no query:
    // "a#b?c" has the fragment "b?c" and no query. In "a?b?c" the first "?" divides, giving the
    // query "b?c".
    const size_t hash = text.find('#');
    if (hash != std::string_view::npos)
    {
        parts.hasFragment = true;
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    const size_t question = text.find('?');
    if (question != std::string_view::npos)
    {
        parts.hasQuery = true;
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    parts.path = std::string(text);
}

// What follows a scheme or begins a relative reference: "//authority" and the tail. An error text
// for a malformed authority.
const char* ParseHierarchy(std::string_view text, UriParts& parts)
{
    if (text.substr(0, 2) == "//")
    {
        text.remove_prefix(2);
        // The authority ends at the first of these characters or at the end of the text, so
        // "//h?q" has host "h", an empty path and query "q".
        const size_t end = text.find_first_of("/?#");
        const std::string_view authority = text.substr(0, end);
        parts.hasAuthority = true;
        if (const char* error = ParseAuthority(authority, parts))
            return error;
        // substr throws when its start lies beyond the end, so the case with nothing after the
        // authority is handled separately.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    ParseTail(text, parts);
    return nullptr;
}

// An error text when the text is no absolute URI.
const char* ParseAbsolute(std::string_view text, UriParts& parts)
{
    const size_t schemeLength = SchemeLength(text);
    if (schemeLength == 0)
        return "Invalid URI: The format of the URI could not be determined.";
    // Clears whatever the caller passed in. After an error the parts may be half filled, so
    // callers must not use them without a reset.
    parts = UriParts();
    parts.absolute = true;
    parts.scheme = Lower(std::string(text.substr(0, schemeLength)));
    if (const char* error = ParseHierarchy(text.substr(schemeLength + 1), parts))
        return error;
    if (parts.hasAuthority && parts.host.empty() && parts.scheme != "file")
        return "Invalid URI: The hostname could not be parsed.";
    // Without an authority a path is needed: "mailto:a" passes, "mailto:" does not.
    if (!parts.hasAuthority && parts.path.empty())
        return "Invalid URI: The format of the URI could not be determined.";
    return nullptr;
}

// The dot-segment removal of the URI syntax, on a path with or without its leading "/".
std::string RemoveDotSegments(std::string_view input)
{
    // Each round either shortens the input or, for "/.", turns it into "/", which the next round
    // consumes, so the loop ends. "/a/b/../c" puts "/a" and "/b" in the output, then "/../c"
    // becomes "/c" and drops "/b", giving "/a/c".
    std::string output;
    while (!input.empty())
    {
        if (input.substr(0, 3) == "../")
            input.remove_prefix(3);
        else if (input.substr(0, 2) == "./")
            input.remove_prefix(2);
        else if (input.substr(0, 3) == "/./")
            input.remove_prefix(2);
        else if (input == "/.")
            input = "/";
        else if (input.substr(0, 4) == "/../" || input == "/..")
        {
            // The slash that follows the dots is kept, as it begins the next segment. When the
            // output has no segment left, there is nothing to drop, so "/../x" becomes "/x".
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const size_t slash = output.rfind('/');
            output.resize(slash == std::string::npos ? 0 : slash);
            // A path ending in ".." names a directory and keeps its final slash: "/a/b/.." becomes
            // "/a/".
            if (input == "/")
            {
                output += '/';
                input = std::string_view();
            }
        }
        else if (input == "." || input == "..")
            input = std::string_view();
        else
        {
            // The search skips a leading slash, so a segment is taken with the slash before it and
            // at least one character is consumed.
            const size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            const std::string_view segment = input.substr(0, next);
            output += segment;
            input.remove_prefix(segment.size());
        }
    }
    return output;
}

// The reference resolution of the URI syntax, base absolute.
UriParts Resolve(const UriParts& base, const UriParts& reference)
{
    // An absolute reference replaces the base entirely, even when both share a scheme.
    if (reference.absolute)
    {
        UriParts target = reference;
        target.path = RemoveDotSegments(reference.path);
        return target;
    }
    UriParts target;
    target.absolute = true;
    target.scheme = base.scheme;
    // A reference such as "//other/x" takes only the scheme from the base.
    if (reference.hasAuthority)
    {
        target.hasAuthority = true;
        target.hasUserInfo = reference.hasUserInfo;
        target.userInfo = reference.userInfo;
        target.host = reference.host;
        target.port = reference.port;
        target.path = RemoveDotSegments(reference.path);
        target.hasQuery = reference.hasQuery;
        target.query = reference.query;
    }
    else
    {
        target.hasAuthority = base.hasAuthority;
        target.hasUserInfo = base.hasUserInfo;
        target.userInfo = base.userInfo;
        target.host = base.host;
        target.port = base.port;
        if (reference.path.empty())
        {
            target.path = base.path;
            target.hasQuery = reference.hasQuery || base.hasQuery;
            target.query = reference.hasQuery ? reference.query : base.query;
        }
        else
        {
            if (reference.path[0] == '/')
                target.path = RemoveDotSegments(reference.path);
            else
            {
                std::string merged;
                if (base.hasAuthority && base.path.empty())
                    merged = "/";
                else
                {
                    // The base's last segment is replaced. For "/a/b/c" and "../d" the slash is at
                    // 4, the merged path is "/a/b/../d" and the result is "/a/d".
                    const size_t slash = base.path.rfind('/');
                    merged = slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1);
                }
                merged += reference.path;
                target.path = RemoveDotSegments(merged);
            }
            target.hasQuery = reference.hasQuery;
            target.query = reference.query;
        }
    }
    // The fragment comes from the reference in each of the relative cases; the base's own fragment
    // is never inherited.
    target.hasFragment = reference.hasFragment;
    target.fragment = reference.fragment;
    return target;
}

// Bytes a URI may not hold as they are become "%XX"; escapes already written stay.
std::string Escaped(std::string_view text)
{
    // Works byte by byte on UTF-8, so a non-ASCII character becomes several escapes. "a b%41%zz"
    // becomes "a%20b%41%25zz": "%41" is a complete escape and stays, while the "%" before "zz" is
    // escaped itself. Running the result through again changes nothing.
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // isxdigit is undefined for negative values, which a plain char can hold, hence the casts.
        const bool isEscape = c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                              std::isxdigit(static_cast<unsigned char>(text[i + 2]));
        const bool refused = c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(char(c)) != std::string_view::npos ||
                             (c == '%' && !isEscape);
        if (refused)
        {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
        else
            escaped += char(c);
    }
    return escaped;
}

ManagedString* ToManaged(const std::string& text)
{
    return NewManagedString(text.data(), text.size());
}

// Null becomes the empty string, so callers that must tell the two apart test the field itself.
std::string FromManaged(ManagedString* text)
{
    return text != nullptr ? ManagedStringToUtf8(text) : std::string();
}

// The reverse of Store: null fields become cleared flags, and the stored "?" and "#" are cut off
// so that Store can put them back without doubling them.
UriParts PartsOf(Uri* uri)
{
    UriParts parts;
    parts.absolute = uri->m_IsAbsolute;
    parts.scheme = FromManaged(uri->m_Scheme);
    parts.hasAuthority = uri->m_Host != nullptr;
    parts.hasUserInfo = uri->m_UserInfo != nullptr;
    parts.userInfo = FromManaged(uri->m_UserInfo);
    parts.host = FromManaged(uri->m_Host);
    parts.port = uri->m_Port;
    parts.path = FromManaged(uri->m_Path);
    parts.hasQuery = uri->m_Query != nullptr;
    parts.query = parts.hasQuery ? FromManaged(uri->m_Query).substr(1) : std::string();
    parts.hasFragment = uri->m_Fragment != nullptr;
    parts.fragment = parts.hasFragment ? FromManaged(uri->m_Fragment).substr(1) : std::string();
    return parts;
}

// Writes all the parsed fields, with presence encoded as non-null; m_OriginalString is left to the
// constructors.
void Store(Uri* uri, const UriParts& parts)
{
    uri->m_IsAbsolute = parts.absolute;
    uri->m_Scheme = parts.absolute ? ToManaged(parts.scheme) : nullptr;
    uri->m_UserInfo = parts.hasUserInfo ? ToManaged(parts.userInfo) : nullptr;
    uri->m_Host = parts.hasAuthority ? ToManaged(parts.host) : nullptr;
    uri->m_Port = parts.absolute && parts.port == DefaultPort(parts.scheme) ? -1 : parts.port;
    // A relative path keeps its dot segments, because "../x" only has a meaning once joined to a
    // base.
    uri->m_Path = ToManaged(parts.absolute && parts.hasAuthority ? RemoveDotSegments(parts.path) : parts.path);
    uri->m_Query = parts.hasQuery ? ToManaged("?" + parts.query) : nullptr;
    uri->m_Fragment = parts.hasFragment ? ToManaged("#" + parts.fragment) : nullptr;
}

// Returns its argument so that a getter can check and read in one expression.
Uri* NeedAbsolute(Uri* uri)
{
    if (!ManagedNonNull(uri)->m_IsAbsolute)
        RaiseManagedExceptionByName("System", "InvalidOperationException", "This operation is not supported for a relative URI.");
    return uri;
}

std::string AbsolutePathOf(Uri* uri)
{
    std::string path = FromManaged(uri->m_Path);
    if (path.empty() && uri->m_Host != nullptr)
        path = "/";
    return Escaped(path);
}
}

void Uri::Ctor(ManagedString* text, UriKind kind)
{
    if (text == nullptr)
        RaiseManagedExceptionByName("System", "ArgumentNullException", "uriString");
    std::string utf8 = ManagedStringToUtf8(text);
    // Surrounding white space is no part of a URI.
    const size_t first = utf8.find_first_not_of(" \t\r\n");
    // For "  a b " the first kept character is at 2 and the last at 4, so 3 characters remain.
    // Text of white space alone becomes empty, which is refused as absolute but accepted as an
    // empty relative reference.
    utf8 = first == std::string::npos ? std::string() : utf8.substr(first, utf8.find_last_not_of(" \t\r\n") - first + 1);
    // Keeps the text before trimming; ToString returns it for a relative URI.
    m_OriginalString = text;
    UriParts parts;
    const char* absoluteError = ParseAbsolute(utf8, parts);
    if (kind == kUriKindAbsolute && absoluteError != nullptr)
        RaiseUriFormat(utf8.empty() ? "Invalid URI: The URI is empty." : absoluteError);
    if (kind == kUriKindRelative && absoluteError == nullptr)
        RaiseUriFormat("A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.");
    // A text that starts with a scheme is no relative reference (its first segment would hold a
    // colon), so it fails as the absolute URI it tried to be.
    if (absoluteError != nullptr && SchemeLength(utf8) != 0)
        RaiseUriFormat(absoluteError);
    if (absoluteError != nullptr)
    {
        // The failed absolute attempt may have written to the parts, so parsing starts from a
        // fresh set.
        parts = UriParts();
        if (const char* error = ParseHierarchy(utf8, parts))
            RaiseUriFormat(error);
    }
    Store(this, parts);
}

// The second argument may itself be absolute, in which case it wins, but the base must be absolute
// even then.
void Uri::CtorRelative(Uri* baseUri, Uri* relativeUri)
{
    if (baseUri == nullptr)
        RaiseManagedExceptionByName("System", "ArgumentNullException", "baseUri");
    if (relativeUri == nullptr)
        RaiseManagedExceptionByName("System", "ArgumentNullException", "relativeUri");
    NeedAbsolute(baseUri);
    m_OriginalString = relativeUri->m_OriginalString;
    Store(this, Resolve(PartsOf(baseUri), PartsOf(relativeUri)));
}

// Allocates first and then runs the constructor, so a text that fails to parse raises from here
// and no object is returned.
Uri* Uri::New(ManagedString* text, UriKind kind)
{
    Uri* uri = static_cast<Uri*>(AllocateManagedObject(&s_ManagedClass));
    uri->Ctor(text, kind);
    return uri;
}

Uri* Uri::NewRelative(Uri* baseUri, Uri* relativeUri)
{
    Uri* uri = static_cast<Uri*>(AllocateManagedObject(&s_ManagedClass));
    uri->CtorRelative(baseUri, relativeUri);
    return uri;
}

ManagedString* Uri::get_AbsoluteUri()
{
    NeedAbsolute(this);
    std::string text = FromManaged(m_Scheme);
    text += ':';
    if (m_Host != nullptr)
    {
        text += "//";
        if (m_UserInfo != nullptr)
        {
            text += Escaped(FromManaged(m_UserInfo));
            text += '@';
        }
        text += FromManaged(m_Host);
        if (m_Port >= 0)
            text += ':' + std::to_string(m_Port);
    }
    text += AbsolutePathOf(this);
    if (m_Query != nullptr)
        text += Escaped(FromManaged(m_Query));
    // The stored "#" is cut off and added again, so only the fragment's own text goes through the
    // escaping.
    if (m_Fragment != nullptr)
        text += "#" + Escaped(FromManaged(m_Fragment).substr(1));
    return ToManaged(text);
}

ManagedString* Uri::get_Scheme()
{
    return NeedAbsolute(this)->m_Scheme;
}

// An absolute URI without an authority, such as "mailto:a", gives an empty string and not null.
ManagedString* Uri::get_Host()
{
    NeedAbsolute(this);
    return m_Host != nullptr ? m_Host : ToManaged(std::string());
}

int32_t Uri::get_Port()
{
    NeedAbsolute(this);
    return m_Port >= 0 ? m_Port : DefaultPort(FromManaged(m_Scheme));
}

ManagedString* Uri::get_AbsolutePath()
{
    return ToManaged(AbsolutePathOf(NeedAbsolute(this)));
}

// The stored query already starts with "?", which the escaping leaves alone, so no separator is
// added.
ManagedString* Uri::get_PathAndQuery()
{
    std::string text = AbsolutePathOf(NeedAbsolute(this));
    if (m_Query != nullptr)
        text += Escaped(FromManaged(m_Query));
    return ToManaged(text);
}

ManagedString* Uri::get_Query()
{
    return ToManaged(m_Query != nullptr ? Escaped(FromManaged(NeedAbsolute(this)->m_Query)) : std::string());
}

ManagedString* Uri::get_Fragment()
{
    return ToManaged(m_Fragment != nullptr ? "#" + Escaped(FromManaged(NeedAbsolute(this)->m_Fragment).substr(1)) : std::string());
}

// An exact comparison is enough because the scheme was lower-cased when parsed.
bool Uri::get_IsFile()
{
    return FromManaged(NeedAbsolute(this)->m_Scheme) == "file";
}

bool Uri::get_IsLoopback()
{
    const std::string host = FromManaged(NeedAbsolute(this)->m_Host);
    if (host.empty())
        return get_IsFile();
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// A relative URI has no rebuilt form, so its text comes back as it was given, surrounding white
// space included.
ManagedString* Uri::ToString()
{
    return m_IsAbsolute ? get_AbsoluteUri() : m_OriginalString;
}

// These records describe the types to the runtime by name, so a renamed or added field or method
// must be matched here. Both constructors are registered as ".ctor", and ToString is registered as
// virtual because it overrides the base object's.
ZELKO_BEGIN_MANAGED_ENUM(UriKind, SYSTEM_DLL, "System", "UriKind")
    ZELKO_ENUM_VALUE("RelativeOrAbsolute", kUriKindRelativeOrAbsolute)
    ZELKO_ENUM_VALUE("Absolute", kUriKindAbsolute)
    ZELKO_ENUM_VALUE("Relative", kUriKindRelative)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(UriFormatException, SYSTEM_DLL, "System", "UriFormatException", FormatException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Uri, SYSTEM_DLL, "System", "Uri", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_OriginalString, kManagedFieldPrivate)
    ZELKO_FIELD(m_Scheme, kManagedFieldPrivate)
    ZELKO_FIELD(m_UserInfo, kManagedFieldPrivate)
    ZELKO_FIELD(m_Host, kManagedFieldPrivate)
    ZELKO_FIELD(m_Path, kManagedFieldPrivate)
    ZELKO_FIELD(m_Query, kManagedFieldPrivate)
    ZELKO_FIELD(m_Fragment, kManagedFieldPrivate)
    ZELKO_FIELD(m_Port, kManagedFieldPrivate)
    ZELKO_FIELD(m_IsAbsolute, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::CtorRelative, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_IsAbsoluteUri, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_OriginalString, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_AbsoluteUri, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Scheme, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Host, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Port, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_AbsolutePath, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_PathAndQuery, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Query, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Fragment, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_IsFile, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_IsLoopback, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
