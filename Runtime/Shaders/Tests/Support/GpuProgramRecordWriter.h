#pragma once
// Writes GPU program records and program blobs word by word, for tests, fuzz seeds and
// benchmarks: each item as the record layout has it, strings padded to four bytes.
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

// A record of the newest layout with the given numbers of loose parameters, textures and vertex
// channels, keywords from the list, and a constant buffer with a struct.
std::vector<uint8_t> MakeTypicalGpuProgramRecord(int parameters, int textures, int channels, const std::vector<std::string>& keywords);

// The tables of a shader object whose entries are the given blobs, each compressed as one LZ4
// block, in order.
ShaderProgramBlobTables CompressProgramBlobs(const std::vector<uint32_t>& platforms, const std::vector<std::vector<uint8_t> >& blobs);
// The five tables as the shader object stores them: each a counted vector padded to four bytes.
std::vector<uint8_t> StoreProgramBlobTables(const ShaderProgramBlobTables& tables);
