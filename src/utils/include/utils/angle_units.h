#pragma once
// Degrees and radians as the chain converts them: the conversion in double precision, the result
// rounded to float. An angle about to go into a sine or cosine is first reduced by 360 degrees.

#include <cmath>

constexpr double kPiDouble = 3.141592653589793;

inline float degreesToRadians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * kPiDouble / 180.0);
}

// The angles of the published points: one product with pi/180 in double, where degreesToRadians
// multiplies by pi and divides by 180; the two may differ in the float's last bit, and the point
// clouds have always carried this one.
inline float pointCloudRadians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * 0.017453292519943295);
}

inline float radiansToDegrees(float radians)
{
    return static_cast<float>(static_cast<double>(radians) * 180.0 / kPiDouble);
}

inline float trigRadians(float degrees)
{
    return degreesToRadians(std::fmod(degrees, 360.0f));
}
