// The URL texts of web requests: a script's target made absolute, redirect targets, percent
// decoding.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/ZelkoWebRequestModule/WebRequestUtils.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
using ZelkoEngineInternal::UrlTranscoder;
using ZelkoEngineInternal::WebRequestUtils;

// Measures up to the first zero byte and cannot take null, so null cases hand nullptr to the
// tested method directly.
ManagedString* Text(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

std::string Utf8(ManagedString* text)
{
    return text != nullptr ? ManagedStringToUtf8(text) : std::string("(null)");
}

TEST(WebRequestUtils, InitialUrlsAreMadeAbsoluteAgainstTheLocalBase)
{
    struct Case
    {
        const char* target;
        const char* url;
    };
    for (const Case& c : {Case{"", ""},
                          Case{"/path/page?x=1", "http://localhost/path/page?x=1"},
                          Case{"www.example.org/a b", "http://www.example.org/a%20b"},
                          Case{"127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
                          Case{"HTTP://A.Test:80/x", "http://a.test/x"},
                          Case{"https://a.test/already%20escaped", "https://a.test/already%20escaped"},
                          Case{"file:///tmp/with%20space", "file:///tmp/with space"},
                          Case{"file://localhost/tmp/x", "file:///tmp/x"},
                          Case{"file://server/share/x", "file://server/share/x"},
                          Case{"mailto:someone@a.test", "mailto:someone@a.test"},
                          Case{"jar:file:///a.zip!/b c", "jar:file:///a.zip!/b c"}, Case{"jar:file:///a.zip!/b%20c", "jar:file:///a.zip!/b%20c"},
                          Case{"relative/page", "http://localhost/relative/page"},
                          Case{"./here", "http://localhost/here"}})
    {
        EXPECT_EQ(Utf8(WebRequestUtils::MakeInitialUrl(Text(c.target), Text("http://localhost/"))), c.url) << c.target;
    }
    // Null counts as an empty target and gives an empty string, not null.
    EXPECT_EQ(Utf8(WebRequestUtils::MakeInitialUrl(nullptr, Text("http://localhost/"))), "");
    try
    {
        WebRequestUtils::MakeInitialUrl(Text("http://[broken"), Text("http://localhost/"));
        // Reached only if nothing was raised; without it, an accepted target would pass unnoticed.
        ADD_FAILURE() << "a target that neither parses nor resolves is refused";
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        EXPECT_STREQ(thrown.GetException()->klass->name, "UriFormatException");
    }
}

TEST(WebRequestUtils, RedirectsResolveOrAreRefused)
{
    struct Case
    {
        const char* base;
        const char* location;
        const char* target; // "(null)": refused
    };
    // A relative location replaces the last path segment, so "other?x" against /dir/page gives
    // /dir/other?x. The scheme of the base decides about files: a web page may not redirect to
    // one, but a file may lead to its neighbour.
    for (const Case& c : {Case{"http://a.test/dir/page", "other?x", "http://a.test/dir/other?x"},
                          Case{"http://a.test/dir/page", "/rooted", "http://a.test/rooted"},
                          Case{"http://a.test/", "https://b.test", "https://b.test/"},
                          Case{"http://a.test/", "", "(null)"},
                          Case{"http://a.test/", "http://[broken/", "(null)"},
                          Case{"http://a.test/", "file:///etc/hosts", "(null)"},
                          Case{"file:///a/b", "c", "file:///a/c"}})
    {
        EXPECT_EQ(Utf8(WebRequestUtils::RedirectTo(Text(c.base), Text(c.location))), c.target) << c.base << " + " << c.location;
    }
    EXPECT_EQ(WebRequestUtils::RedirectTo(Text("http://a.test/"), nullptr), nullptr);
}

TEST(WebRequestUtils, PercentEscapesAndPlusSignsDecode)
{
    struct Case
    {
        std::string bytes;
        std::string decoded;
    };
    // An escape cut short by the end stays as it is ("%4", "100%"), while a complete one with a
    // bad digit becomes a single "?", so "%G1x" gives "?x". Raw bytes 1 and 2 after the percent
    // sign count as digits: 1 * 16 + 2 = 0x12.
    for (const Case& c : {Case{"a+b%41%4", "a bA%4"}, Case{"%G1x", "?x"}, Case{"%4g", "?"}, Case{"%41", "A"}, Case{"100%", "100%"},
                          Case{std::string("%\x01\x02", 3), std::string("\x12", 1)}, Case{"", ""}})
    {
        auto* bytes = static_cast<ManagedArrayOf<uint8_t>*>(NewManagedArray(ManagedClassOf<uint8_t>::Get(), int32_t(c.bytes.size())));
        if (!c.bytes.empty())
            std::memcpy(bytes->Elements(), c.bytes.data(), c.bytes.size());
        ManagedArrayOf<uint8_t>* decoded = UrlTranscoder::URLDecode(bytes);
        // Empty input has to give an empty array; only null input gives null.
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(decoded->Elements()), size_t(decoded->length)), c.decoded) << c.bytes;
    }
    EXPECT_EQ(UrlTranscoder::URLDecode(nullptr), nullptr);
    // Escapes are turned into bytes before the text is read as UTF-8, so %C3%A9 becomes one
    // character, é, rather than two.
    EXPECT_EQ(Utf8(WebRequestUtils::URLDecode(Text("a%20b%C3%A9+c"))), "a b\xC3\xA9 c");
}
}
