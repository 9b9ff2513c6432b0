// The class library's URIs: what parses as which kind, the members of an absolute URI, and the
// texts that are refused.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedUri.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace
{
using System::Uri;

// The length is counted in bytes of UTF-8, not in characters, and the text must be NUL-terminated.
ManagedString* Text(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

std::string Utf8(ManagedString* text)
{
    return ManagedStringToUtf8(text);
}

// Gives the class name of the managed exception that the call raised, or "returned" when it raised
// none, so tables can hold either outcome as plain text. Only managed throws are caught; another
// C++ exception passes through and ends the test.
template<class Call> std::string RaisedClass(Call call)
{
    try
    {
        call();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        return thrown.GetException()->klass->name;
    }
    return "returned";
}

TEST(ManagedUri, AbsoluteUrisGiveTheirMembers)
{
    // One text that exercises several normalisations at once: the outer spaces go, scheme and host
    // become lower case while the user part keeps its case, and port 80 is dropped as the default
    // for http. "/a/./b/../c" shrinks to "/a/c", inner spaces become %20, and %41 stays escaped
    // although it stands for a plain "A".
    Uri* uri = Uri::New(Text("  HTTP://User@Example.ORG:80/a/./b/../c%41 d?q=1 2#frag  "), System::kUriKindAbsolute);
    EXPECT_TRUE(uri->get_IsAbsoluteUri());
    EXPECT_EQ(Utf8(uri->get_AbsoluteUri()), "http://User@example.org/a/c%41%20d?q=1%202#frag");
    EXPECT_EQ(Utf8(uri->get_Scheme()), "http");
    EXPECT_EQ(Utf8(uri->get_Host()), "example.org");
    // The port is still reported although the normalised text leaves it out.
    EXPECT_EQ(uri->get_Port(), 80);
    EXPECT_EQ(Utf8(uri->get_AbsolutePath()), "/a/c%41%20d");
    // Path and query joined, without the fragment. The query and fragment getters keep their
    // leading "?" and "#".
    EXPECT_EQ(Utf8(uri->get_PathAndQuery()), "/a/c%41%20d?q=1%202");
    EXPECT_EQ(Utf8(uri->get_Query()), "?q=1%202");
    EXPECT_EQ(Utf8(uri->get_Fragment()), "#frag");
    EXPECT_FALSE(uri->get_IsFile());
    EXPECT_FALSE(uri->get_IsLoopback());

    struct Case
    {
        const char* text;
        const char* absolute;
        bool file;
        bool loopback;
    };
    // An empty path after a host becomes "/", and ports other than the scheme's default stay in
    // the text. A file URI without a host counts as loopback, while one that names a server does
    // not.
    for (const Case& c : {Case{"https://localhost:8443", "https://localhost:8443/", false, true},
                          Case{"file:///tmp/some%20file", "file:///tmp/some%20file", true, true},
                          Case{"file://server/share", "file://server/share", true, false},
                          Case{"http://127.0.0.1:9/x", "http://127.0.0.1:9/x", false, true},
                          Case{"mailto:someone@example.org", "mailto:someone@example.org", false, false}})
    {
        // Parsed with the kind that allows both, so the assertion below shows that the text itself
        // was recognised as absolute. It has to stop the test on failure, because get_AbsoluteUri
        // raises on a relative URI.
        Uri* parsed = Uri::New(Text(c.text), System::kUriKindRelativeOrAbsolute);
        ASSERT_TRUE(parsed->get_IsAbsoluteUri()) << c.text;
        EXPECT_EQ(Utf8(parsed->get_AbsoluteUri()), c.absolute) << c.text;
        EXPECT_EQ(Utf8(parsed->ToString()), c.absolute) << c.text;
        EXPECT_EQ(parsed->get_IsFile(), c.file) << c.text;
        EXPECT_EQ(parsed->get_IsLoopback(), c.loopback) << c.text;
    }
}

TEST(ManagedUri, KindsDecideWhatATextMayBe)
{
    struct Case
    {
        const char* text;
        System::UriKind kind;
        const char* raised; // "returned" when it parses
        bool absolute;
    };
    for (const Case& c : {Case{"page?x#y", System::kUriKindRelativeOrAbsolute, "returned", false},
                          Case{"/rooted/path", System::kUriKindRelative, "returned", false},
                          Case{"//host/path", System::kUriKindRelative, "returned", false},
                          Case{"http://a.test/", System::kUriKindRelative, "UriFormatException", false},
                          Case{"page", System::kUriKindAbsolute, "UriFormatException", false},
                          Case{"", System::kUriKindAbsolute, "UriFormatException", false},
                          Case{"c:page", System::kUriKindRelativeOrAbsolute, "returned", false},
                          Case{"http://", System::kUriKindRelativeOrAbsolute, "UriFormatException", false},
                          Case{"http://a b/", System::kUriKindAbsolute, "UriFormatException", false},
                          Case{"http://a.test:99999/", System::kUriKindAbsolute, "UriFormatException", false},
                          Case{"http://a.test:8x/", System::kUriKindAbsolute, "UriFormatException", false},
                          Case{"http://[::1]:81/", System::kUriKindAbsolute, "returned", true}})
    {
        // Stays null when New raises, because the assignment in the lambda is then not reached;
        // the member checks below are skipped for those rows.
        Uri* uri = nullptr;
        EXPECT_EQ(RaisedClass([&] { uri = Uri::New(Text(c.text), c.kind); }), c.raised) << c.text;
        if (uri != nullptr)
        {
            EXPECT_EQ(uri->get_IsAbsoluteUri(), c.absolute) << c.text;
            // The original string is the input unchanged, with none of the normalisation that the
            // absolute form gets.
            EXPECT_EQ(Utf8(uri->get_OriginalString()), c.text);
        }
    }
    // A relative URI can still give its text, but the members that need a scheme or host raise. It
    // cannot serve as a base either, and a null text or base is reported as a null argument and
    // not as a format error.
    Uri* relative = Uri::New(Text("page"), System::kUriKindRelative);
    EXPECT_EQ(Utf8(relative->ToString()), "page");
    EXPECT_EQ(RaisedClass([&] { relative->get_AbsoluteUri(); }), "InvalidOperationException");
    EXPECT_EQ(RaisedClass([&] { relative->get_Host(); }), "InvalidOperationException");
    EXPECT_EQ(RaisedClass([&] { Uri::NewRelative(relative, relative); }), "InvalidOperationException");
    EXPECT_EQ(RaisedClass([&] { Uri::New(nullptr, System::kUriKindAbsolute); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { Uri::NewRelative(nullptr, relative); }), "ArgumentNullException");
}

TEST(ManagedUri, ReferencesResolveAgainstTheirBase)
{
    // The base has a query and a last segment with a parameter, so the table shows which parts a
    // reference replaces. "g" replaces "d;p?q" and gives /b/c/g, "?y" keeps the path and replaces
    // the query, and "#s" keeps both.
    Uri* base = Uri::New(Text("http://a.test/b/c/d;p?q"), System::kUriKindAbsolute);
    // The reference resolution examples of the URI syntax.
    struct Case
    {
        const char* reference;
        const char* target;
    };
    // The base has two directories, b and c, so the third ".." in "../../../g" has nothing left to
    // remove and is dropped, giving /g. In "g.." the dots belong to a name and stay. "//g" takes
    // only the scheme from the base.
    for (const Case& c : {Case{"g", "http://a.test/b/c/g"}, Case{"./g", "http://a.test/b/c/g"}, Case{"g/", "http://a.test/b/c/g/"},
                          Case{"/g", "http://a.test/g"}, Case{"//g", "http://g/"}, Case{"?y", "http://a.test/b/c/d;p?y"},
                          Case{"g?y", "http://a.test/b/c/g?y"}, Case{"#s", "http://a.test/b/c/d;p?q#s"}, Case{"", "http://a.test/b/c/d;p?q"},
                          Case{".", "http://a.test/b/c/"}, Case{"..", "http://a.test/b/"}, Case{"../g", "http://a.test/b/g"},
                          Case{"../../../g", "http://a.test/g"}, Case{"/./g", "http://a.test/g"}, Case{"g..", "http://a.test/b/c/g.."},
                          Case{"./../g", "http://a.test/b/g"}, Case{"g/../h", "http://a.test/b/c/h"}, Case{"https://other/x", "https://other/x"}})
    {
        // The kind must allow both, since the last row is an absolute URI; resolving that one
        // ignores the base.
        Uri* reference = Uri::New(Text(c.reference), System::kUriKindRelativeOrAbsolute);
        EXPECT_EQ(Utf8(Uri::NewRelative(base, reference)->get_AbsoluteUri()), c.target) << c.reference;
    }
}
}
