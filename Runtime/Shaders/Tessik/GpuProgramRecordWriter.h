#pragma once
// The writing counterpart of the GPU program record reader: records built item by item as the
// record layout has them (little-endian words, strings padded to four bytes), program blobs with
// their directory in front, and a shader object's per-platform tables with each blob compressed
// as one LZ4 block. Used by the data builder, tests and benchmarks; the player only reads. A
// plain value; one thread at a time.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"

class GpuProgramRecordWriter
{
public:
    GpuProgramRecordWriter& Word(uint32_t value);
    GpuProgramRecordWriter& String(const std::string& text);
    // A parameter: its name and six words (type, rows, columns, matrix flag, array size, index).
    GpuProgramRecordWriter& Parameter(const std::string& name, uint32_t type, uint32_t rows, uint32_t columns, bool matrix,
                                      uint32_t arraySize, uint32_t index);
    // Version, type, four unread words, the keywords, the code and its padding.
    GpuProgramRecordWriter& Header(uint32_t version, uint32_t programType, const std::vector<std::string>& keywords,
                                   const std::string& code);
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// A blob of the records with its directory in front.
std::vector<uint8_t> MakeProgramBlob(const std::vector<std::vector<uint8_t> >& records);

// The tables of a shader object whose entries are the given blobs, each compressed as one LZ4
// block, in order. The compression is deterministic: the same blobs give the same bytes.
ShaderProgramBlobTables CompressProgramBlobs(const std::vector<uint32_t>& platforms, const std::vector<std::vector<uint8_t> >& blobs);
