/*
 * Acquires and releases the working memory of the radar chain. Small templates wrap the CUDA calls
 * for two kinds of memory: managed, which host and device reach through one pointer, and pinned
 * host memory. Sizes follow the largest case, detection_limit detections and rvc_max_clusters
 * clusters, and not the content of a frame. A buffer allocated here has its matching release in
 * freeBuffers, so a new one needs a line in both functions.
 */
#include "gpu/radar_processor.h"
#include "kernels/chain_geometry.h"
#include "utils/cuda_check.h"

#include <algorithm>

namespace {

template <typename T>
void allocManaged(T** pointer, std::size_t bytes)
{
    CHECK_CUDA(cudaMallocManaged(reinterpret_cast<void**>(pointer), bytes, cudaMemAttachGlobal));
}

template <typename T>
void allocPinned(T** pointer, std::size_t bytes)
{
    // Portable makes the memory pinned for all CUDA contexts and mapped gives it a device address.
    // Write-combined suits data the host writes in sequence; host reads from it are slow.
    CHECK_CUDA(cudaHostAlloc(reinterpret_cast<void**>(pointer), bytes,
                             cudaHostAllocPortable | cudaHostAllocMapped | cudaHostAllocWriteCombined));
}

template <typename T>
void freeManaged(T* pointer)
{
    if (pointer != nullptr) {
        CHECK_CUDA(cudaFree(pointer));
    }
}

template <typename T>
void freePinned(T* pointer)
{
    // Memory from cudaHostAlloc has to go back through cudaFreeHost, not cudaFree, so the two
    // kinds must not be swapped in freeBuffers.
    if (pointer != nullptr) {
        CHECK_CUDA(cudaFreeHost(pointer));
    }
}

}  // namespace

int RadarProcessor::allocateBuffers()
{
    // Sizes the per-cluster buffers once; checkSettings accepts 1 to detection_limit. Raising the
    // key later does not enlarge them.
    const int mc = app.config().getInt("rvc_max_clusters");
    // Held as size_t so that the products below are not computed in 32 bits: dl * dl *
    // sizeof(float) would already wrap to 0 there at 32768 detections.
    const std::size_t dl = detection_limit;
    const std::size_t ch = channels;
    const std::size_t cplx = sizeof(cufftComplex);

    CHECK_CUDA(cudaDeviceSynchronize());
    allocPinned(&h_raw, 2 * static_cast<std::size_t>(raw_frame_size));
    allocManaged(&d_raw, ch * channel_length * sizeof(uint32_t));
    allocManaged(&d_bank, complex_frame_size);
    allocManaged(&d_fft, complex_frame_size);
    allocManaged(&d_channel_sum, channel_size);
    allocManaged(&d_square_law, frame_size);
    allocManaged(&cfar, sizeof(cfar_settings));
    allocManaged(&d_cfar_mask, channel_length * sizeof(bool));
    allocManaged(&d_az_idxs, kAzimuthElements * sizeof(unsigned int));
    // One row of kAngleFftSize complex values per detection and hypothesis; clearAngleBuffers
    // counts its rows the same way.
    allocManaged(&d_az_pre, dl * kHypotheses * kAngleFftSize * cplx);
    allocManaged(&d_az_hann, dl * kHypotheses * kAngleFftSize * cplx);
    allocManaged(&d_az_fft, dl * kHypotheses * kAngleFftSize * cplx);
    allocManaged(&d_az_fft_max, dl * kHypotheses * sizeof(float));
    allocManaged(&d_az_fft_max_idx, dl * kHypotheses * sizeof(int));
    // The elevation rows are further multiplied by the largest number of elevation FFTs, so a
    // frame that uses fewer fills only the front part.
    allocManaged(&d_el_pre, dl * kHypotheses * kElevationFftsMax * kAngleFftSize * cplx);
    allocManaged(&d_el_fft, dl * kHypotheses * kElevationFftsMax * kAngleFftSize * cplx);
    allocManaged(&d_el_fft_sum, dl * kHypotheses * kAngleFftSize * sizeof(float));
    allocManaged(&d_el_fft_max, dl * kHypotheses * sizeof(float));
    allocManaged(&d_el_fft_max_idx, dl * kHypotheses * sizeof(int));
    allocManaged(&d_rvc_filtered, dl * sizeof(int));
    allocManaged(&d_cov, 4 * sizeof(float));
    allocManaged(&d_invcov, 4 * sizeof(float));
    // One float for each pair of detections, so memory grows with the square of the limit: 1000
    // detections take 4,000,000 bytes.
    allocManaged(&d_mahal, dl * dl * sizeof(float));
    allocManaged(&d_clusters, static_cast<std::size_t>(mc) * sizeof(cluster));
    // Three columns of up to dl rows for each cluster, matching the m x 3 matrix in the workspace
    // queries below.
    allocManaged(&d_vandermonde, static_cast<std::size_t>(mc) * 3 * dl * sizeof(float));
    allocManaged(&d_coeff, static_cast<std::size_t>(mc) * dl * sizeof(float));
    allocManaged(&d_tau, static_cast<std::size_t>(mc) * dl * sizeof(float));

    const int m = static_cast<int>(detection_limit);
    int lwork_potrf = 0;
    int lwork_geqrf = 0;
    int lwork_ormqr = 0;
    CHECK_CUDA(cusolverDnCreate(&cusolverH));
    // The queries only report workspace sizes, but they take the matrix pointers as arguments, so
    // those buffers are allocated first.
    CHECK_CUDA(cusolverDnSpotrf_bufferSize(cusolverH, CUBLAS_FILL_MODE_LOWER, 2, d_vandermonde, 2, &lwork_potrf));
    CHECK_CUDA(cusolverDnSgeqrf_bufferSize(cusolverH, m, 3, d_vandermonde, m, &lwork_geqrf));
    CHECK_CUDA(cusolverDnSormqr_bufferSize(cusolverH, CUBLAS_SIDE_LEFT, CUBLAS_OP_T, m, 1, 3, d_vandermonde, m, d_tau,
                                           d_coeff, m, &lwork_ormqr));
    // One size serves all three routines, so the largest wins: needs of 96, 64 and 8 floats would
    // give 96, and d_work holds that much for each cluster.
    d_lwork = std::max({lwork_geqrf, lwork_ormqr, lwork_potrf});
    allocManaged(&d_work, static_cast<std::size_t>(mc * d_lwork) * sizeof(float));
    allocManaged(&d_info, static_cast<std::size_t>(mc) * sizeof(int));

    allocManaged(&d_detections, dl * sizeof(detection));
    allocManaged(&d_cfar_detections, dl * sizeof(cfar_detection));
    allocManaged(&d_num_detections, sizeof(unsigned int));
    allocPinned(&h_polar_results, dl * sizeof(polar_point_t));
    allocPinned(&h_detections, dl * sizeof(detection));
    allocManaged(&d_peakval, ch * cplx);
    allocManaged(&d_hamming_window, channel_size);
    allocManaged(&d_hann_window, channel_size);
    allocManaged(&d_dopplerInd_unwrap, kMapRows * kUnwrapCandidates * sizeof(int));
    allocManaged(&d_dopplerInd_unwrap_phase, kMapRows * kUnwrapCandidates * sizeof(float));
    allocManaged(&d_closest_idx, dl * sizeof(int));
    allocManaged(&d_dc_bin_vals, dl * kHypotheses * ch * cplx);
    return 0;
}

// Null pointers are skipped, but the members keep their old addresses after the release, so one
// allocateBuffers call is matched by one call here.
int RadarProcessor::freeBuffers()
{
    // Work still running on the device could be using these buffers, so it has to finish before
    // the first release.
    CHECK_CUDA(cudaDeviceSynchronize());
    freePinned(h_raw);
    freePinned(h_detections);
    freePinned(h_polar_results);
    freeManaged(d_raw);
    freeManaged(d_bank);
    freeManaged(d_fft);
    freeManaged(d_channel_sum);
    freeManaged(d_square_law);
    freeManaged(cfar);
    freeManaged(d_cfar_mask);
    freeManaged(d_detections);
    freeManaged(d_cfar_detections);
    freeManaged(d_num_detections);
    freeManaged(d_az_idxs);
    freeManaged(d_az_pre);
    freeManaged(d_az_hann);
    freeManaged(d_az_fft);
    freeManaged(d_az_fft_max);
    freeManaged(d_az_fft_max_idx);
    freeManaged(d_el_pre);
    freeManaged(d_el_fft);
    freeManaged(d_el_fft_sum);
    freeManaged(d_el_fft_max);
    freeManaged(d_el_fft_max_idx);
    freeManaged(d_rvc_filtered);
    freeManaged(d_cov);
    freeManaged(d_invcov);
    freeManaged(d_mahal);
    freeManaged(d_clusters);
    freeManaged(d_vandermonde);
    freeManaged(d_coeff);
    freeManaged(d_tau);
    freeManaged(d_work);
    freeManaged(d_info);
    freeManaged(d_peakval);
    freeManaged(d_hann_window);
    freeManaged(d_hamming_window);
    freeManaged(d_dopplerInd_unwrap);
    freeManaged(d_dopplerInd_unwrap_phase);
    freeManaged(d_closest_idx);
    freeManaged(d_dc_bin_vals);
    CHECK_CUDA(cudaDeviceSynchronize());
    return 0;
}
