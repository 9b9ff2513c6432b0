#pragma once
// The memory and file hooks the audio manager installs in the audio kit before its system exists.
// Memory: every kit allocation 16-byte aligned under the label its memory-type bits choose (the low
// 16 bits: 1 and 2 "FMODStream", 4 "FMODSample", 8 "FMODExtraDSP", anything else "FMOD"). Files:
// the engine's file accessor (label "Audio") behind the kit's open, close, read and seek, with the
// kit's result codes for each failure. Any thread: the kit calls them from its mixer and loader.
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Memory/MemoryLabels.h"

MemLabelId AudioKitMemoryLabel(audiokit::FMOD_MEMORY_TYPE type);

void* AudioKitAllocate(unsigned int size, audiokit::FMOD_MEMORY_TYPE type, const char* source);
void* AudioKitReallocate(void* pointer, unsigned int size, audiokit::FMOD_MEMORY_TYPE type, const char* source);
void AudioKitFree(void* pointer, audiokit::FMOD_MEMORY_TYPE type, const char* source);

// 23 for a path that does not open, 43 when the accessor cannot be allocated.
audiokit::FMOD_RESULT AudioKitFileOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
// 19 for a null handle or a failed close.
audiokit::FMOD_RESULT AudioKitFileClose(void* handle, void* userdata);
// 33 for a null handle, 19 for a failed read, 22 when fewer bytes than asked came.
audiokit::FMOD_RESULT AudioKitFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
// From the start of the file; 33 for a null handle, 19 for a failed seek.
audiokit::FMOD_RESULT AudioKitFileSeek(void* handle, unsigned int pos, void* userdata);
