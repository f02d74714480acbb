// FFTW plans for single transforms, made once per process per shape. cuFFT
// plans of any batch share them: a batch is a loop over its items, so the plans
// made and destroyed every frame cost a lookup, not an FFTW planning.
#pragma once

#include <fftw3.h>

#include <vector>

namespace gpu_host::detail {

struct FftShape {
    std::vector<int> sizes;
    int direction;
    bool inPlace;
    bool inputAligned;
    bool outputAligned;
    int threads;
};

// An FFTW plan for one transform of `shape`, usable with fftwf_execute_dft on
// any arrays of the same in-place-ness and alignment (fftwf_alignment_of 0 or not).
fftwf_plan cachedFftPlan(const FftShape& shape);

bool isFftAligned(const void* data);

}  // namespace gpu_host::detail
