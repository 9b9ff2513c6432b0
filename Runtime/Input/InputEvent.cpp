/*
 * Gives the event record value semantics around one owned heap string. Construction, assignment
 * and destruction keep the rule that commandName is either null or a private block from
 * kMemDefault, so copies can be queued and dropped independently.
 */
#include "Runtime/Input/InputEvent.h"
#include <cstring>
#include "Runtime/Memory/MemoryManager.h"

namespace
{
char* DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(ZELKO_MALLOC(kMemDefault, size));
    memcpy(copy, text, size);
    return copy;
}
}

InputEvent::InputEvent(int display)
    : type(kIgnore), pointerType(0), mousePosition{0, 0}, delta{0, 0}, button(0), modifiers(0), pressure(0),
      clickCount(0), character(0), keyCode(0), displayIndex(display), commandName(nullptr), used(false)
{
}

// Assignment frees the old name, so the pointer must be null before it runs. The other fields need
// no start value because assignment overwrites them.
InputEvent::InputEvent(const InputEvent& other) : commandName(nullptr)
{
    *this = other;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    char* name = DuplicateText(other.commandName);
    if (commandName != nullptr)
        ZELKO_FREE(kMemDefault, commandName);
    type = other.type;
    pointerType = other.pointerType;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    commandName = name;
    used = other.used;
    return *this;
}

InputEvent::~InputEvent()
{
    if (commandName != nullptr)
        ZELKO_FREE(kMemDefault, commandName);
}

void InputEvent::SetCommandName(const char* name)
{
    // Copied before the old text is freed, so passing the record's own commandName works.
    char* copy = DuplicateText(name);
    if (commandName != nullptr)
        ZELKO_FREE(kMemDefault, commandName);
    commandName = copy;
}
