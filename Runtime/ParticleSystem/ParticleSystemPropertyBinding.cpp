#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include <cstring>
#include "Runtime/Utilities/CRC32.h"

uint32_t ParticlePropertyKey(const char* name)
{
    return ComputeCRC32(name, std::strlen(name));
}
