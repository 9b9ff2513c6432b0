// The game's JSON codec: the writer's exact compact text for every value kind and the lenient
// reader's table of malformations.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Game/Services/JsonCodec.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedNumberFormat.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

using System::Collections::Generic::ObjectList;
using System::Collections::Generic::StringObjectDictionary;

namespace
{
// The length comes from strlen, so the argument must not be null and the text ends at its first
// zero byte.
ManagedString* CodecText(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

// Takes UTF-16 units together with their count, so the codec sees exactly the units of the
// literal. The escaping check and the raise checks go through here.
ManagedString* Text16(std::u16string_view text)
{
    return NewManagedStringFromView(text);
}

std::string CodecUtf8(ManagedString* text)
{
    std::string out;
    for (char16_t c : ManagedStringView(text))
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// T alone picks the managed class of the box, which is why callers cast their literals:
// Box(int16_t(-2)) and Box(-2) are different kinds to the writer.
template<class T>
ManagedObject* Box(T value)
{
    return BoxManagedValue(ManagedClassOf<T>::Get(), &value);
}

std::string Write(ManagedObject* value)
{
    return CodecUtf8(JsonCodec::Serialize(value));
}

// The value read back, written again: compares structure and values in one string.
std::string Reread(const char* text)
{
    return Write(JsonCodec::Deserialize(CodecText(text)));
}

// True only for a managed exception whose class is named FormatException. A text that reads
// without a throw and a managed exception of another class both give false, so a false result does
// not tell the two apart.
bool Raises(std::u16string_view text)
{
    try
    {
        JsonCodec::Deserialize(Text16(text));
        return false;
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        return std::strcmp(thrown.GetException()->klass->name, "FormatException") == 0;
    }
}
}

TEST(JsonCodec, TheWriterIsCompactAndExactForEveryKind)
{
    // The expected text lists the members in the order they are set here, so a new member has to
    // be added at the same place in both.
    StringObjectDictionary* record = StringObjectDictionary::New(false);
    record->set_Item(CodecText("s"), CodecText("x"));
    record->set_Item(CodecText("i"), Box(int32_t(3)));
    record->set_Item(CodecText("b"), Box(true));
    record->set_Item(CodecText("f"), Box(1.5f));
    // A float without a fraction is written as bare digits: 2.0f gives 2, not 2.0.
    record->set_Item(CodecText("g"), Box(2.0f));
    record->set_Item(CodecText("n"), nullptr);
    record->set_Item(CodecText("d"), Box(0.1));
    record->set_Item(CodecText("l"), Box(int64_t(-5)));
    // The largest unsigned 64-bit value; going through a signed type would print it as -1.
    record->set_Item(CodecText("u"), Box(uint64_t(18446744073709551615ull)));
    record->set_Item(CodecText("c"), Box(char16_t(u'q')));
    // An enum value is written as its name in quotes, not as its number.
    record->set_Item(CodecText("e"), Box(ZelkoEngine::Space::Self));
    ObjectList* list = ObjectList::New();
    ManagedListAdd<ManagedObject*>(list, Box(int16_t(-2)));
    ManagedListAdd<ManagedObject*>(list, StringObjectDictionary::New(false));
    ManagedListAdd<ManagedObject*>(list, ObjectList::New());
    record->set_Item(CodecText("list"), list);
    // A typed array of unboxed elements must give the same bracketed form as a list of boxed
    // objects.
    ManagedArray* numbers = NewManagedArray(ManagedClassOf<int32_t>::Get(), 2);
    numbers->At<int32_t>(0) = 7;
    numbers->At<int32_t>(1) = 8;
    record->set_Item(CodecText("array"), numbers);
    EXPECT_EQ(Write(record), "{\"s\":\"x\",\"i\":3,\"b\":true,\"f\":1.5,\"g\":2,\"n\":null,\"d\":0.1,\"l\":-5,"
                             "\"u\":18446744073709551615,\"c\":\"q\",\"e\":\"Self\",\"list\":[-2,{},[]],\"array\":[7,8]}");

    // Covers both escape forms: tab, quote, backslash, return, newline, backspace and form feed
    // have a short one, while é and the unit 0x01 take four lower-case hex digits. The slash stays
    // as it is.
    EXPECT_EQ(CodecUtf8(JsonCodec::Serialize(Text16(u"\t\"\\\u00e9/\u0001\r\n\b\f"))), "\"\\t\\\"\\\\\\u00e9/\\u0001\\r\\n\\b\\f\"");
    EXPECT_EQ(Write(nullptr), "null");
}

TEST(JsonCodec, NumbersInTheirInvariantRoundTripForms)
{
    struct FloatCase
    {
        float value;
        const char* text;
    };
    // A value that survives seven significant digits is written with those, any other with up to
    // nine. So 1e7 needs no more than seven and turns to 1E+07, while 16777216 needs eight and
    // stays plain; one third takes all nine. Small values switch to an exponent between 0.0001 and
    // 0.00001, and the exponent has at least two digits.
    const FloatCase floats[] = {{1e-7f, "1E-07"},   {1e7f, "1E+07"},          {0.1f, "0.1"},
                                {-2.5f, "-2.5"},    {1.0f / 3.0f, "0.333333343"}, {3.4028235e38f, "3.40282347E+38"},
                                {123456.0f, "123456"}, {0.0001f, "0.0001"},    {0.00001f, "1E-05"},
                                {16777216.0f, "16777216"}};
    for (const FloatCase& c : floats)
    {
        // The formatter is checked by itself first, then through the codec, so a failure shows
        // which of the two is off.
        EXPECT_EQ(FormatRoundTripSingle(c.value), c.text);
        EXPECT_EQ(Write(Box(c.value)), c.text);
    }
    struct DoubleCase
    {
        double value;
        const char* text;
    };
    // The same rule with wider limits, fifteen digits and then seventeen: one third needs
    // seventeen, 123456789012 stays plain, and 1e15 is the first power of ten in exponent form.
    const DoubleCase doubles[] = {{0.1, "0.1"}, {1.0 / 3.0, "0.33333333333333331"}, {123456789012.0, "123456789012"},
                                  {1e15, "1E+15"}, {-1e-300, "-1E-300"}, {2.0, "2"}};
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(Write(Box(c.value)), c.text);
}

TEST(JsonCodec, TheReaderGivesGenericValues)
{
    ManagedObject* value = JsonCodec::Deserialize(CodecText("[1, 2.5, \"x\", true, null]"));
    ASSERT_NE(value, nullptr);
    // The class is asserted before the static_cast, which checks nothing at run time.
    ASSERT_EQ(value->klass, &ObjectList::s_ManagedClass);
    auto* list = static_cast<ObjectList*>(value);
    ASSERT_EQ(list->m_Size, 5);
    // Whole numbers come back as 64-bit integers however small they are, and a number with a point
    // comes back as a double. Callers must unbox with these exact types.
    EXPECT_EQ(ManagedListGet(list, 0)->klass, ManagedClassOf<int64_t>::Get());
    EXPECT_EQ(*static_cast<int64_t*>(UnboxManagedObject(ManagedListGet(list, 0))), 1);
    EXPECT_EQ(ManagedListGet(list, 1)->klass, ManagedClassOf<double>::Get());
    EXPECT_EQ(*static_cast<double*>(UnboxManagedObject(ManagedListGet(list, 1))), 2.5);
    EXPECT_EQ(CodecUtf8(static_cast<ManagedString*>(ManagedListGet(list, 2))), "x");
    EXPECT_EQ(*static_cast<bool*>(UnboxManagedObject(ManagedListGet(list, 3))), true);
    EXPECT_EQ(ManagedListGet(list, 4), nullptr);

    // A stored float of the writer's exponent form comes back as the same number.
    ManagedObject* small = JsonCodec::Deserialize(CodecText("1E-07"));
    ASSERT_EQ(small->klass, ManagedClassOf<double>::Get());
    // Compared after narrowing to float: the double nearest to 1E-07 differs from 1e-7f widened to
    // double, so a comparison of doubles would fail.
    EXPECT_EQ(float(*static_cast<double*>(UnboxManagedObject(small))), 1e-7f);
    // A null string reads as a null value, whereas the empty text raises.
    EXPECT_EQ(JsonCodec::Deserialize(nullptr), nullptr);

    ManagedObject* object = JsonCodec::Deserialize(CodecText("{\"b\":1,\"a\":{\"c\":[]}}"));
    ASSERT_EQ(object->klass, &StringObjectDictionary::s_ManagedClass);
    // The key b stands first in the text but second in the alphabet, so a sorted dictionary would
    // fail here.
    EXPECT_EQ(CodecUtf8(static_cast<ManagedString*>(static_cast<StringObjectDictionary*>(object)->KeyAtIndex(0))), "b")
        << "members keep the text's order";
}

TEST(JsonCodec, TheReadersLenientCases)
{
    struct Case
    {
        const char* text;
        const char* reread;
    };
    // Damage inside a member's value costs that value alone: {"a":tru} keeps its key with null.
    // Damage to the structure costs the whole container: {"a" 1} and [1,:] give null, the latter
    // losing the 1 already read. A malformed number becomes 0, not null.
    const Case cases[] = {
        {"{\"a\":1 \"b\":2}", "{\"a\":1,\"b\":2}"},          // members without a comma
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},                  // a repeated key keeps the last value
        {"{,,\"a\":1,,}", "{\"a\":1}"},                       // repeated commas
        {"[1,,2]", "[1,2]"},
        {"[1}]", "[1,null]"},                                 // a stray closing brace is a null element
        {"\"a\\qb\"", "\"ab\""},                              // an unknown escape drops both characters
        {"\"\\u00E9\\/\"", "\"\\u00e9/\""},
        {"\"unterminated", "\"unterminated\""},
        {"{\"a\" 1}", "null"},                                // no colon
        {"tru", "null"},
        {"[tru]", "null"},
        {"{\"a\":tru}", "{\"a\":null}"},
        {"{\"a\":1}xyz", "{\"a\":1}"},                       // trailing text
        {"   \n\t", "null"},                                  // white space only
        {"[:1]", "null"},                                     // a colon where an element stands ends the array
        {"[1,:]", "null"},
        {"12abc", "0"},
        {"-", "0"},
        {"99999999999999999999", "9223372036854775807"},        // beyond the 64-bit range: its nearest end
        {"-99999999999999999999", "-9223372036854775808"},
        {"+5", "null"},                                       // a sign other than minus starts no number
        {"1.5e3", "1500"},
        {"1.2.3", "0"},
        {"0x10", "0"},
        {"[{\"a\":[1,{\"b\":null}]},\"c\"]", "[{\"a\":[1,{\"b\":null}]},\"c\"]"},
        {"false", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reread(c.text), c.reread) << c.text;
}

TEST(JsonCodec, MalformationsThatRaise)
{
    for (const char16_t* text : {u"", u"{\"a\":1", u"[1,", u"[", u"{\"a\"", u"\"\\u12", u"\"\\u12zz\"", u"{\"a\":"})
        EXPECT_TRUE(Raises(text)) << std::string(std::u16string_view(text).begin(), std::u16string_view(text).end());

    // Nesting: 256 levels read, one more raises, and a long run of brackets raises rather than
    // exhausting the stack.
    const std::u16string deepest = std::u16string(256, u'[') + std::u16string(256, u']');
    EXPECT_FALSE(Raises(deepest));
    EXPECT_TRUE(Raises(std::u16string(257, u'[') + std::u16string(257, u']')));
    // These two runs have no closing half, so what counts is that an exception arrives at all and
    // the process survives.
    EXPECT_TRUE(Raises(std::u16string(200000, u'[')));
    EXPECT_TRUE(Raises(std::u16string(100000, u'{') ));
}
