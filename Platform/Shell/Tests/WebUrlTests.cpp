#include "Platform/Shell/WebUrl.h"
#include <gtest/gtest.h>

namespace
{
TEST(WebUrl, PartsComeApartAndBackWithOrWithoutTheUserInformation)
{
    WebUrl url;
    ASSERT_TRUE(url.Parse("HTTP://us%65r:p%3Ass@[::1]:8080/a/b?q=1&r#frag"));
    EXPECT_TRUE(url.IsHttp());
    EXPECT_EQ(url.user, "user");
    EXPECT_EQ(url.password, "p:ss");
    EXPECT_EQ(url.host, "[::1]");
    EXPECT_EQ(url.EffectivePort(), 8080);
    EXPECT_EQ(url.RequestTarget(), "/a/b?q=1&r");
    EXPECT_EQ(url.Text(false), "HTTP://[::1]:8080/a/b?q=1&r#frag");
    EXPECT_EQ(url.Text(true), "HTTP://us%65r:p%3Ass@[::1]:8080/a/b?q=1&r#frag");
    ASSERT_TRUE(url.Parse("https://example.test"));
    EXPECT_EQ(url.EffectivePort(), 443);
    EXPECT_EQ(url.RequestTarget(), "/");
    EXPECT_EQ(url.HostHeader(), "example.test");
    for (const char* bad : {"", "no-scheme", "http:/one-slash", "http://", "http://host:99999/", "http://host:12a/",
                            "http://ho st/", "http://[::1/", "1http://host/"})
        EXPECT_FALSE(url.Parse(bad)) << bad;
}

TEST(WebUrl, ReferencesResolveAgainstTheUrl)
{
    WebUrl base;
    ASSERT_TRUE(base.Parse("http://user:pw@host:81/a/b/c?x#y"));
    const struct
    {
        const char* reference;
        const char* absolute;
    } cases[] = {
        {"https://other/z", "https://other/z"},
        {"//other:9/z", "http://other:9/z"},
        {"/top", "http://host:81/top"},
        {"d", "http://host:81/a/b/d"},
        {"../d?k=v", "http://host:81/a/d?k=v"},
        {"../../../../d", "http://host:81/d"},
        {"./", "http://host:81/a/b/"},
        {"?only", "http://host:81/a/b/c?only"},
        {"", "http://host:81/a/b/c?x"},
        {"bad reference", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base.Resolve(c.reference), c.absolute) << c.reference;
}
}
