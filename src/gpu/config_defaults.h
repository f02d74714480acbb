#pragma once
// Every configuration key of dsp_server with its default, in the order the defaults are applied.

#include <string>
#include <vector>

struct BoolDefault {
    const char* key;
    bool value;
};
struct IntDefault {
    const char* key;
    int value;
};
// Float settings are single-precision values; they are stored widened to double.
struct FloatDefault {
    const char* key;
    float value;
};
struct StringDefault {
    const char* key;
    const char* value;
};

extern const std::vector<BoolDefault> kBoolDefaults;
extern const std::vector<IntDefault> kIntDefaults;
extern const std::vector<FloatDefault> kFloatDefaults;
extern const std::vector<StringDefault> kStringDefaults;
