#pragma once
// A shader's compiled programs as stored: each shader compiler platform's program records
// compressed as one LZ4 block, described by four tables of one element per entry. Reading a
// shader picks the entry of the real device's renderer, decompresses it into the shader's program
// blob and drops the rest. The blob starts with a directory: a count, then an offset and a length
// per record. Entries and directories are checked against the bytes they describe; nothing reads
// or allocates past them. Main thread (reads), any thread (lookups of a finished blob).
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class IDecompressor;

// Renderers without a platform of their own.
constexpr uint32_t kShaderCompilerPlatformNone = 21;

// The platform of a renderer number (21 for numbers outside the table).
uint32_t GetShaderCompilerPlatform(int renderer);
// The entry for the renderer: 0 on the null device; else the first entry of its platform, or 0
// with the missing platform logged.
size_t SelectShaderPlatformIndex(const dynamic_array<uint32_t>& platforms, int renderer);

// The per-platform tables of one shader object as read.
struct ShaderProgramBlobTables
{
    dynamic_array<uint32_t> platforms{kMemTempAlloc};
    dynamic_array<uint32_t> offsets{kMemTempAlloc};
    dynamic_array<uint32_t> compressedLengths{kMemTempAlloc};
    dynamic_array<uint32_t> decompressedLengths{kMemTempAlloc};
    dynamic_array<uint8_t> compressedBlob{kMemTempAlloc};
};

// Decompresses one entry into blob. An empty entry or one whose offset is outside the compressed
// bytes does nothing (true, blob unchanged). A range past the compressed bytes or a length that
// the compressed bytes can't produce is refused (false, blob unchanged); a failed decoding empties
// blob (false). The caller names the shader when it reports a refusal.
bool DecompressShaderPlatformBlob(IDecompressor& decompressor, const dynamic_array<uint8_t>& compressedBlob, dynamic_array<uint8_t>& blob,
                                  uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset);
// The blob step of a shader's read: nothing for empty tables; else the renderer's entry, when
// every table holds it, decompressed into blob. Errors name the shader.
void ReadShaderProgramBlob(const ShaderProgramBlobTables& tables, int renderer, const core::string& shaderName, dynamic_array<uint8_t>& blob);

// Record index of the blob: true with its bytes; false (null, 0) for an index not below the
// count, a directory longer than the blob or a record that runs past it.
bool FindProgramBlobEntry(const dynamic_array<uint8_t>& blob, uint32_t index, const uint8_t** data, uint32_t* length);
