/*
 * Tests a string that keeps its text inline, in an owned heap block, or as a reference to text
 * elsewhere. A write to referenced text first copies it, so the referenced bytes stay as they are.
 * Each string also carries a memory label: assignment leaves the target's label alone, while a
 * string constructed from another takes the source's unless it is given one.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/CoreString.h"

namespace
{
const char kSixteen[] = "0123456789abcdef";
}

TEST(CoreString, InlineUpToFifteenCharactersOwnedFromSixteen)
{
    core::string s(kMemTexture);
    s.assign(kSixteen, 15);
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(s.capacity(), 15u);

    s.assign(kSixteen, 16);
    EXPECT_TRUE(s.IsOwned());
    EXPECT_EQ(s.capacity(), 16u);
    EXPECT_EQ(s.get_memory_label(), kMemTexture);
    EXPECT_STREQ(s.c_str(), kSixteen);

    // Asking for 15 or fewer characters brings the text back inline.
    s.resize(4);
    s.shrink_to_fit();
    EXPECT_TRUE(s.IsInline());
    EXPECT_STREQ(s.c_str(), "0123");
}

TEST(CoreString, DefaultLabelIsStringAndCopiesKeepTheSourceLabel)
{
    core::string a;
    EXPECT_EQ(a.get_memory_label(), kMemString);

    core::string b("a text long enough for the heap", kMemShader);
    core::string copy(b);
    EXPECT_EQ(copy.get_memory_label(), kMemShader);
    EXPECT_EQ(copy, b);

    core::string relabelled(b, kMemFont);
    EXPECT_EQ(relabelled.get_memory_label(), kMemFont);

    // Assignment keeps the target's label; substrings and concatenations take the source's.
    a = b;
    EXPECT_EQ(a.get_memory_label(), kMemString);
    EXPECT_EQ(b.Substr(2, 1000).get_memory_label(), kMemShader);
    EXPECT_EQ(b.Substr(0, 3).get_memory_label(), kMemShader);
    EXPECT_EQ(core::ConcatStringCStr(b, "x").get_memory_label(), kMemShader);
    EXPECT_EQ(core::ConcatCStrString("x", b).get_memory_label(), kMemShader);
}

TEST(CoreString, AssigningOwnSubstringMovesInPlace)
{
    // One text is inline and one on the heap. The source overlaps the target, and the count of
    // 1000 is cut to the characters left, so the text slides down by 3 within the same storage.
    for (const char* text : {"0123456789", "0123456789abcdefghijklmnopqrstuvwxyz"})
    {
        core::string s(text);
        const char* before = s.c_str();
        s.AssignChars(s.c_str() + 3, 1000);
        EXPECT_STREQ(s.c_str(), text + 3);
        EXPECT_EQ(s.c_str(), before);
    }
}

TEST(CoreString, CopiesOfReferencedTextStayReferencesUntilWritten)
{
    static const char kText[] = "referenced text that lives elsewhere";
    core::string ref;
    ref.assign_external(kText);
    EXPECT_TRUE(ref.IsReferencing());
    EXPECT_EQ(ref.capacity(), ref.size());

    core::string copy(ref);
    EXPECT_TRUE(copy.IsReferencing());
    EXPECT_EQ(copy.c_str(), kText);

    copy.append("!");
    EXPECT_TRUE(copy.IsOwned());
    EXPECT_EQ(copy, core::string("referenced text that lives elsewhere!"));
    EXPECT_STREQ(kText, "referenced text that lives elsewhere");
    EXPECT_EQ(ref.c_str(), kText);

    // Assigning a part of referenced text copies it; the referenced bytes are never written.
    ref.AssignChars(ref.c_str() + 11, 4);
    EXPECT_FALSE(ref.IsReferencing());
    EXPECT_EQ(ref, "text");
    EXPECT_STREQ(kText, "referenced text that lives elsewhere");

    copy.assign_external(kText);
    copy.clear();
    EXPECT_TRUE(copy.IsInline());
    EXPECT_TRUE(copy.empty());

    core::string shortRef;
    shortRef.assign_external("abc");
    // Write access must make a private copy first, because writing to a string literal is
    // undefined behaviour.
    shortRef.MutableData()[0] = 'x';
    EXPECT_TRUE(shortRef.IsInline());
    EXPECT_EQ(shortRef, "xbc");
}

TEST(CoreString, AppendGrowsGeometricallyAndHandlesOwnText)
{
    core::string s;
    s.append(kSixteen);
    // Capacity becomes the larger of double the old one and the needed length: 15 to 30 for 16
    // characters, 30 to 60 for 57, and straight to 157 below, as doubling 60 gives just 120.
    EXPECT_EQ(s.capacity(), 30u);
    s.push_back('!');
    EXPECT_EQ(s.capacity(), 30u);
    s.append(40, '.');
    EXPECT_EQ(s.capacity(), 60u);
    s.append(100, '.');
    EXPECT_EQ(s.capacity(), 157u);

    core::string self("abcdefghijklmno");
    // The 15 characters fill the inline space, so this append moves the text to the heap while its
    // source still lies in the old storage.
    self.append(self.c_str(), self.size());
    EXPECT_EQ(self, "abcdefghijklmnoabcdefghijklmno");
    self.append(self.c_str() + 5, 3);
    EXPECT_EQ(self, "abcdefghijklmnoabcdefghijklmnofgh");
}

TEST(CoreString, CompareCStr)
{
    struct Case { const char* s; const char* c; int mode; int sign; };
    // Mode 0 respects case and mode 1 ignores it. The byte 0xE9 sorts above the letter a, so bytes
    // compare as unsigned.
    const Case cases[] = {
        {"abc", "abcd", 0, -1}, {"abc", "ab", 0, 1}, {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0}, {"abc", "ABC", 0, 1}, {"", "", 0, 0}, {"", "a", 0, -1},
        {"\xE9", "a", 0, 1},
    };
    for (const Case& c : cases)
    {
        int r = core::string(c.s).CompareCStr(c.c, c.mode);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.s << " vs " << c.c << " mode " << c.mode;
    }
    // The stored length counts, not the first NUL: three characters compare greater than the
    // single a.
    core::string withNul("a\0b", 3);
    EXPECT_EQ(withNul.CompareCStr("a", 0), 1);
}

TEST(CoreString, FindSubstrAndEditing)
{
    core::string s("the quick brown fox jumps over the lazy dog");
    EXPECT_EQ(s.find("the"), 0u);
    EXPECT_EQ(s.find("the", 1), 31u);
    // The third argument limits the searched text to its first 3 characters, dog.
    EXPECT_EQ(s.Find("dogs", 0, 3), 40u);
    EXPECT_EQ(s.find("cat"), core::string::npos);
    // An empty text is found at the end position 43, whereas a search from 44 starts past the end
    // and finds nothing.
    EXPECT_EQ(s.find("", 43), 43u);
    EXPECT_EQ(s.find("g", 44), core::string::npos);
    EXPECT_EQ(s.rfind("the"), 31u);
    EXPECT_EQ(s.find_first_of("xyz"), 18u);
    EXPECT_EQ(s.find_last_not_of("dog"), 39u);
    EXPECT_EQ(s.Substr(40, 100), "dog");

    s.replace(4, 5, "slow");
    EXPECT_EQ(s.substr(0, 14), "the slow brown");
    s.erase(0, 4);
    s.insert(0, "a ");
    EXPECT_EQ(s.substr(0, 12), "a slow brown");

    core::string a("short");
    core::string b("a much longer text on the heap");
    // One side is inline and the other on the heap. Exchanging pointers alone would not do, since
    // inline text lives in the object itself.
    a.swap(b);
    EXPECT_EQ(a, "a much longer text on the heap");
    EXPECT_EQ(b, "short");
    EXPECT_EQ(a + "!" + b, "a much longer text on the heap!short");
    EXPECT_TRUE(core::string("abc") < core::string("abd"));
    EXPECT_TRUE(core::string("ab") < core::string("abc"));
}

TEST(CoreString, MoveLeavesSourceEmpty)
{
    core::string a("a text long enough for the heap");
    const char* block = a.c_str();
    // The cast makes an rvalue, so the heap block changes hands and the source falls back to empty
    // inline text.
    core::string b(static_cast<core::string&&>(a));
    EXPECT_EQ(b.c_str(), block);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(a.IsInline());
}

TEST(CoreStringDeathTest, OutOfMemoryIsFatal)
{
    core::string s;
    EXPECT_DEATH(s.Reserve(size_t(1) << 50), "out of memory");
    // SIZE_MAX leaves no room even for a terminator: one more byte wraps to 0, yet the request
    // must end in the same fatal error and not in a tiny block.
    EXPECT_DEATH(s.Reserve(SIZE_MAX), "out of memory");
}
