#pragma once
// A sound source stored as an AudioClip: the samples its description makes (MakeSound in
// GeneratedAssets.h) go in a sound-bank container (Modules/Audio/Public/SoundBank.h) into the resource
// file beside the data file that holds the clip, and the clip's stored fields name that byte
// range. The description's "compression" chooses the form: "pcm" (the default) stores 16-bit
// samples, "vorbis" (music loops and long sounds) one Ogg Vorbis stream encoded at a fixed quality
// with a serial number derived from the source path, so that every build writes the same bytes.
// "load" ("decompress", "compressed", "streaming"; by default decompressed for PCM and compressed
// for Vorbis), "preload" (true) and "background" (false) set how the player loads the clip. The
// player opens the resource file by the name the clip stores, relative to the data folder as it
// opens the data files. Any thread; no shared state.
#include <cstdint>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"


// Makes the sound of description (read from sourcePath), appends its container to resource (the
// bytes of resourceFile so far; each container starts on a 16-byte boundary) and adds the clip's
// stored fields (all but its name) to fields. False, with error, when the description makes no
// sound, names another compression or load option, its Vorbis stream does not decode to its own length, or the
// file would grow past what a clip's range can name.
bool WriteSoundClip(const JSONValue& description, const core::string& sourcePath, const core::string& resourceFile,
                    dynamic_array<uint8_t>& resource, JSONValue& fields, JSONAllocator& allocator, core::string& error);

// The Ogg serial number of a compressed sound: the FNV-1a hash of its source path.
int VorbisSerialOf(const core::string& sourcePath);
