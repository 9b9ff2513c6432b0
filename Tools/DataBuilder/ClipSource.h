#pragma once
// The stored fields of an AnimationClip made from a readable ".anim" source: a live clip is built
// with the clip's own curve-editing operations, then written by its own transfer and read back as
// fields by the AnimationClip layout, so the builder stores exactly what the player reads. Main
// thread; needs the engine started (ClassLayouts).
//
// Source form: {"legacy": bool, "wrapMode": "Default" | "Clamp" | "Loop" | "PingPong" |
// "ClampForever", "sampleRate": number, "curves": [...], "events": [...]}. A curve is {"path",
// "property": "position" | "rotation" | "euler" | "scale", "keys"} (values of 3 numbers, 4 for a
// rotation) or a float curve {"path", "class", "property", "keys"} (numbers). A key is [time,
// value] or {"time", "value", "inSlope", "outSlope"}; keys without slopes get smooth tangents.
// An event is {"time", "function", "string"?, "float"?, "int"?}. A non-legacy clip's "settings"
// ({"startTime", "stopTime", "cycleOffset", "orientationOffsetY", "level" numbers and the flags
// "loopTime", "loopBlend", "loopBlendOrientation", "loopBlendPositionY", "loopBlendPositionXZ",
// "keepOriginalOrientation", "keepOriginalPositionY", "keepOriginalPositionXZ", "heightFromFeet",
// "mirror"}) are applied before its runtime constant is generated into the stored fields.
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"

class ClassLayouts;

// False with error, naming the curve or event, when the source asks for something a clip cannot
// hold: an unknown property kind or class, keys out of time order or not finite, a value of the
// wrong width, an unknown wrap mode.
bool MakeClipFields(const JSONValue& source, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                    core::string& error);
