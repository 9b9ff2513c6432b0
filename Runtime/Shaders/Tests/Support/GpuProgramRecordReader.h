#pragma once
// An independent reader of GPU program records, written from the record's field tables into
// standard containers: the tests compare the engine's reader with it, and the benchmark uses it
// as its peer. It keeps the record as stored (blocks, structs and bindings as lists) and turns
// keywords into indices through the keyword registry, as the engine does.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace record
{
struct Parameter
{
    std::string name;
    uint32_t type = 0, rows = 0, columns = 0, matrix = 0, arraySize = 0, index = 0;
};
struct Struct
{
    std::string name;
    uint32_t index = 0, arraySize = 0, size = 0;
    std::vector<Parameter> members;
};
struct Block
{
    std::string name;
    uint32_t size = 0;
    std::vector<Parameter> parameters;
    std::vector<Struct> structs;
};
struct Binding
{
    std::string name;
    uint32_t kind = 0, first = 0, second = 0, flags = 0;
};
struct Record
{
    uint32_t version = 0, programType = 0;
    std::vector<std::string> keywords;
    std::vector<int> keywordIndices;
    std::vector<uint8_t> code;
    uint32_t sourceMap = 0;
    std::vector<std::pair<uint32_t, uint32_t> > channels;
    std::vector<Block> blocks;
    std::vector<Binding> bindings;
};

// False for a record that is cut short, claims more than it holds or is older than the layout.
bool ReadRecord(const uint8_t* data, size_t size, Record& out);
// The keyword indices of the record's keywords (the registry's calls).
void InternRecordKeywords(Record& record);
}
