#pragma once
// The game's text table: one readable source for both languages (0 English, 1 German), from
// which the builder writes each language's XML text asset and its long text. One row a line,
// columns separated by tabs:
//   <position> <field name> <role> <text 0> <text 1>   a field of the table, positions 0 to 104
//   key <key name> <role> <text 0> <text 1>             a keyed text, an element under the prefix
//   long - <role> <text 0> <text 1>                     the long text of each language (once)
// Empty lines and lines starting with "#" are skipped; "\n", "\t" and "\\" in a text stand for a
// line break, a tab and a backslash. Every text is given in both languages. One thread.
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct TextTableRow
{
    core::string name;
    core::string role;
    core::string texts[2];
};

struct TextTableSource
{
    static constexpr int kFieldCount = 105;
    static constexpr int kLanguageCount = 2;

    dynamic_array<TextTableRow> fields{kMemTempAlloc}; // by position
    dynamic_array<TextTableRow> keyed{kMemTempAlloc};
    TextTableRow longText;

    // False with error ("line N: ...") on any malformed row, a missing or repeated position,
    // a name that can't be an XML element, a repeated name or an empty text.
    bool Parse(const core::string& text, core::string& error);
    // The XML document of one language: the root element "TextTable" holds one element per field
    // in position order and, under the element the keyed-text prefix names, one per keyed text.
    core::string WriteXml(int language, const char* keyedPrefix) const;
};
