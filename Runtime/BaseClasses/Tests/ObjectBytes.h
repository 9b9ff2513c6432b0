#pragma once
#include <cstdint>
#include <vector>

class Object;

std::vector<uint8_t> WriteObjectBytes(Object& object, uint32_t flags = 0);
void ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0);
