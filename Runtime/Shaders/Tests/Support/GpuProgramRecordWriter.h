#pragma once
// Records and tables for tests, fuzz seeds and benchmarks, written with the engine's record
// writer.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Shaders/Tessik/GpuProgramRecordWriter.h"

// A record of the newest layout with the given numbers of loose parameters, textures and vertex
// channels, keywords from the list, and a constant buffer with a struct.
std::vector<uint8_t> MakeTypicalGpuProgramRecord(int parameters, int textures, int channels, const std::vector<std::string>& keywords);

// The five tables as the shader object stores them: each a counted vector padded to four bytes.
std::vector<uint8_t> StoreProgramBlobTables(const ShaderProgramBlobTables& tables);
