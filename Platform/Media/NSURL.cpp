/*
 * Splits a URL's text into scheme, host, port and path on demand, keeping only the text and its
 * scheme. The scheme is found once, at construction, and the other parts are cut from the text at
 * each call, with AuthorityEnd giving the bounds they share. Nothing is rejected but an empty
 * text: a part that is absent or malformed comes back empty or as -1.
 */
#include "Platform/Media/NSURL.h"
#include <cctype>
#include <cstring>

namespace mediasw
{
namespace
{
std::string SchemeOf(const std::string& text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::string();
    for (size_t i = 1; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':')
            return text.substr(0, i);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::string();
    }
    return std::string();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string DecodePercent(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // An incomplete or non-hex escape is copied as it stands. Decoded output is not looked at
        // again, so "%2541" gives "%41" and not "A".
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            decoded.push_back(char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        }
        else
            decoded.push_back(text[i]);
    }
    return decoded;
}

// The authority of "scheme://authority/rest" and where the rest starts; npos without "//".
size_t AuthorityEnd(const std::string& text, size_t schemeLength, size_t* start)
{
    const size_t afterColon = schemeLength + 1;
    if (text.compare(afterColon, 2, "//") != 0)
        return std::string::npos;
    *start = afterColon + 2;
    const size_t slash = text.find('/', *start);
    return slash == std::string::npos ? text.size() : slash;
}
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    // The casts matter: std::tolower is undefined for the negative values a plain char can hold.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The scheme is read from m_Text, not from the moved-from parameter, so m_Text must stay declared
// before m_Scheme.
NSURL::NSURL(std::string text) : m_Text(std::move(text)), m_Scheme(SchemeOf(m_Text))
{
}

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& text)
{
    if (text.empty())
        return nullptr;
    return std::shared_ptr<NSURL>(new NSURL(text));
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path)
{
    if (path.empty())
        return nullptr;
    return std::shared_ptr<NSURL>(new NSURL("file://" + path));
}

bool NSURL::isFileURL() const
{
    return EqualsIgnoringCase(m_Scheme, "file");
}

std::string NSURL::path() const
{
    if (m_Scheme.empty())
        return DecodePercent(m_Text);
    size_t start = 0;
    const size_t end = AuthorityEnd(m_Text, m_Scheme.size(), &start);
    if (end == std::string::npos)
        return DecodePercent(m_Text.substr(m_Scheme.size() + 1));
    // With no slash after the authority, end is the text's size and the path is empty.
    return DecodePercent(m_Text.substr(end));
}

std::string NSURL::host() const
{
    if (m_Scheme.empty())
        return std::string();
    size_t start = 0;
    const size_t end = AuthorityEnd(m_Text, m_Scheme.size(), &start);
    if (end == std::string::npos)
        return std::string();
    std::string authority = m_Text.substr(start, end - start);
    // User information is cut off first, so a colon inside it is not taken for the port's.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    const size_t colon = authority.rfind(':');
    return colon == std::string::npos ? authority : authority.substr(0, colon);
}

int NSURL::port() const
{
    if (m_Scheme.empty())
        return -1;
    size_t start = 0;
    const size_t end = AuthorityEnd(m_Text, m_Scheme.size(), &start);
    if (end == std::string::npos)
        return -1;
    const std::string authority = m_Text.substr(start, end - start);
    const size_t colon = authority.rfind(':');
    // At most five digits may follow the colon, which keeps the sum below within an int; 99999
    // gets through here and fails the range test at the end.
    if (colon == std::string::npos || colon + 1 >= authority.size() || authority.size() - colon > 6)
        return -1;
    int port = 0;
    for (size_t i = colon + 1; i < authority.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(authority[i])))
            return -1;
        port = port * 10 + (authority[i] - '0');
    }
    return port <= 65535 ? port : -1;
}
}
