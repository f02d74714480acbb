#pragma once

// Values as they appear in the report's JSON text.

#include <cstddef>
#include <string>

// Quoted and escaped; null for a missing text.
std::string jsonString(const char* text);

// Six significant digits, the shorter of fixed and exponent notation;
// null for infinities and NaN, which JSON cannot hold.
std::string jsonNumber(double value);

// The text bare when it is a decimal integer, else null.
std::string jsonIntegerText(const char* text, std::size_t capacity);
