// What a device reset ends besides memory, streams and events.
#pragma once

namespace gpu_host::detail {

void destroyAllFftPlans();
void destroyAllSolverHandles();

}  // namespace gpu_host::detail
