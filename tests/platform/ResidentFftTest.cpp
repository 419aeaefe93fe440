#include "platform/ResidentFft.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
bool fftwIsMapped()
{
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (line.find ("libfftw3f") != std::string::npos)
            return true;
    return false;
}
} // namespace

// The last transform to go must not unload FFTW: the next one would build
// its planner again, and the planner's memory would be cut off from it.
TEST (ResidentFft, FftwStaysLoadedAfterTheLastTransformGoes)
{
    {
        platform::ResidentFft fft (10);
        std::vector<float> data (2048, 0.0f);
        data[1] = 1.0f;
        fft.performRealOnlyForwardTransform (data.data());
        EXPECT_NEAR (data[0], 1.0f, 1e-6f) << "an impulse at 1 has magnitude 1 in every bin";
    }
    EXPECT_TRUE (fftwIsMapped());
}
