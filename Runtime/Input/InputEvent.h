#pragma once
#include <cstdint>

// One key, mouse or command event of the input manager's queue and the immediate-mode GUI. The
// record owns its command name: copies duplicate it, so two records never share the text. A
// plain value owned by one thread at a time.
struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11,
        kUsed = 12
    };

    int32_t type;
    int32_t pointerType;
    float mousePosition[2];
    float delta[2];
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    int16_t character;
    uint16_t keyCode;
    int32_t displayIndex;
    char* commandName;
    bool used;

    explicit InputEvent(int displayIndex = 0);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Replaces the command name with a copy of the text (null clears it).
    void SetCommandName(const char* name);
};
static_assert(sizeof(InputEvent) == 64, "the GUI event record is 64 bytes");
