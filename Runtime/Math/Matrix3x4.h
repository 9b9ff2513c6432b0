#pragma once

// A 3x4 matrix of floats (rows 0-2, columns 0-3), kept column by column in memory: element
// (row, column) at index column * 3 + row. A plain value; any thread.
struct Matrix3x4f
{
    float m_Data[12] = {};

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
};
