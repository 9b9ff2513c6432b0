/*
 * Splits an absolute URL into parts, puts them back together and resolves references against them.
 * Parse fills the fields in one pass from left to right, and the other methods only read them.
 * Resolve builds on both directions: it parses an absolute reference or edits a copy of this URL,
 * then returns the result through Text. The has flags keep an empty part apart from a missing one,
 * and a port of -1 means that none was given.
 */
#include "Platform/Shell/WebUrl.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <cstring>

namespace
{
// Decodes "%41" to "A"; a percent sign without two hex digits before the end, as in "50%" or "%4",
// is kept as it stands.
core::string PercentDecoded(const char* begin, const char* end)
{
    core::string decoded;
    for (const char* c = begin; c < end; ++c)
    {
        unsigned char byte = 0;
        if (*c == '%' && end - c >= 3 && HexStringToBytes(c + 1, 1, &byte))
        {
            decoded += char(byte);
            c += 2;
        }
        else
            decoded += *c;
    }
    return decoded;
}

// A scheme has to start with a letter; digits, plus, minus and dot are accepted only after that.
bool IsSchemeCharacter(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return first ? letter : (letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// Removes "." and ".." segments of an absolute path.
core::string WithoutDotSegments(const core::string& path)
{
    // Each segment carries its leading slash, so the path must start with one. For "/a/b/../c" the
    // output grows to "/a/b", ".." cuts it back to "/a", and "/c" makes it "/a/c". A ".." with
    // nothing left to remove is dropped.
    core::string output;
    const char* p = path.c_str();
    const char* end = p + path.length();
    while (p < end)
    {
        const char* segmentEnd = static_cast<const char*>(memchr(p + 1, '/', size_t(end - p - 1)));
        if (segmentEnd == nullptr)
            segmentEnd = end;
        const core::string segment(p, segmentEnd);
        const bool last = segmentEnd == end;
        if (segment == "/.")
        {
            if (last)
                output += '/';
        }
        else if (segment == "/..")
        {
            while (!output.empty() && output.back() != '/')
                output.resize(output.length() - 1);
            if (!output.empty())
                output.resize(output.length() - 1);
            if (last)
                output += '/';
        }
        else
            output += segment;
        p = segmentEnd;
    }
    return output.empty() ? core::string("/") : output;
}
}

// Starts from a blank value, so an object can be parsed into again. A false return may leave the
// parts read so far in place, so the result must be checked before the fields are used.
bool WebUrl::Parse(const char* text)
{
    *this = WebUrl();
    if (text == nullptr)
        return false;
    const char* p = text;
    const char* colon = strchr(p, ':');
    if (colon == nullptr || colon == p)
        return false;
    for (const char* c = p; c < colon; ++c)
        if (!IsSchemeCharacter(*c, c == p))
            return false;
    scheme = core::string(p, colon);
    if (strncmp(colon, "://", 3) != 0)
        return false;
    p = colon + 3;
    // Spaces and control characters are refused anywhere in the text, so a parsed URL cannot bring
    // a line break into the request line or the "Host" header. The unsigned cast lets bytes from
    // 0x80 up through.
    for (const char* c = text; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) <= 0x20 || *c == 0x7F)
            return false;
    const char* authorityEnd = p + strcspn(p, "/?#");
    const char* at = nullptr;
    // The last "@" separates the host: in "a@b@h" the user information is "a@b" and the host is
    // "h".
    for (const char* c = p; c < authorityEnd; ++c)
        if (*c == '@')
            at = c;
    const char* hostStart = p;
    if (at != nullptr)
    {
        // The raw form is stored beside the decoded one because decoding loses detail: "%40" and
        // "@" both decode to "@".
        m_UserInformation = core::string(p, at);
        hasUser = true;
        // The first colon ends the user name, so "u:p:q" gives user "u" and password "p:q".
        const char* userEnd = static_cast<const char*>(memchr(p, ':', size_t(at - p)));
        user = PercentDecoded(p, userEnd != nullptr ? userEnd : at);
        if (userEnd != nullptr)
        {
            hasPassword = true;
            password = PercentDecoded(userEnd + 1, at);
        }
        hostStart = at + 1;
    }
    const char* hostEnd = authorityEnd;
    // An IPv6 literal contains colons, so the port is looked for only after the bracket:
    // "[::1]:8080" gives host "[::1]", brackets included, and port 8080.
    if (*hostStart == '[')
    {
        const char* bracket = static_cast<const char*>(memchr(hostStart, ']', size_t(authorityEnd - hostStart)));
        if (bracket == nullptr)
            return false;
        hostEnd = bracket + 1;
    }
    else
    {
        const char* portColon = static_cast<const char*>(memchr(hostStart, ':', size_t(authorityEnd - hostStart)));
        if (portColon != nullptr)
            hostEnd = portColon;
    }
    host = core::string(hostStart, hostEnd);
    if (host.empty())
        return false;
    if (hostEnd < authorityEnd)
    {
        if (*hostEnd != ':')
            return false;
        const char* digits = hostEnd + 1;
        // A colon with no digits after it is accepted and leaves the port at -1, as if none had
        // been given.
        if (digits < authorityEnd)
        {
            int value = 0;
            for (const char* c = digits; c < authorityEnd; ++c)
            {
                // At most five digits are read, so the value stays within 99999 and cannot
                // overflow; the check after the loop then refuses anything above 65535.
                if (*c < '0' || *c > '9' || authorityEnd - digits > 5)
                    return false;
                value = value * 10 + (*c - '0');
            }
            if (value > 65535)
                return false;
            port = value;
        }
    }
    p = authorityEnd;
    const char* pathEnd = p + strcspn(p, "?#");
    path = core::string(p, pathEnd);
    p = pathEnd;
    if (*p == '?')
    {
        const char* queryEnd = p + 1 + strcspn(p + 1, "#");
        hasQuery = true;
        query = core::string(p + 1, queryEnd);
        p = queryEnd;
    }
    if (*p == '#')
    {
        hasFragment = true;
        fragment = core::string(p + 1);
    }
    return true;
}

core::string WebUrl::Text(bool withUserInformation) const
{
    core::string text = scheme;
    text += "://";
    if (withUserInformation && hasUser)
    {
        text += m_UserInformation;
        text += '@';
    }
    text += host;
    // The port is printed from its number, so "h:080" comes back as "h:80" and a bare "h:" as "h".
    if (port >= 0)
        text += Format(":%d", port);
    text += path;
    if (hasQuery)
    {
        text += '?';
        text += query;
    }
    if (hasFragment)
    {
        text += '#';
        text += fragment;
    }
    return text;
}

// The result leaves out user information in every case, so credentials in this URL or in the
// reference are not carried on.
core::string WebUrl::Resolve(const char* reference) const
{
    if (reference == nullptr)
        return core::string();
    WebUrl absolute;
    if (absolute.Parse(reference))
        return absolute.Text(false);
    for (const char* c = reference; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) <= 0x20 || *c == 0x7F)
            return core::string();
    if (strncmp(reference, "//", 2) == 0)
    {
        core::string withScheme = scheme;
        withScheme += ':';
        withScheme += reference;
        return absolute.Parse(withScheme.c_str()) ? absolute.Text(false) : core::string();
    }
    WebUrl target = *this;
    target.hasUser = target.hasPassword = false;
    target.m_UserInformation.clear();
    target.user.clear();
    target.password.clear();
    const char* fragmentAt = strchr(reference, '#');
    const char* referenceEnd = fragmentAt != nullptr ? fragmentAt : reference + strlen(reference);
    // The search stops at the fragment, because a question mark after the hash is part of the
    // fragment.
    const char* queryAt = static_cast<const char*>(memchr(reference, '?', size_t(referenceEnd - reference)));
    const char* pathEnd = queryAt != nullptr ? queryAt : referenceEnd;
    const core::string referencePath(reference, pathEnd);
    target.hasFragment = fragmentAt != nullptr;
    target.fragment = fragmentAt != nullptr ? core::string(fragmentAt + 1) : core::string();
    // Without a path the base path stays. "?y" replaces the query, while "#f" alone keeps the old
    // one; the fragment always comes from the reference.
    if (referencePath.empty())
    {
        if (queryAt != nullptr)
        {
            target.hasQuery = true;
            target.query = core::string(queryAt + 1, referenceEnd);
        }
    }
    else
    {
        target.hasQuery = queryAt != nullptr;
        target.query = queryAt != nullptr ? core::string(queryAt + 1, referenceEnd) : core::string();
        if (referencePath[0] == '/')
            target.path = WithoutDotSegments(referencePath);
        else
        {
            // The last segment of the base path gives way to the reference: "/a/b" with "../c"
            // merges to "/a/../c", which reduces to "/c".
            core::string merged = path.empty() ? core::string("/") : path;
            while (!merged.empty() && merged.back() != '/')
                merged.resize(merged.length() - 1);
            merged += referencePath;
            target.path = WithoutDotSegments(merged);
        }
    }
    return target.Text(false);
}

bool WebUrl::IsHttp() const
{
    return StrICmp(scheme.c_str(), "http") == 0;
}

bool WebUrl::IsHttps() const
{
    return StrICmp(scheme.c_str(), "https") == 0;
}

// A written port wins, even 0; otherwise any scheme but https gets 80.
uint16_t WebUrl::EffectivePort() const
{
    if (port >= 0)
        return uint16_t(port);
    return IsHttps() ? 443 : 80;
}

core::string WebUrl::HostHeader() const
{
    core::string header = host;
    if (port >= 0)
        header += Format(":%d", port);
    return header;
}

core::string WebUrl::RequestTarget() const
{
    core::string target = path.empty() ? core::string("/") : path;
    if (hasQuery)
    {
        target += '?';
        target += query;
    }
    return target;
}
