/*
 * Joins, splits and rebases paths purely as text, without resolving "." or "..". The extension
 * functions share one backward search for the dot, and RebasePath normalises separators before it
 * compares roots and joins through AppendPathName.
 */
#include "Runtime/Utilities/PathNameUtility.h"
#include <cstring>

// An empty side yields the other as it is, so no separator is invented. Otherwise "a/" with "/b",
// and "a" with "b", both give "a/b".
core::string AppendPathName(const core::string& a, const core::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    core::string result(kMemString);
    // The extra character is room for a separator that neither side brings.
    result.reserve(a.length() + b.length() + 1);
    result.append(a);
    if (a.back() == '/')
    {
        if (b.front() == '/')
            result.append(b.c_str() + 1, b.length() - 1);
        else
            result.append(b);
    }
    else
    {
        if (b.front() != '/')
            result.append("/", 1);
        result.append(b);
    }
    return result;
}

// The dot is added here, so extension comes without one; an extension already on path is kept, not
// replaced.
core::string AppendPathExtension(const core::string& path, const core::string& extension)
{
    if (extension.empty())
        return path;
    core::string result(path, kMemString);
    result.append(".", 1);
    result.append(extension);
    return result;
}

namespace
{
// Index of the last '.' that follows the last '/', or npos.
size_t FindExtensionDot(const core::string& path)
{
    // i stays one past the character examined, so the unsigned index stops at 0 without wrapping.
    for (size_t i = path.length(); i > 0; --i)
    {
        char c = path[i - 1];
        // A dot further left belongs to a directory: "dir.d/file" has no extension.
        if (c == '/')
            return core::string::npos;
        if (c == '.')
            return i - 1;
    }
    return core::string::npos;
}
}

core::string GetPathExtension(const core::string& path)
{
    size_t dot = FindExtensionDot(path);
    if (dot == core::string::npos)
        return core::string(kMemString);
    // For "a.tar.gz" the dot is at 5 and the result is "gz"; a trailing dot gives "".
    return core::string(path.c_str() + dot + 1, path.length() - dot - 1, kMemString);
}

core::string GetPathNameExtension(const core::string& path)
{
    return GetPathExtension(path);
}

core::string RemovePathExtension(const core::string& path)
{
    size_t dot = FindExtensionDot(path);
    if (dot == core::string::npos)
        return core::string(path, kMemString);
    return core::string(path.c_str(), dot, kMemString);
}

// A path ending in '/' gives "", since trailing separators are not skipped here.
core::string GetLastPathComponent(const core::string& path)
{
    const char* slash = strrchr(path.c_str(), '/');
    if (slash == nullptr)
        return core::string(path, kMemString);
    return core::string(slash + 1, kMemString);
}

// Works from the end: "/a//b/" loses its trailing '/', then the name "b", then the whole run of
// separators before it, leaving "/a".
core::string GetParentDirectory(const core::string& path)
{
    const char* text = path.c_str();
    size_t end = path.length();
    while (end > 0 && text[end - 1] == '/')
        --end;
    if (end == 0)
        return core::string(kMemString);
    size_t slash = end;
    while (slash > 0 && text[slash - 1] != '/')
        --slash;
    if (slash == 0)
        return core::string(kMemString);
    size_t parentEnd = slash - 1;
    while (parentEnd > 0 && text[parentEnd - 1] == '/')
        --parentEnd;
    // Only separators preceded the name, as in "/a", so the parent is the root.
    if (parentEnd == 0)
        return core::string("/", kMemString);
    return core::string(text, parentEnd, kMemString);
}

// A leading '/' ends an empty first component, so "/a/b" gives "a/b"; without a separator nothing
// remains.
core::string StripFirstPathComponent(const core::string& path)
{
    const char* slash = strchr(path.c_str(), '/');
    if (slash == nullptr)
        return core::string(kMemString);
    return core::string(slash + 1, kMemString);
}

core::string StripLeadingSlash(const core::string& path)
{
    // A lone "/" and a path starting with "//" are kept whole.
    if (path.length() > 1 && path[0] == '/' && path[1] != '/')
        return core::string(path.c_str() + 1, path.length() - 1, kMemString);
    return core::string(path, kMemString);
}

char* ConvertBackslashesToSlashes(char* path)
{
    for (; *path != 0; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
    return path;
}

// Returns the start of the text, unlike ConvertBackslashesToSlashes, which returns its end.
char* PathToPlatformForm(char* path)
{
    return path;
}

// The result points into path, so it lives only as long as that text. Without a match path itself
// comes back, leading separators included.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool anchored)
{
    const char* rest;
    if (anchored)
    {
        if (strncmp(path, prefix, prefixLength) != 0 || strlen(path) < prefixLength)
            return path;
        rest = path + prefixLength;
    }
    else
    {
        // strstr needs a terminated pattern, while prefix is bounded by prefixLength. The first
        // match counts, and everything before it is skipped too.
        core::string pattern(prefix, prefixLength, kMemTempAlloc);
        const char* found = strstr(path, pattern.c_str());
        if (found == nullptr)
            return path;
        rest = found + prefixLength;
    }
    while (*rest == '/')
        ++rest;
    return rest;
}

core::string RebasePath(const core::string& path, const core::string& oldRoot, const core::string& newRoot)
{
    // Conversion writes in place, so it runs on copies; a path outside oldRoot is therefore
    // returned with its backslashes converted.
    core::string p(path, kMemString);
    core::string o(oldRoot, kMemString);
    core::string n(newRoot, kMemString);
    if (!p.empty())
        ConvertBackslashesToSlashes(p.data());
    if (!o.empty())
        ConvertBackslashesToSlashes(o.data());
    if (!n.empty())
        ConvertBackslashesToSlashes(n.data());
    // Stripping a root that the path does not start with would cut real path text.
    if (p.length() < o.length() || strncmp(p.c_str(), o.c_str(), o.length()) != 0)
        return p;
    // "/old/a" moved from "/old" to "/new" leaves "/a" and gives "/new/a"; a path equal to oldRoot
    // leaves "" and gives newRoot alone.
    return AppendPathName(n, core::string(p.c_str() + o.length(), p.length() - o.length(), kMemString));
}
