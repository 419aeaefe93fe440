#pragma once

#include "document/AudioFileWriter.h"
#include "document/ExportFormat.h"

#include <gtest/gtest.h>

namespace wavelot::test
{
inline const ExportFormat& floatWav()
{
    for (const auto& preset : exportPresets())
        if (preset.label == "WAV - 32-bit float")
            return preset;
    return exportPresets().front();
}

/** A short mono WAV file of a ramp at 44.1 kHz, in 32-bit float so the ramp
    reads back exactly. */
inline juce::File writeRampWav (const juce::File& file, int length)
{
    juce::AudioBuffer<float> buffer (1, length);
    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, (float) (i % 100) / 200.0f);
    file.getParentDirectory().createDirectory();
    juce::String error;
    EXPECT_TRUE (writeBufferToFile (file, buffer, length, 44100.0, floatWav(), error)) << error;
    return file;
}
} // namespace wavelot::test
