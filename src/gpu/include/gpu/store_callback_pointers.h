#pragma once
// Host copies of the cuFFT store callbacks' device function pointers. A callback can only be
// installed from a host copy of its device pointer, fetched once when the plans are made.

#include "gpu_api/gpu_api.h"

extern cufftCallbackStoreC h_storeAzCallbackPtr;
extern cufftCallbackStoreC h_storeElCallbackPtr;

void fetchChannelStoreCallback(cufftCallbackStoreC* host_copy);
void fetchAzimuthStoreCallback();
void fetchElevationStoreCallback();
