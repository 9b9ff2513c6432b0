/*
 * Turns a tab-separated table of game texts into one XML document per language. Parse reads the
 * rows into numbered fields, keyed texts and a single long text, and stops at the first error with
 * a message. WriteXml then builds the XML from the fields and keyed texts, and leaves the long
 * text out. It does no checking of its own, so it should follow a Parse that returned true.
 */
#include "Tools/DataBuilder/TextTableSource.h"
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Accepts only an ASCII subset of what XML allows. Digits, '-' and '.' may not come first, so
// "Hint0" passes while "0Hint" and "Bad Name" don't.
bool IsXmlName(const core::string& name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !(i > 0 && digit))
            return false;
    }
    // Names starting with "xml" are reserved by XML.
    return !(name.size() >= 3 && strncasecmp(name.c_str(), "xml", 3) == 0);
}

// Cells are split at tabs and line breaks, so a text can hold these only as \t and \n. On failure
// out keeps the part decoded so far.
bool Unescape(const core::string& text, core::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out.push_back(text[i]);
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the text has none
        // and is refused.
        if (++i == text.size())
            return false;
        switch (text[i])
        {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case '\\': out.push_back('\\'); break;
            default: return false;
        }
    }
    return true;
}
}

bool TextTableSource::Parse(const core::string& text, core::string& error)
{
    // Everything is reset first, so one object can parse several tables. After a failure the
    // members hold whatever was read up to the error.
    fields.clear();
    keyed.clear();
    longText = TextTableRow();
    dynamic_array<bool> given(kMemTempAlloc);
    given.resize_initialized(kFieldCount, false);
    bool hasLong = false;
    size_t lineNumber = 0;
    fields.resize_initialized(kFieldCount);
    size_t start = 0;
    // With <=, a text ending in a newline yields one last empty line, which is skipped below.
    // Without that newline, start ends up at size + 1 and the loop stops.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == core::string::npos)
            end = text.size();
        core::string line(text.c_str() + start, end - start);
        start = end + 1;
        ++lineNumber;
        // Drops the carriage return of Windows line ends, which would otherwise become part of the
        // last language's text.
        if (!line.empty() && line.back() == '\r')
            line.resize(line.size() - 1);
        if (line.empty() || line[0] == '#')
            continue;
        dynamic_array<core::string> columns(kMemTempAlloc);
        size_t from = 0;
        // Empty columns are kept: "a\t\tb" gives three. A missing text is thus reported as such
        // and not as a wrong column count.
        for (;;)
        {
            const size_t tab = line.find('\t', from);
            columns.push_back(core::string(line.c_str() + from, (tab == core::string::npos ? line.size() : tab) - from));
            if (tab == core::string::npos)
                break;
            from = tab + 1;
        }
        // The five are kind or position, name, role and two texts. The loop below reads columns[3
        // + language], so raising kLanguageCount above 2 needs a larger number here.
        if (columns.size() != 5)
        {
            error = Format("line %zu: a row has 5 columns separated by tabs, this one has %zu", lineNumber, columns.size());
            return false;
        }
        TextTableRow row;
        row.name = columns[1];
        row.role = columns[2];
        for (int language = 0; language < kLanguageCount; ++language)
        {
            if (!Unescape(columns[3 + language], row.texts[language]))
            {
                error = Format("line %zu: the text of language %d has a backslash that stands for nothing", lineNumber, language);
                return false;
            }
            if (row.texts[language].empty())
            {
                error = Format("line %zu: \"%s\" has no text in language %d", lineNumber, row.name.c_str(), language);
                return false;
            }
        }
        const core::string& kind = columns[0];
        // Handled before the name check because the long text's name is never used as an element;
        // the tests give it "-".
        if (kind == "long")
        {
            if (hasLong)
            {
                error = Format("line %zu: the long text is given twice", lineNumber);
                return false;
            }
            hasLong = true;
            longText = row;
            continue;
        }
        if (!IsXmlName(row.name))
        {
            error = Format("line %zu: \"%s\" can't be an element name", lineNumber, row.name.c_str());
            return false;
        }
        if (kind == "key")
        {
            // Keys are compared only with other keys, so a key may share its name with a field.
            for (const TextTableRow& other : keyed)
                if (other.name == row.name)
                {
                    error = Format("line %zu: the key \"%s\" is given twice", lineNumber, row.name.c_str());
                    return false;
                }
            keyed.push_back(row);
            continue;
        }
        char* rest = nullptr;
        const long position = strtol(kind.c_str(), &rest, 10);
        // strtol stops at the first character it can't use, so "3x" leaves "x" in rest and is
        // refused. An empty column leaves nothing in rest and needs its own test. Numbers too
        // large for long are clamped and fail the range check.
        if (kind.empty() || *rest != '\0' || position < 0 || position >= kFieldCount)
        {
            error = Format("line %zu: \"%s\" is no position from 0 to %d, \"key\" or \"long\"", lineNumber, kind.c_str(), kFieldCount - 1);
            return false;
        }
        if (given[size_t(position)])
        {
            error = Format("line %zu: position %ld is given twice", lineNumber, position);
            return false;
        }
        // Rows may come in any order, so all slots filled so far are searched. Two fields of one
        // name would give two equal elements under the root.
        for (int i = 0; i < kFieldCount; ++i)
            if (given[size_t(i)] && fields[size_t(i)].name == row.name)
            {
                error = Format("line %zu: the field name \"%s\" is given twice", lineNumber, row.name.c_str());
                return false;
            }
        given[size_t(position)] = true;
        fields[size_t(position)] = row;
    }
    // Gaps show only after the last row; the lowest missing position is reported.
    for (int i = 0; i < kFieldCount; ++i)
        if (!given[size_t(i)])
        {
            error = Format("position %d has no row (the table has %d fields, 0 to %d)", i, kFieldCount, kFieldCount - 1);
            return false;
        }
    if (!hasLong)
    {
        error = "the long text has no row";
        return false;
    }
    return true;
}

// The language must be from 0 to kLanguageCount - 1 and the prefix must not be null; neither is
// checked.
core::string TextTableSource::WriteXml(int language, const char* keyedPrefix) const
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = document.append_child("TextTable");
    // Fields go out in order of position, whatever their order in the table. Characters such as &
    // are escaped by pugixml on saving.
    for (const TextTableRow& row : fields)
        root.append_child(row.name.c_str()).text().set(row.texts[language].c_str());
    // The prefix is a path below the root ("Keyed/"); each of its steps is an element.
    pugi::xml_node parent = root;
    core::string step;
    // For "Keyed/" the slash adds the element Keyed, and the terminator then finds an empty step
    // and adds nothing, so "Keyed" gives the same result. An empty prefix leaves the keyed texts
    // directly under the root.
    for (const char* c = keyedPrefix; ; ++c)
    {
        if (*c == '/' || *c == '\0')
        {
            if (!step.empty())
                parent = parent.append_child(step.c_str());
            step.clear();
            if (*c == '\0')
                break;
        }
        else
            step.push_back(*c);
    }
    for (const TextTableRow& row : keyed)
        parent.append_child(row.name.c_str()).text().set(row.texts[language].c_str());
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return core::string(out.str().c_str());
}
