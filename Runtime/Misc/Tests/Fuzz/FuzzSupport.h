#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/CoreString.h"

// Shared set-up of the fuzz targets, the same under libFuzzer and under the corpus replay.

// The entry points every target defines (libFuzzer's names).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

// Starts the runtime (memory manager, file system, registry initializers) once, serves "mem:/"
// paths from the registry's memory file system, and silences the log: every input is damage, and
// printing each complaint with its stack trace costs more than reading the input. ZELKO_FUZZ_LOG=1
// keeps the log, for looking at one reproducer. Main thread, before the first input.
void StartFuzzRuntime();
// StartFuzzRuntime, then the engine start the player makes before it loads data (native classes,
// type numbering, class-ID remap, persistent manager, modules), for readers that make objects.
void StartFuzzEngine();

class Object;
// Deletes an object a target read from its input. A transform keeps the children its data names
// even when they resolve to nothing, and its clean-up then follows those null children: a defect
// of the transform's destruction, not of the readers, fixed apart. Until then the children are
// dropped first, so that fuzzing goes on past it.
void DeleteFuzzObject(Object* object);

// Reads the object's stored form from exactly size bytes: through the binary reader, or through the
// version-tolerant reader over the object's own type tree (swap: the bytes are in the other order).
void ReadFuzzObject(Object& object, uint8_t* bytes, size_t size, bool tolerant, bool swap);
// Reads the object from a whole fuzz input: a mode byte (bit 0: the version-tolerant reader
// instead of the binary one; bit 1, with bit 0: the bytes are in the other order), then the stored
// form, read from a block of exactly its bytes so that a read past them is a sanitizer report.
// False (nothing read) for an input too short or too long for a mode byte and a stored form.
bool ReadFuzzInputObject(Object& object, const uint8_t* data, size_t size);
// The object's stored form as the binary writer makes it.
std::vector<uint8_t> WriteFuzzObject(Object& object);

// Replaces the memory file at path ("mem:/...") with exactly the input's bytes; false when the
// file could not be written (then the input is skipped).
bool WriteFuzzMemoryFile(const char* path, const uint8_t* data, size_t size);
void DeleteFuzzMemoryFile(const char* path);

// Paths under "faulty:/" are memory files too, but the chosen read of such a file fails as a
// failed device read does: FailFuzzRead(n) makes the n-th read (counted from the call, from 1) of
// any "faulty:/" file fail, 0 none. For fuzzing what readers do when their file system fails.
extern const char kFuzzFaultyRoot[];
void FailFuzzRead(uint32_t readIndex);

// Writes the input as the file `name` of a scratch folder of this process (under the system's
// temporary folder, removed at exit) and returns its path; empty when it could not be written.
// For readers that take a path of the local file system.
core::string WriteFuzzScratchFile(const char* name, const uint8_t* data, size_t size);
