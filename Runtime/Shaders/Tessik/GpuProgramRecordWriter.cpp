/*
 * Builds program records in memory, joins them into a blob behind a directory, and compresses
 * blobs into the tables of a shader object. The record methods append to one buffer and return the
 * writer for chaining, so the order of calls is the order of the layout.
 */
#include "Runtime/Shaders/Tessik/GpuProgramRecordWriter.h"
#include <lz4.h>
#include <cstring>

GpuProgramRecordWriter& GpuProgramRecordWriter::Word(uint32_t value)
{
    const size_t at = m_Bytes.size();
    m_Bytes.resize(at + 4);
    memcpy(m_Bytes.data() + at, &value, 4);
    return *this;
}

GpuProgramRecordWriter& GpuProgramRecordWriter::String(const std::string& text)
{
    Word(uint32_t(text.size()));
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    // Pads the buffer's total size, which suits the text because Word and String both leave whole
    // words behind. "abc" takes 8 bytes: the length 3, three characters and one zero.
    while (m_Bytes.size() % 4 != 0)
        m_Bytes.push_back(0);
    return *this;
}

GpuProgramRecordWriter& GpuProgramRecordWriter::Parameter(const std::string& name, uint32_t type, uint32_t rows, uint32_t columns, bool matrix,
                                                          uint32_t arraySize, uint32_t index)
{
    return String(name).Word(type).Word(rows).Word(columns).Word(matrix ? 1 : 0).Word(arraySize).Word(index);
}

GpuProgramRecordWriter& GpuProgramRecordWriter::Header(uint32_t version, uint32_t programType, const std::vector<std::string>& keywords,
                                                       const std::string& code)
{
    Word(version).Word(programType).Word(0).Word(0).Word(0).Word(0).Word(uint32_t(keywords.size()));
    for (const std::string& keyword : keywords)
        String(keyword);
    // Code has the form of a string: length, bytes, padding.
    return String(code);
}

std::vector<uint8_t> MakeProgramBlob(const std::vector<std::vector<uint8_t> >& records)
{
    GpuProgramRecordWriter directory;
    directory.Word(uint32_t(records.size()));
    // Offsets count from the start of the blob, past the count word and eight bytes per record:
    // two records of 40 and 60 bytes get offsets 20 and 60.
    uint32_t offset = 4 + 8 * uint32_t(records.size());
    for (const std::vector<uint8_t>& record : records)
    {
        directory.Word(offset).Word(uint32_t(record.size()));
        offset += uint32_t(record.size());
    }
    std::vector<uint8_t> blob = directory.Bytes();
    for (const std::vector<uint8_t>& record : records)
        blob.insert(blob.end(), record.begin(), record.end());
    return blob;
}

ShaderProgramBlobTables CompressProgramBlobs(const std::vector<uint32_t>& platforms, const std::vector<std::vector<uint8_t> >& blobs)
{
    ShaderProgramBlobTables tables;
    for (size_t i = 0; i < blobs.size(); ++i)
    {
        // The worst-case size for this input, so the compressor does not run out of room.
        std::vector<char> block(size_t(LZ4_compressBound(int(blobs[i].size()))));
        const int length =
            LZ4_compress_default(reinterpret_cast<const char*>(blobs[i].data()), block.data(), int(blobs[i].size()), int(block.size()));
        tables.platforms.push_back(platforms[i]);
        // Taken before the block is appended, so it is the block's start. The tables run in
        // parallel by index, and platforms needs an entry for each blob.
        tables.offsets.push_back(uint32_t(tables.compressedBlob.size()));
        tables.compressedLengths.push_back(uint32_t(length));
        // An LZ4 block does not record its decompressed size, so it is kept here.
        tables.decompressedLengths.push_back(uint32_t(blobs[i].size()));
        for (int b = 0; b < length; ++b)
            tables.compressedBlob.push_back(uint8_t(block[size_t(b)]));
    }
    return tables;
}
