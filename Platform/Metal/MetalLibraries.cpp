#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "Platform/Metal/MetalLayer.h"

// A library "compiles" by reading what the device needs of its text: the functions and their
// stage-in members, the tessellation patches, and "#error" lines. Nothing else of the language is
// understood, so the scan never refuses a text for what it cannot parse; it only skips it.

namespace metalsw
{
namespace
{
bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The text with its comments turned into spaces (line breaks kept), so that nothing in a comment
// counts as a declaration or an "#error" line.
std::string WithoutComments(const std::string& text)
{
    std::string out(text);
    size_t i = 0;
    while (i < out.size())
    {
        if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/')
        {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        }
        else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*')
        {
            out[i] = out[i + 1] = ' ';
            i += 2;
            while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'))
            {
                if (out[i] != '\n')
                    out[i] = ' ';
                ++i;
            }
            for (size_t k = i; k < i + 2 && k < out.size(); ++k)
                out[k] = ' ';
            i += 2;
        }
        else
            ++i;
    }
    return out;
}

size_t SkipSpaces(const std::string& text, size_t at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    return at;
}

// The identifier starting at at (empty when none), with at moved past it.
std::string ReadIdentifier(const std::string& text, size_t& at)
{
    const size_t start = at;
    while (at < text.size() && IsIdentifierChar(text[at]))
        ++at;
    return text.substr(start, at - start);
}

// The position just past the bracket that closes the one at open (text.size() when unclosed).
size_t MatchingClose(const std::string& text, size_t open, char opening, char closing)
{
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i)
    {
        if (text[i] == opening)
            ++depth;
        else if (text[i] == closing && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// A stage-in member's type: the scalar kinds with 1 to 4 components ("packed_" forms too).
MTLDataType DataTypeNamed(std::string type)
{
    if (type.compare(0, 7, "packed_") == 0)
        type = type.substr(7);
    struct Base
    {
        const char* name;
        NSUInteger first;
    };
    static const Base kBases[] = {{"float", MTLDataTypeFloat}, {"half", MTLDataTypeHalf}, {"int", MTLDataTypeInt},
                                  {"uint", MTLDataTypeUInt},   {"short", MTLDataTypeShort}, {"ushort", MTLDataTypeUShort},
                                  {"char", MTLDataTypeChar},   {"uchar", MTLDataTypeUChar}, {"bool", MTLDataTypeBool}};
    for (const Base& base : kBases)
    {
        const size_t length = strlen(base.name);
        if (type.compare(0, length, base.name) != 0)
            continue;
        if (type.size() == length)
            return MTLDataType(base.first);
        if (type.size() == length + 1 && type[length] >= '2' && type[length] <= '4')
            return MTLDataType(base.first + NSUInteger(type[length] - '1'));
    }
    return MTLDataTypeNone;
}

// The members "<type> <name> [[attribute(n)...]]" of the struct named name.
std::vector<MTLVertexAttribute> StructAttributes(const std::string& text, const std::string& name)
{
    std::vector<MTLVertexAttribute> members;
    size_t at = 0;
    while ((at = text.find("struct", at)) != std::string::npos)
    {
        const bool wordStart = at == 0 || !IsIdentifierChar(text[at - 1]);
        at += 6;
        if (!wordStart || at >= text.size() || IsIdentifierChar(text[at]))
            continue;
        size_t cursor = SkipSpaces(text, at);
        if (ReadIdentifier(text, cursor) != name)
            continue;
        cursor = SkipSpaces(text, cursor);
        if (cursor >= text.size() || text[cursor] != '{')
            continue;
        const size_t end = MatchingClose(text, cursor, '{', '}');
        const std::string body = text.substr(cursor + 1, end - cursor - 1);
        size_t member = 0;
        while ((member = body.find("[[attribute(", member)) != std::string::npos)
        {
            // The declaration before the attribute: "<type> <name>" after the previous ';' or '{'.
            size_t start = body.find_last_of(";{", member);
            start = start == std::string::npos ? 0 : start + 1;
            std::vector<std::string> words;
            for (size_t k = start; k < member;)
            {
                k = SkipSpaces(body, k);
                std::string word = ReadIdentifier(body, k);
                if (word.empty())
                    ++k;
                else
                    words.push_back(word);
            }
            const size_t number = member + 12;
            char* numberEnd = nullptr;
            const unsigned long index = strtoul(body.c_str() + number, &numberEnd, 10);
            member = number;
            if (words.size() < 2 || numberEnd == body.c_str() + number)
                continue;
            MTLVertexAttribute attribute;
            attribute.name = words.back();
            attribute.attributeIndex = NSUInteger(index);
            attribute.attributeType = DataTypeNamed(words[words.size() - 2]);
            members.push_back(attribute);
        }
        return members;
    }
    return members;
}

// The line's leading attributes ("[[patch(triangle, 3)]]" and the like) are read for a patch.
void ReadPatch(const std::string& attributes, MTLPatchType& type, NSInteger& controlPoints)
{
    const size_t patch = attributes.find("patch");
    if (patch == std::string::npos)
        return;
    size_t at = attributes.find('(', patch);
    if (at == std::string::npos)
        return;
    at = SkipSpaces(attributes, at + 1);
    const std::string kind = ReadIdentifier(attributes, at);
    type = kind == "triangle" ? MTLPatchTypeTriangle : kind == "quad" ? MTLPatchTypeQuad : MTLPatchTypeNone;
    at = SkipSpaces(attributes, at);
    if (at < attributes.size() && attributes[at] == ',')
    {
        at = SkipSpaces(attributes, at + 1);
        controlPoints = NSInteger(strtol(attributes.c_str() + at, nullptr, 10));
        if (controlPoints < 0)
            controlPoints = 0;
    }
}
}

MTLLibrary::~MTLLibrary()
{
    for (MTLFunction* function : m_Functions)
        function->release();
}

MTLLibrary* MTLLibrary::Compile(const std::string& source, bool fastMath, std::string& error)
{
    const std::string text = WithoutComments(source);
    MTLLibrary* library = new MTLLibrary();
    library->m_Source = source;
    library->m_FastMath = fastMath;
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        size_t at = SkipSpaces(text, lineStart);
        if (at < lineEnd && text.compare(at, 6, "#error") == 0 && (at + 6 == lineEnd || IsSpace(text[at + 6])))
        {
            size_t from = at + 6;
            while (from < lineEnd && IsSpace(text[from]))
                ++from;
            size_t to = lineEnd;
            while (to > from && IsSpace(text[to - 1]))
                --to;
            error = source.substr(from, to - from);
            library->release();
            return nullptr;
        }
        // Leading attributes, then the qualifier.
        std::string attributes;
        while (at + 1 < text.size() && text[at] == '[' && text[at + 1] == '[')
        {
            const size_t close = text.find("]]", at + 2);
            if (close == std::string::npos)
                break;
            attributes += text.substr(at + 2, close - at - 2);
            at = SkipSpaces(text, close + 2);
        }
        size_t cursor = at;
        const std::string qualifier = ReadIdentifier(text, cursor);
        const MTLFunctionType type = qualifier == "vertex"     ? MTLFunctionTypeVertex
                                     : qualifier == "fragment" ? MTLFunctionTypeFragment
                                     : qualifier == "kernel"   ? MTLFunctionTypeKernel
                                                               : MTLFunctionType(0);
        const size_t open = type != 0 ? text.find('(', cursor) : std::string::npos;
        if (open != std::string::npos && text.find_first_of(";{}", cursor) > open)
        {
            // The name is the last identifier before the parameter list.
            size_t nameEnd = open;
            while (nameEnd > cursor && IsSpace(text[nameEnd - 1]))
                --nameEnd;
            size_t nameStart = nameEnd;
            while (nameStart > cursor && IsIdentifierChar(text[nameStart - 1]))
                --nameStart;
            const std::string name = text.substr(nameStart, nameEnd - nameStart);
            const std::vector<std::string> known = library->functionNames();
            // A second declaration of a name (a prototype before its body) adds nothing.
            if (!name.empty() && std::find(known.begin(), known.end(), name) == known.end())
            {
                MTLFunction* function = new MTLFunction();
                function->m_Name = name;
                function->m_Type = type;
                ReadPatch(attributes, function->m_PatchType, function->m_ControlPoints);
                const size_t close = MatchingClose(text, open, '(', ')');
                const std::string parameters = text.substr(open + 1, close > open + 1 ? close - open - 2 : 0);
                const size_t stageIn = parameters.find("[[stage_in]]");
                if (stageIn != std::string::npos)
                {
                    size_t start = parameters.find_last_of(",", stageIn);
                    start = start == std::string::npos ? 0 : start + 1;
                    size_t k = SkipSpaces(parameters, start);
                    std::string structName = ReadIdentifier(parameters, k);
                    if (structName == "const")
                    {
                        k = SkipSpaces(parameters, k);
                        structName = ReadIdentifier(parameters, k);
                    }
                    function->m_StageInputs = StructAttributes(text, structName);
                    for (MTLAttribute& attribute : function->m_StageInputs)
                        attribute.isPatchControlPointData = function->m_PatchType != MTLPatchTypeNone;
                    if (type == MTLFunctionTypeVertex)
                        function->m_VertexAttributes = function->m_StageInputs;
                }
                library->m_Functions.push_back(function);
            }
        }
        lineStart = lineEnd + 1;
    }
    return library;
}

MTLFunction* MTLLibrary::newFunctionWithName(const std::string& name) const
{
    for (MTLFunction* function : m_Functions)
        if (function->name() == name)
            return Retain(function);
    return nullptr;
}

std::vector<std::string> MTLLibrary::functionNames() const
{
    std::vector<std::string> names;
    for (const MTLFunction* function : m_Functions)
        names.push_back(function->name());
    return names;
}

MTLLibrary* MTLDevice::newLibraryWithSource(const std::string& source, const MTLCompileOptions* options, NSError** error)
{
    std::string message;
    MTLLibrary* library = MTLLibrary::Compile(source, options == nullptr || options->fastMathEnabled, message);
    if (library == nullptr && error != nullptr)
        *error = Autorelease(new NSError(message, std::string()));
    return library;
}
}  // namespace metalsw
