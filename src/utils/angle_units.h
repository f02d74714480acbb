#pragma once
// Degrees and radians as the chain converts them: the conversion in double precision, the result
// rounded to float. An angle about to go into a sine or cosine is first reduced by 360 degrees.

#include <cmath>

constexpr double kPiDouble = 3.141592653589793;

inline float degreesToRadians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * kPiDouble / 180.0);
}

inline float radiansToDegrees(float radians)
{
    return static_cast<float>(static_cast<double>(radians) * 180.0 / kPiDouble);
}

inline float trigRadians(float degrees)
{
    return degreesToRadians(std::fmod(degrees, 360.0f));
}
