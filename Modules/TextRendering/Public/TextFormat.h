#pragma once
// Rich-text formatting: the format in force while laying out, and the records of the markup tags
// the parser finds. Plain values.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Color.h"

namespace TextRendering
{
struct TextFormat
{
    int style = 0;
    ColorRGBA32 colour = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
};

enum TextFormatFlags
{
    kFormatBold = 0x1,
    kFormatItalic = 0x2,
    kFormatColour = 0x4,
    kFormatSize = 0x8,
    kFormatMaterial = 0x10,
    kFormatQuad = 0x20,
    kFormatClosing = 0x8000
};

// One tag: where its "<" is, how many characters it spans (0 for the closing record of a quad),
// the values it carries and which tag it is.
struct TextFormatChange
{
    int start = 0;
    int length = 0;
    TextFormat format;
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    int flags = 0;
};

// Parses the markup of text; returns no records when the tags do not balance.
void ParseRichTextMarkup(const uint16_t* text, int length, std::vector<TextFormatChange>& changes);
// Applies one record to the stack: a closing record pops, any other pushes the changed top.
void ApplyFormatChange(std::vector<TextFormat>& stack, const TextFormatChange& change);
}
