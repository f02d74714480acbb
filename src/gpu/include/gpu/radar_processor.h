#pragma once
// The GPU signal chain of dsp_server: owns every buffer, stream and FFT plan, the calibration and
// the CSV outputs. Built once by RadarServer, initialised once, fed frames, shut down once.
//
// Where the members are:
//   radar_processor.cpp                      construction, dimensions, initialize, shutdown
//   radar_processor_settings.cpp             checks of the settings; radar_processor_config.cpp their
//                                            defaults and the device copies
//   radar_processor_memory.cpp               buffers; radar_processor_chain_setup.cpp streams, FFT plans,
//                                            tables and calibration, once before the first frame
//   radar_processor_cfar.cpp, _virtual_array.cpp, _calibration.cpp   their configuration
//   radar_processor_acquisition.cpp          where a frame comes from: capture devices, grabber, files
//   radar_processor_frame.cpp                the frame chain, one stage method after the other:
//     radar_processor_range_doppler.cpp        remap, channel FFT, power, channel sum
//     radar_processor_detections.cpp           CFAR, peak pruning, compaction into detections
//     radar_processor_angles.cpp               the angle chain, batched or per detection
//     radar_processor_publication.cpp          metric conversion and the point clouds
//     radar_processor_velocity_correction.cpp  sensor velocity and ground velocities
//   frame_stage_scope.cpp                    a stage step's debug message, timing and dump
//   radar_processor_banner.cpp               the start-up banner
//   radar_processor_csv.cpp                  the frames and detections CSV files
//   radar_processor_dumps.cpp                the debug dumps of device buffers

#include "gpu/capture_device.h"
#include "gpu/capture_device_reads.h"
#include "gpu/frame_grabber.h"
#include "gpu/sensor_velocity_solve.h"
#include "gpu_api/gpu_api.h"
#include "records/cfar_settings.h"
#include "records/cluster.h"
#include "records/detection.h"
#include "records/frame_metadata.h"

#include <Poco/Logger.h>
#include <Poco/Util/Application.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <istream>
#include <string>

// The stages of a frame, in their order; a frame without detections ends after CfarAndPruning.
enum class FrameStage {
    HandOff,
    RangeDoppler,
    CfarAndPruning,
    Angles,
    Conversion,
    VelocityCorrection,
    Publication,
    Csv
};
constexpr std::size_t kFrameStages = 8;
const char* frameStageName(FrameStage stage);

class RadarProcessor {
public:
    static constexpr uint32_t kMaxStreams = 8192;
    static constexpr uint32_t kMaxDetectionPlans = 4096;
    static constexpr uint32_t kDetectionLimitCap = 4092;

    // The capture devices are read directly when V4L2 is off; open_capture_device opens them for
    // live V4L2 capture.
    explicit RadarProcessor(Poco::Util::Application& application, const CaptureDevicePaths& devices = captureDevices(),
                            CaptureDeviceFactory open_capture_device = openV4l2Device);
    ~RadarProcessor();
    RadarProcessor(const RadarProcessor&) = delete;
    RadarProcessor& operator=(const RadarProcessor&) = delete;

    void setDimensions(uint32_t rows, uint32_t cols, uint32_t channels);
    int initialize();
    int shutdown();

    // Frame operations: 0 on success; frameFromFile gives -1 when the stream holds no whole frame.
    int processFrame();
    int frameFromFile(std::istream& raw);
    int frameFromFile(std::istream& raw, std::istream& timestamps);
    int runSignalChain(uint32_t* raw, const std::chrono::system_clock::time_point& frame_time);
    void runDetectionChain(uint32_t index, int range_idx, int doppler_idx, cudaStream_t* stream);
    // Sensor velocity over ground and every detection's ground velocity, from the frame's
    // detections in h_detections (and d_detections): 0, -1 when skipped, else the solve's failure.
    int runVelocityCorrection(int num_detections, cudaStream_t* stream);
    // Host time of every stage of the last frame, ms; where the work runs as it is queued (the host
    // build) each stage's own work, on a GPU what it waited for.
    const std::array<double, kFrameStages>& stageMilliseconds() const { return stage_ms; }

    int allocateBuffers();
    int setUpChain();
    int freeBuffers();

    void configureCfar(cfar_settings* settings);
    void configureVirtualArray(const int (*layout)[2], unsigned int* az_idxs, int rows, int cols);
    int loadPeakValCalibration(const std::string& path, cufftComplex* table);

    void printBanner();
    int openCsvFiles();
    int closeCsvFiles();
    void saveDeviceBuffer(const std::string& name, const void* buffer, uint32_t bytes);
    int writeBinaryFile(const std::string& name, const void* data, uint32_t bytes);
    int appendDetectionRows(uint32_t frame, const detection* detections, uint32_t count);
    void appendFrameRow(uint32_t frame, const struct frame_metadata* metadata);

    uint32_t channelLength() const { return channel_length; }
    uint32_t channelSize() const { return channel_size; }
    uint32_t rawFrameSize() const { return raw_frame_size; }
    uint32_t detectionLimit() const { return detection_limit; }
    dim3 frameGrid() const { return frame_grid; }
    uint32_t positionId() const { return position_id; }
    float rangeBinSize() const { return range_bin_size; }
    float velocityBinSize() const { return velocity_bin_size; }
    const cfar_settings* cfarSettings() const { return cfar; }
    const uint32_t* rawFrame() const { return d_raw; }
    const struct frame_metadata& frameMetadata() const { return frame_metadata; }
    const cufftComplex* peakValTable() const { return d_peakval; }
    const unsigned int* azimuthIndices() const { return d_az_idxs; }
    const float* hannWindow() const { return d_hann_window; }
    const int* dopplerUnwrap() const { return d_dopplerInd_unwrap; }
    const float* dopplerUnwrapPhase() const { return d_dopplerInd_unwrap_phase; }
    // The frame's records after the angle chain, for tests of the stages that follow it.
    detection* deviceDetections() { return d_detections; }
    detection* hostDetections() { return h_detections; }
    const polar_point_t* polarResults() const { return h_polar_results; }
    cluster* clusters() { return d_clusters; }

private:
    void applyConfigDefaults();
    void pushDeviceSettings();
    int checkSettings();
    int checkDimensions();
    int checkCfarWindows();
    int checkMeasures();
    bool liveCapture();
    void createLogDirectory();
    void makeFftPlans(int num_el_fft);
    void fillDopplerUnwrapTables();

    // The keys a frame reads, once at its start, so that a changed key takes effect with the next
    // frame. The velocity correction and the CSV row of the frame read their own, on every call,
    // as tests call them on their own.
    struct FrameSettings {
        int rvc_max_clusters;
        int rvc_protocol;
        int debug_save_im_data;
        bool replay_mode;
        bool peak_pruning;
        bool peak_pruning_alt;
        bool radar_vel_corr;
        bool csv;
        bool debug_timing;
        bool debug_mode;
        bool debug_stages;
        bool debug_alternate_chain;
        bool debug_save_detection_data;
        bool debug_single_detection;  // traces the detection at debug_range_idx, debug_doppler_idx
        int debug_range_idx;
        int debug_doppler_idx;
        float velocity_bin_size;
        float range_bin_size;
        float range_corr;
        int elevationFfts() const;
        bool watches(int range_idx, int doppler_idx) const;
    };
    class StageScope;
    FrameSettings readFrameSettings() const;

    // The stages of runSignalChain.
    void handOffFrame(uint32_t* raw, const std::chrono::system_clock::time_point& frame_time, const FrameSettings& s);
    void runRangeDoppler(uint32_t* raw, const FrameSettings& s);
    // The frame's detections, compacted into d_detections; stored: the CFAR hits with a record,
    // watched: the record of the traced detection.
    uint32_t runCfarAndPruning(const FrameSettings& s, uint32_t& stored, int& watched);
    void runAngles(uint32_t n, uint32_t stored, int watched, const FrameSettings& s);
    void convertDetections(uint32_t n, const FrameSettings& s);
    void correctVelocities(uint32_t n, const FrameSettings& s);
    void publishDetections(uint32_t n, const std::chrono::system_clock::time_point& frame_time);
    void writeCsvRows(uint32_t n, const FrameSettings& s);
    void finishFrame();

    uint32_t compactDetections(uint32_t stored, const FrameSettings& s, int& watched);
    void runBatchedAngleChain(uint32_t n, const FrameSettings& s);
    void runPerDetectionAngleChain(uint32_t stored, bool debug_timing);
    void clearCfarBuffers(bool peak_pruning_alt);
    void clearAngleBuffers(uint32_t n, const FrameSettings& s);
    int endFrameWithoutDetections(bool peak_pruning_alt);
    void saveDetectionsDump(const std::string& name, uint32_t count);
    void saveDetectionDumps(uint32_t count, int num_el_fft);

    cfar_settings* cfar = nullptr;
    float range_bin_size = 0.390625f;
    float velocity_bin_size = 0.0409f;
    dim3 block_size{1, 1, 1};
    dim3 frame_grid{1, 1, 1};
    dim3 channel_grid{1, 1, 1};
    uint32_t rows = 0;
    uint32_t cols = 0;
    uint32_t channels = 0;
    uint32_t channel_length = 0;
    uint32_t complex_channel_size = 0;
    uint32_t channel_size = 0;
    uint32_t complex_frame_size = 0;
    uint32_t frame_size = 0;
    uint32_t raw_frame_size = 0;
    uint32_t num_ol_ant_pairs = 14;
    uint32_t detection_limit = 0;
    uint32_t frame_counter = 0;
    uint32_t position_id = 0;
    std::array<double, kFrameStages> stage_ms{};
    cudaStream_t streams[kMaxStreams];
    cufftHandle ch_fft_plan;
    cufftHandle az_fft_plans[kMaxDetectionPlans];
    cufftHandle el_fft_plans[kMaxDetectionPlans];
    struct frame_metadata frame_metadata {};
    int ch_rank = 2;
    int ch_n[2] = {128, 256};
    cufftCallbackStoreC h_storeCallbackPtr;
    float* d_hamming_window = nullptr;
    float* d_hann_window = nullptr;
    cufftComplex* d_peakval = nullptr;
    int* d_dopplerInd_unwrap = nullptr;
    float* d_dopplerInd_unwrap_phase = nullptr;
    uint32_t* h_raw = nullptr;
    uint32_t* d_raw = nullptr;
    cufftComplex* d_bank = nullptr;
    cufftComplex* d_fft = nullptr;
    bool* d_cfar_mask = nullptr;
    cufftComplex* d_az_pre = nullptr;
    cufftComplex* d_az_hann = nullptr;
    cufftComplex* d_az_fft = nullptr;
    float* d_az_fft_max = nullptr;
    int* d_az_fft_max_idx = nullptr;
    cufftComplex* d_el_pre = nullptr;
    cufftComplex* d_el_fft = nullptr;
    float* d_el_fft_sum = nullptr;
    float* d_el_fft_max = nullptr;
    int* d_el_fft_max_idx = nullptr;
    float* d_square_law = nullptr;
    float* d_channel_sum = nullptr;
    unsigned int* d_num_detections = nullptr;
    detection* d_detections = nullptr;
    detection* h_detections = nullptr;
    cfar_detection* d_cfar_detections = nullptr;
    unsigned int* d_az_idxs = nullptr;
    int* d_closest_idx = nullptr;
    int* d_rvc_filtered = nullptr;
    float* d_cov = nullptr;
    float* d_invcov = nullptr;
    float* d_mahal = nullptr;
    cufftComplex* d_dc_bin_vals = nullptr;
    polar_point_t* h_polar_results = nullptr;
    std::ofstream frames_csv;
    std::ofstream detections_csv;
    cluster* d_clusters = nullptr;
    cusolverDnHandle_t cusolverH = nullptr;
    float* d_vandermonde = nullptr;
    float* d_coeff = nullptr;
    float* d_tau = nullptr;
    float* d_work = nullptr;
    int* d_info = nullptr;
    int d_lwork = 0;
    SolveScratch solve_scratch;
    FrameGrabber grabber;
    Poco::Util::Application& app;
    Poco::Logger* logger;
    CaptureDevicePaths capture_devices;
};
