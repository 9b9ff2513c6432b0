#pragma once
// The class library's invariant-culture number texts: '.' as the decimal point whatever the
// locale, the general form with a given number of significant digits (fixed notation while the
// decimal exponent lies in (-5, digits), else d.dddE+XX with at least two exponent digits), and
// the round-trip forms that try 7 (float) or 15 (double) digits and fall back to 9 or 17 when
// the shorter text does not read back to the same value. Pure functions; any thread.
#include <string>

std::string FormatGeneralInvariant(double value, int significantDigits);
std::string FormatRoundTripSingle(float value);
std::string FormatRoundTripDouble(double value);
