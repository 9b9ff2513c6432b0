#pragma once
#include <cstdint>

// The count of reads, since the process started, that found the player's data damaged: a stored
// block that failed to load or decode, an object whose bytes could not be read whole. Each is logged where it is found; the count lets the player stop on
// damaged data instead of playing with objects that hold zeros where their bytes were. Any thread.
void CountDamagedDataRead();
uint32_t GetDamagedDataReadCount();
