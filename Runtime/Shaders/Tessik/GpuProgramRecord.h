#pragma once
// The reader of one GPU program record of a decompressed program blob: the code of one keyword
// variant of one stage with its keywords, vertex-channel bindings and parameter description, all
// in little-endian 32-bit words with strings padded to four bytes. The reader checks every item
// against the bytes left before it reads or reserves anything, and refuses the whole record on
// the first item that does not fit. Any thread; the result belongs to the caller.
#include <cstdint>
#include <memory>
#include "Runtime/Shaders/Tessik/SerializedSubProgram.h"

// Layout versions of the record.
constexpr uint32_t kGpuProgramRecordFirstVersion = 201609011;
constexpr uint32_t kGpuProgramRecordStructsAfter = 201703279;
constexpr uint32_t kGpuProgramRecordTextureFlagsAfter = 201708219;
constexpr uint32_t kGpuProgramRecordPackedTexturesAfter = 201802149;

// A parsed record: the subprogram it describes (tier 3, requirements 0, no blob index and no name
// indices, as a record does not carry them) and its code.
struct ParsedGpuProgram
{
    SerializedSubProgram subProgram;
    dynamic_array<uint8_t> code;
};

// The record's program type: its second word, or 0 for fewer than 8 bytes or an older version.
uint32_t PeekGpuProgramType(const uint8_t* begin, const uint8_t* end);
// The record's contents and the offset of its code from begin; null for a rejected record.
// Keywords past the registry's limit set no bit.
std::unique_ptr<ParsedGpuProgram> ParseGpuProgramRecord(const uint8_t* begin, const uint8_t* end, uint32_t* codeOffset);
