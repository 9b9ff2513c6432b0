/*
 * Builds byte buffers by chaining calls on one record writer; the calls must follow the stored
 * field order exactly, because nothing in the output marks which field comes next.
 */
#include "Runtime/Shaders/Tests/Support/GpuProgramRecordWriter.h"
#include <cstring>

std::vector<uint8_t> MakeTypicalGpuProgramRecord(int parameters, int textures, int channels, const std::vector<std::string>& keywords)
{
    GpuProgramRecordWriter w;
    w.Header(201802150, 4, keywords, "#version 300 es\nvoid main() {}\n");
    w.Word(0).Word(uint32_t(channels));
    for (int c = 0; c < channels; ++c)
        w.Word(uint32_t(c)).Word(uint32_t(c));
    // Block 0 with the loose parameters, then one constant buffer with a struct.
    w.Word(2);
    w.String("").Word(0).Word(uint32_t(parameters));
    // Parameters 0, 4, 8 and so on are 4 by 4 matrices and the rest 1 by 4 vectors, so both kinds
    // occur.
    for (int p = 0; p < parameters; ++p)
        w.Parameter("_Param" + std::to_string(p), 0, p % 4 == 0 ? 4 : 1, 4, p % 4 == 0, 0, uint32_t(16 * p));
    w.Word(0);
    w.String("PerDraw").Word(128).Word(2);
    w.Parameter("zelko_ObjectToWorld", 0, 4, 4, true, 0, 0);
    w.Parameter("Light.color", 0, 1, 4, false, 0, 64);
    w.Word(1).String("Light").Word(64).Word(0).Word(32).Word(1).Parameter("range", 0, 1, 1, false, 0, 16);
    w.Word(uint32_t(textures) + 1);
    // A binding of kind 0 carries a fourth word in this version, while the kind 1 binding below
    // ends after three.
    for (int t = 0; t < textures; ++t)
        w.String("_Tex" + std::to_string(t)).Word(0).Word(uint32_t(t)).Word(uint32_t(t)).Word(2u << 1);
    w.String("PerDraw").Word(1).Word(0).Word(0);
    return w.Bytes();
}

std::vector<uint8_t> StoreProgramBlobTables(const ShaderProgramBlobTables& tables)
{
    GpuProgramRecordWriter w;
    for (const dynamic_array<uint32_t>* table : {&tables.platforms, &tables.offsets, &tables.compressedLengths, &tables.decompressedLengths})
    {
        w.Word(uint32_t(table->size()));
        for (uint32_t value : *table)
            w.Word(value);
    }
    // Building the string from iterators keeps zero bytes inside the blob.
    w.String(std::string(tables.compressedBlob.begin(), tables.compressedBlob.end()));
    return w.Bytes();
}
