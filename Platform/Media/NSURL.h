#pragma once
#include <memory>
#include <string>

namespace mediasw
{
// A parsed URL as the media layer's callers pass it: the text as given, its scheme (the letters,
// digits, '+', '-' and '.' before the first ':' when a letter starts them; none otherwise) and,
// for a file URL, its path. Immutable; shared between threads by shared pointer.
class NSURL
{
public:
    // Null for an empty text.
    static std::shared_ptr<NSURL> URLWithString(const std::string& text);
    // "file://" and the path; null for an empty path.
    static std::shared_ptr<NSURL> fileURLWithPath(const std::string& path);

    const std::string& absoluteString() const { return m_Text; }
    // Empty when the text has no scheme.
    const std::string& scheme() const { return m_Scheme; }
    bool isFileURL() const;
    // The file path of a file URL (percent escapes decoded); the text after the authority otherwise.
    std::string path() const;
    // The host of "scheme://host[:port]/..." (empty without an authority) and its port (-1 for none).
    std::string host() const;
    int port() const;

private:
    explicit NSURL(std::string text);

    std::string m_Text;
    std::string m_Scheme;
};

// Whether two texts are equal ignoring ASCII case.
bool EqualsIgnoringCase(const std::string& a, const char* b);
}
