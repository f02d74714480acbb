/*
 * Brings the radar pipeline up and takes it down again. setDimensions derives the buffer sizes and
 * kernel grids from rows, columns and channels. initialize then runs its steps in a fixed order,
 * and from the buffers on, each step runs only while the status is still 0. shutdown stops the
 * grabber before the buffers go, because the grabber was given h_raw to work with.
 */
#include "gpu/radar_processor.h"

#include "utils/cuda_check.h"

#include <Poco/Format.h>

#include <sys/stat.h>

RadarProcessor::RadarProcessor(Poco::Util::Application& application, const CaptureDevicePaths& devices,
                               CaptureDeviceFactory open_capture_device)
    : grabber(std::move(open_capture_device)),
      app(application),
      logger(&Poco::Logger::get("RadarProcessor")),
      capture_devices(devices)
{
    applyConfigDefaults();
}

RadarProcessor::~RadarProcessor() = default;

void RadarProcessor::setDimensions(uint32_t rows_, uint32_t cols_, uint32_t channels_)
{
    rows = rows_;
    cols = cols_;
    channels = channels_;
    channel_length = rows * cols;
    channel_size = channel_length * sizeof(float);
    complex_channel_size = channel_length * sizeof(cufftComplex);
    frame_size = channels * channel_size;
    complex_frame_size = channels * complex_channel_size;
    raw_frame_size = channels * channel_length * sizeof(uint32_t);
    detection_limit = channel_length < kDetectionLimitCap ? channel_length : kDetectionLimitCap;
    block_size = dim3(32, 32, 1);
    // Rounded up so that a partial block at the edge is still launched: 100 columns in blocks of
    // 32 give (100 + 31) / 32 = 4 blocks, the last one reaching past the image.
    frame_grid = dim3((cols + block_size.x - 1) / block_size.x, (rows + block_size.y - 1) / block_size.y, channels);
    channel_grid = dim3(frame_grid.x, frame_grid.y, 1);
}

void RadarProcessor::createLogDirectory()
{
    struct stat info;
    if (stat("log", &info) == 0 && S_ISDIR(info.st_mode)) {
        return;
    }
    // The process umask narrows the mode. A failure is only logged, and start-up goes on without
    // the directory.
    const int result = mkdir("log", 0777);
    if (result != 0) {
        logger->error(Poco::format("Cannot create log directory: %d", result));
    }
}

int RadarProcessor::initialize()
{
    int status = checkSettings();
    if (status != 0) {
        return status;
    }
    CHECK_CUDA(cudaDeviceReset());
    // The reset restores every device variable to its initial value, so the configured copies
    // made by the constructor must be stored again.
    pushDeviceSettings();
    printBanner();
    createLogDirectory();
    status = allocateBuffers();
    if (status == 0) {
        status = setUpChain();
    }
    if (status == 0) {
        status = openCsvFiles();
    }
    if (status == 0 && liveCapture()) {
        auto& config = app.config();
        if (!grabber.init(h_raw, static_cast<uint32_t>(config.getInt("frame_width")),
                          static_cast<uint32_t>(config.getInt("frame_height")))) {
            return -4;  // without its four devices the server would only ever report failed frames
        }
        grabber.start();
    }
    return status;
}

bool RadarProcessor::liveCapture()
{
    // Asked by both initialize and shutdown, so the two keys must keep their values in between;
    // otherwise stop() would not match start().
    return !app.config().getBool("read_file") && !app.config().getBool("disable_v4l");
}

int RadarProcessor::shutdown()
{
    logger->trace("starting shutdown");
    if (liveCapture()) {
        grabber.stop();
    }
    // The two statuses are added rather than tested in turn, so the CSV files are closed even when
    // freeing a buffer failed.
    int status = freeBuffers();
    status += closeCsvFiles();
    CHECK_CUDA(cudaDeviceReset());
    logger->trace("finished shutdown");
    return status;
}
