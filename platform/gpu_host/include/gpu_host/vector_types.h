// Plain vector records of the CUDA programming model for the CPU build of the
// GPU code. Layout and alignment match the device types, so buffers written by
// either build read the same.
#pragma once

struct uint3 {
    unsigned int x, y, z;
};

struct dim3 {
    unsigned int x, y, z;
    constexpr dim3(unsigned int vx = 1, unsigned int vy = 1, unsigned int vz = 1) : x(vx), y(vy), z(vz) {}
    constexpr dim3(uint3 v) : x(v.x), y(v.y), z(v.z) {}
    constexpr operator uint3() const { return uint3{x, y, z}; }
};

struct alignas(8) float2 {
    float x, y;
};
struct float3 {
    float x, y, z;
};
struct alignas(16) float4 {
    float x, y, z, w;
};
struct alignas(8) int2 {
    int x, y;
};
struct int3 {
    int x, y, z;
};
struct alignas(16) int4 {
    int x, y, z, w;
};
struct alignas(8) uint2 {
    unsigned int x, y;
};
struct alignas(16) double2 {
    double x, y;
};

inline float2 make_float2(float x, float y)
{
    return float2{x, y};
}
inline float3 make_float3(float x, float y, float z)
{
    return float3{x, y, z};
}
inline float4 make_float4(float x, float y, float z, float w)
{
    return float4{x, y, z, w};
}
inline int2 make_int2(int x, int y)
{
    return int2{x, y};
}
inline int3 make_int3(int x, int y, int z)
{
    return int3{x, y, z};
}
inline int4 make_int4(int x, int y, int z, int w)
{
    return int4{x, y, z, w};
}
inline uint2 make_uint2(unsigned int x, unsigned int y)
{
    return uint2{x, y};
}
inline uint3 make_uint3(unsigned int x, unsigned int y, unsigned int z)
{
    return uint3{x, y, z};
}
inline double2 make_double2(double x, double y)
{
    return double2{x, y};
}
