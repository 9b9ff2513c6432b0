/*
 * Turns JSON text into a tree of managed objects and such a tree back into text. On the way in,
 * JsonParser scans one token at a time and picks a reading method by it; objects and arrays call
 * back into that same choice for what they contain, and all of them move one shared position. On
 * the way out, JsonSerializer goes by the runtime class of a value and appends to a single buffer,
 * descending into arrays, lists and dictionaries by recursion. What the writer escapes in a
 * string, the reader decodes to the same UTF-16 units.
 */
#include "Game/Services/JsonCodec.h"
#include "Game/Names/GameAssembly.h"
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedNumberFormat.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

using System::Collections::Generic::ObjectList;
using System::Collections::Generic::StringObjectDictionary;

namespace
{
// Callers count on this not returning: ReadString would otherwise use a digit that was never set,
// and PeekChar would read past the text.
[[noreturn]] void RaiseFormat(const char* message)
{
    RaiseManagedException(CreateManagedException(&System::FormatException::s_ManagedClass, message));
}

// The static type of the argument decides the boxed class, so callers spell it out:
// Box(int64_t(0)) makes an Int64, where a bare 0 would make an Int32 that the reader otherwise
// never produces.
template<class T>
ManagedObject* Box(T value)
{
    return BoxManagedValue(ManagedClassOf<T>::Get(), &value);
}

// Accepts the Unicode spaces too, not just the four white space characters of JSON, so a no-break
// space between two tokens is skipped instead of starting a word.
bool IsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// ---- the reader -----------------------------------------------------------------------------

class JsonParser
{
public:
    // Holds a view, not a copy: the managed string has to outlive the parser's reading.
    explicit JsonParser(std::u16string_view text) : m_Text(text) {}
    // Leaves an empty text at position 0, so a read after this raises the end-of-text error
    // instead of touching the old characters.
    void Dispose() { m_Text = {}; m_Position = 0; }

    ManagedObject* ReadValue() { return ReadValueOfToken(ScanToken()); }

    // Tells where a bare word or number stops. In "12,true" the word is "12", and the comma stays
    // for the next scan.
    static bool IsBreak(char16_t c)
    {
        return IsWhiteSpace(c) || c == u',' || c == u']' || c == u'}' || c == u'[' || c == u'{' || c == u':' || c == u'"';
    }

private:
    bool AtEnd() const { return m_Position >= m_Text.size(); }

    char16_t PeekChar() const
    {
        if (AtEnd())
            RaiseFormat("Unexpected end of JSON text");
        return m_Text[m_Position];
    }

    char16_t TakeChar()
    {
        const char16_t c = PeekChar();
        ++m_Position;
        return c;
    }

    // Raises when called with nothing left, but returns quietly when white space runs up to the
    // end. So "[1" raises in the scan after the 1, while "[1 " reaches the AtEnd test in ScanToken
    // and makes the array null.
    void SkipWhiteSpace()
    {
        while (IsWhiteSpace(PeekChar()))
        {
            ++m_Position;
            if (AtEnd())
                return;
        }
    }

    std::u16string ReadWord()
    {
        std::u16string word;
        while (!AtEnd() && !IsBreak(m_Text[m_Position]))
            word += TakeChar();
        return word;
    }

    // Some tokens are consumed here and some are not. Braces and brackets that open, quotes,
    // colons and the first character of a number stay in place for the method that reads them;
    // closing ones, commas and bare words are already behind the position on return. Callers must
    // know which, or they skip a character or see one twice.
    JsonToken ScanToken()
    {
        SkipWhiteSpace();
        if (AtEnd())
            return JsonToken::End;
        switch (PeekChar())
        {
            case u'{': return JsonToken::ObjectStart;
            case u'[': return JsonToken::ArrayStart;
            case u'"': return JsonToken::String;
            case u':': return JsonToken::Colon;
            case u'}': ++m_Position; return JsonToken::ObjectEnd;
            case u']': ++m_Position; return JsonToken::ArrayEnd;
            case u',': ++m_Position; return JsonToken::Comma;
            default: break;
        }
        const char16_t c = PeekChar();
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return JsonToken::Number;
        // The word has at least one character here, since white space was skipped and the other
        // break characters were handled above. An unknown word is therefore consumed and reported
        // as End, which turns the enclosing object or array into null.
        const std::u16string word = ReadWord();
        if (word == u"false")
            return JsonToken::False;
        if (word == u"true")
            return JsonToken::True;
        if (word == u"null")
            return JsonToken::Null;
        return JsonToken::End;
    }

    // Expects the position as ScanToken left it for this token. The default covers the null
    // literal as well as tokens that cannot begin a value, so a stray closing brace inside an
    // array adds a null element.
    ManagedObject* ReadValueOfToken(JsonToken token)
    {
        switch (token)
        {
            case JsonToken::String: return ReadString();
            case JsonToken::Number: return ReadNumber();
            case JsonToken::ObjectStart: return ReadObject();
            case JsonToken::ArrayStart: return ReadArray();
            case JsonToken::True: return Box(true);
            case JsonToken::False: return Box(false);
            default: return nullptr;
        }
    }

    // Damaged text of thousands of brackets must not exhaust the stack.
    struct Nesting
    {
        explicit Nesting(int& depth) : m_Depth(depth)
        {
            // Objects and arrays share one count. It is raised before the test, so with a limit of
            // 256 the 256th open level is accepted and the 257th raises.
            if (++m_Depth > JsonCodec::kMaximumDepth)
                RaiseFormat("JSON text nests too deeply");
        }
        // Gives the level back on return, so siblings do not add up: a flat array of a thousand
        // empty arrays never goes deeper than two.
        ~Nesting() { --m_Depth; }
        int& m_Depth;
    };

    ManagedObject* ReadObject()
    {
        Nesting nesting(m_Depth);
        TakeChar();
        StringObjectDictionary* object = StringObjectDictionary::New(false);
        for (;;)
        {
            const JsonToken token = ScanToken();
            // Commas are skipped wherever they stand and are not required: "[1,,2]" and "[1 2]"
            // both give two elements.
            if (token == JsonToken::Comma)
                continue;
            // What was read so far is dropped: an object that breaks off gives null, not a partial
            // dictionary.
            if (token == JsonToken::End)
                return nullptr;
            if (token == JsonToken::ObjectEnd)
                return object;
            ManagedString* name = ReadString();
            if (ScanToken() != JsonToken::Colon)
                return nullptr;
            // The scan only looked at the colon. Without this step ReadValue would meet it again
            // and give null for the value.
            TakeChar();
            // A name that occurs twice keeps its last value: {"a":1,"a":2} gives 2. A malformed
            // value is stored as null under its name.
            object->set_Item(name, ReadValue());
        }
    }

    ManagedObject* ReadArray()
    {
        Nesting nesting(m_Depth);
        TakeChar();
        ObjectList* list = ObjectList::New();
        for (;;)
        {
            const JsonToken token = ScanToken();
            if (token == JsonToken::Comma)
                continue;
            if (token == JsonToken::End)
                return nullptr;
            if (token == JsonToken::ArrayEnd)
                return list;
            if (token == JsonToken::Colon)
            {
                // The scan leaves a colon in place; reading on would never move.
                TakeChar();
                return nullptr;
            }
            // Passes on the token already scanned instead of calling ReadValue, which would scan
            // again: for "[true]" the word is consumed by now, and a second scan would find the
            // closing bracket.
            ManagedListAdd<ManagedObject*>(list, ReadValueOfToken(token));
        }
    }

    ManagedString* ReadString()
    {
        TakeChar();
        std::u16string text;
        while (!AtEnd())
        {
            const char16_t c = TakeChar();
            if (c == u'"')
                break;
            if (c != u'\\')
            {
                text += c;
                continue;
            }
            if (AtEnd())
                break;
            const char16_t e = TakeChar();
            switch (e)
            {
                case u'"':
                case u'\\':
                case u'/': text += e; break;
                case u'b': text += u'\b'; break;
                case u'f': text += u'\f'; break;
                case u'n': text += u'\n'; break;
                case u'r': text += u'\r'; break;
                case u't': text += u'\t'; break;
                case u'u':
                {
                    uint32_t code = 0;
                    for (int i = 0; i < 4; ++i)
                    {
                        const char16_t h = TakeChar();
                        uint32_t digit;
                        if (h >= u'0' && h <= u'9')
                            digit = h - u'0';
                        else if (h >= u'a' && h <= u'f')
                            digit = h - u'a' + 10;
                        else if (h >= u'A' && h <= u'F')
                            digit = h - u'A' + 10;
                        else
                            RaiseFormat("Bad hexadecimal digit in a JSON \\u escape");
                        // Each digit shifts the earlier ones up by four bits: for 0041 the code
                        // goes 0, 0, 4, 65, which is the letter A.
                        code = code * 16 + digit;
                    }
                    // One escape makes one UTF-16 unit. A character outside the basic plane comes
                    // as two escapes, and appending both in turn restores its surrogate pair.
                    text += char16_t(code);
                    break;
                }
                default: break; // an unknown escape drops both characters
            }
        }
        return NewManagedStringFromView(text);
    }

    // Takes the whole word before judging it, so the position always passes the number even when
    // it is bad. A word that is not a number throughout, such as "12abc", counts as 0 and not as
    // 12.
    ManagedObject* ReadNumber()
    {
        const std::u16string word = ReadWord();
        std::string ascii;
        bool fraction = false;
        for (char16_t c : word)
        {
            // A character outside ASCII cannot belong to a number and would not survive the
            // narrowing below. The zero returned is a Double when the word has a point and an
            // Int64 when it has none.
            if (c > 0x7F)
                return word.find(u'.') == std::u16string::npos ? Box(int64_t(0)) : Box(0.0);
            ascii += char(c);
            // An exponent makes a double too: the writer itself writes 1E-07 for small floats.
            if (c == u'.' || c == u'e' || c == u'E')
                fraction = true;
        }
        std::string_view digits(ascii);
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        if (!fraction)
        {
            int64_t value = 0;
            const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // from_chars stops at the first character it cannot use, so success alone is not
            // enough; for "1-2" it would report 1 with "-2" left over.
            const bool whole = result.ptr == digits.data() + digits.size();
            // Digits beyond the 64-bit range stand for the nearest value there, not for 0: a
            // stored count that large is clamped by its reader, never read as nothing.
            if (whole && result.ec == std::errc::result_out_of_range)
                return Box(digits.front() == '-' ? INT64_MIN : INT64_MAX);
            return Box(whole && result.ec == std::errc() ? value : int64_t(0));
        }
        // Plain decimal text only: from_chars would also take "inf", "nan" and hexadecimal forms.
        bool valid = !digits.empty();
        for (char c : digits)
            if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
                valid = false;
        double value = 0.0;
        if (valid)
        {
            // Text that does not parse to its end, or lies outside the range of a double, leaves
            // 0.0. The result stays a boxed Double, so "1e5" gives 100000.0 and not an Int64.
            const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
                value = 0.0;
        }
        return Box(value);
    }

    std::u16string_view m_Text;
    size_t m_Position = 0;
    int m_Depth = 0;
};

// ---- the writer -----------------------------------------------------------------------------

class JsonSerializer
{
public:
    // The order of the tests matters in one place: strings, Booleans, containers and characters
    // must be caught before WriteScalar, which puts whatever it does not know as a number into
    // quotes as text. A single character is written as a string of length one.
    void WriteValue(ManagedObject* value)
    {
        if (value == nullptr)
        {
            m_Text += u"null";
            return;
        }
        ManagedClass* klass = value->klass;
        if (klass == ManagedClassOf<ManagedString>::Get())
            WriteString(ManagedStringView(static_cast<ManagedString*>(value)));
        else if (klass == ManagedClassOf<bool>::Get())
            m_Text += *static_cast<const bool*>(UnboxManagedObject(value)) ? u"true" : u"false";
        else if (klass->elementClass != nullptr)
        {
            ManagedArray* array = static_cast<ManagedArray*>(value);
            WriteArray(array, klass->elementClass, array->length);
        }
        else if (IsManagedGenericList(klass))
        {
            // The cast serves lists of other element types too, because only the item array and
            // the size are used; the element class comes from the array itself. The count is
            // m_Size, since the array may have more room than the list has elements.
            auto* list = static_cast<ManagedList<ManagedObject*>*>(value);
            if (list->m_Items == nullptr)
                m_Text += u"[]";
            else
                WriteArray(list->m_Items, list->m_Items->klass->elementClass, list->m_Size);
        }
        else if (IsManagedGenericDictionary(klass))
            WriteObject(static_cast<ManagedDictionaryCore*>(value));
        else if (klass == ManagedClassOf<char16_t>::Get())
            WriteString(std::u16string_view(static_cast<const char16_t*>(UnboxManagedObject(value)), 1));
        else
            WriteScalar(value);
    }

    std::u16string m_Text;

private:
    // An element of a typed array: a reference as it is, a value boxed.
    static ManagedObject* ElementAt(ManagedArray* array, ManagedClass* elementClass, int32_t index)
    {
        // The step between elements follows the element class, so the same code walks bytes,
        // doubles and references.
        const int32_t size = GetManagedArrayElementSizeOfClass(elementClass);
        char* element = static_cast<char*>(array->Elements()) + size_t(index) * size_t(size);
        if (!elementClass->isValueType)
            return *reinterpret_cast<ManagedObject**>(element);
        return BoxManagedValue(elementClass, element);
    }

    void WriteArray(ManagedArray* items, ManagedClass* elementClass, int32_t count)
    {
        m_Text += u'[';
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                m_Text += u',';
            WriteValue(ElementAt(items, elementClass, i));
        }
        m_Text += u']';
    }

    // Keys and values lie in two parallel arrays, entry i of one belonging to entry i of the
    // other. JSON names must be strings, so a key of another class goes through TextOf, and a null
    // key becomes an empty name.
    void WriteObject(ManagedDictionaryCore* dictionary)
    {
        m_Text += u'{';
        for (int32_t i = 0; i < dictionary->m_Count; ++i)
        {
            if (i > 0)
                m_Text += u',';
            ManagedObject* key = ElementAt(dictionary->m_Keys, dictionary->m_Keys->klass->elementClass, i);
            if (key != nullptr && key->klass == ManagedClassOf<ManagedString>::Get())
                WriteString(ManagedStringView(static_cast<ManagedString*>(key)));
            else
                WriteString(TextOf(key));
            m_Text += u':';
            WriteValue(ElementAt(dictionary->m_Values, dictionary->m_Values->klass->elementClass, i));
        }
        m_Text += u'}';
    }

    void WriteString(std::u16string_view text)
    {
        static const char16_t kHex[] = u"0123456789abcdef";
        m_Text += u'"';
        for (char16_t c : text)
        {
            switch (c)
            {
                case u'"': m_Text += u"\\\""; break;
                case u'\\': m_Text += u"\\\\"; break;
                case u'\b': m_Text += u"\\b"; break;
                case u'\f': m_Text += u"\\f"; break;
                case u'\n': m_Text += u"\\n"; break;
                case u'\r': m_Text += u"\\r"; break;
                case u'\t': m_Text += u"\\t"; break;
                default:
                    if (c >= 32 && c <= 126)
                        m_Text += c;
                    else
                    {
                        m_Text += u"\\u";
                        for (int shift = 12; shift >= 0; shift -= 4)
                            m_Text += kHex[(c >> shift) & 0xF];
                    }
            }
        }
        m_Text += u'"';
    }

    void AppendAscii(const std::string& text)
    {
        for (char c : text)
            m_Text += char16_t(c);
    }

    void WriteScalar(ManagedObject* value)
    {
        const void* data = UnboxManagedObject(value);
        // An enumeration is sent to the default case on purpose: by the type code of its number it
        // would be written as a bare number instead of its name.
        switch (value->klass->isEnum ? int(kManagedTypeClass) : int(value->klass->typeCode))
        {
            // A float or double whose text has neither a point nor an exponent comes back from the
            // reader as Int64, so code that loads it has to accept both classes.
            case kManagedTypeR4: AppendAscii(FormatRoundTripSingle(*static_cast<const float*>(data))); return;
            case kManagedTypeR8: AppendAscii(FormatRoundTripDouble(*static_cast<const double*>(data))); return;
            case kManagedTypeI1: AppendAscii(std::to_string(*static_cast<const int8_t*>(data))); return;
            case kManagedTypeU1: AppendAscii(std::to_string(*static_cast<const uint8_t*>(data))); return;
            case kManagedTypeI2: AppendAscii(std::to_string(*static_cast<const int16_t*>(data))); return;
            case kManagedTypeU2: AppendAscii(std::to_string(*static_cast<const uint16_t*>(data))); return;
            case kManagedTypeI4: AppendAscii(std::to_string(*static_cast<const int32_t*>(data))); return;
            case kManagedTypeU4: AppendAscii(std::to_string(*static_cast<const uint32_t*>(data))); return;
            case kManagedTypeI8: AppendAscii(std::to_string(*static_cast<const int64_t*>(data))); return;
            case kManagedTypeU8: AppendAscii(std::to_string(*static_cast<const uint64_t*>(data))); return;
            default: break;
        }
        WriteString(TextOf(value));
    }

    // The text form of a value of a kind the game never writes: an enumeration value's name (its
    // number when it has none), otherwise the class's full name.
    static std::u16string TextOf(ManagedObject* value)
    {
        std::string text;
        if (value == nullptr)
            text = "";
        else if (value->klass->isEnum && value->klass->enumUnderlyingClass != nullptr)
        {
            int64_t number = 0;
            const void* data = UnboxManagedObject(value);
            // Reads exactly the width of the underlying type and widens it with its sign, so a
            // signed byte of -1 compares equal to a named value of -1.
            switch (value->klass->enumUnderlyingClass->typeCode)
            {
                case kManagedTypeI1: number = *static_cast<const int8_t*>(data); break;
                case kManagedTypeU1: number = *static_cast<const uint8_t*>(data); break;
                case kManagedTypeI2: number = *static_cast<const int16_t*>(data); break;
                case kManagedTypeU2: number = *static_cast<const uint16_t*>(data); break;
                case kManagedTypeU4: number = *static_cast<const uint32_t*>(data); break;
                case kManagedTypeI8:
                case kManagedTypeU8: number = *static_cast<const int64_t*>(data); break;
                default: number = *static_cast<const int32_t*>(data); break;
            }
            text = std::to_string(number);
            // The loop does not stop at a match: when two names share a number, the later one is
            // used.
            for (const ManagedEnumValue& named : value->klass->enumValues)
                if (named.value == number)
                    text = named.name;
        }
        else
        {
            text = value->klass->namespaze != nullptr && value->klass->namespaze[0] != '\0'
                       ? std::string(value->klass->namespaze) + "." + value->klass->name
                       : std::string(value->klass->name);
        }
        return std::u16string(text.begin(), text.end());
    }
};
}

ManagedObject* JsonCodec::Deserialize(ManagedString* text)
{
    if (text == nullptr)
        return nullptr;
    JsonParser parser(ManagedStringView(text));
    // Runs after the return value has been built, so the parser lets go of the text on the way
    // out.
    struct Release
    {
        JsonParser& parser;
        ~Release() { parser.Dispose(); }
    } release{parser};
    return parser.ReadValue();
}

ManagedString* JsonCodec::Serialize(ManagedObject* value)
{
    JsonSerializer serializer;
    serializer.WriteValue(value);
    return NewManagedStringFromView(serializer.m_Text);
}

ZELKO_BEGIN_MANAGED_CLASS(JsonCodec, GAME_ASSEMBLY, "", "JsonCodec", ManagedObject)
    ZELKO_METHOD(Deserialize, kManagedMethodPublic)
    ZELKO_METHOD(Serialize, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
