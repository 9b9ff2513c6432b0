#pragma once
// A sound source stored as an AudioClip: the samples its description makes (MakeSound in
// GeneratedAssets.h) go as 16-bit PCM in a sound-bank container (Modules/Audio/SoundBank.h) into
// the resource file beside the data file that holds the clip, and the clip's stored fields name
// that byte range. The player opens the resource file by the name the clip stores, relative to
// the data folder as it opens the data files. Any thread; no shared state.
#include <cstdint>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The resource file of a data file: "sharedassets0.assets" keeps its clips' samples in
// "sharedassets0.assets.resS".
core::string SoundResourceFileName(const core::string& dataFile);

// Makes the sound of description, appends its container to resource (the bytes of resourceFile
// so far; each container starts on a 16-byte boundary) and adds the clip's stored fields (all
// but its name) to fields. False, with error, when the description makes no sound or the file
// would grow past what a clip's range can name.
bool WriteSoundClip(const JSONValue& description, const core::string& resourceFile, dynamic_array<uint8_t>& resource, JSONValue& fields,
                    JSONAllocator& allocator, core::string& error);
