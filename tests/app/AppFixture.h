#pragma once

#include "app/MainComponent.h"
#include "app/FilesController.h"
#include "ui/Palette.h"
#include "support/TestDisplay.h"
#include "support/MessagePump.h"
#include "support/Scratch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace app_test
{
/** Writes a 16-bit WAV (or AIFF / FLAC / Ogg Vorbis, by the extension) of
    a 440 Hz tone at half level. */
inline bool writeTone (const juce::File& file, double seconds, double rate = 44100.0, int channels = 2)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext == ".aif" || ext == ".aiff") format = std::make_unique<juce::AiffAudioFormat>();
    else if (ext == ".flac")             format = std::make_unique<juce::FlacAudioFormat>();
    else if (ext == ".ogg")              format = std::make_unique<juce::OggVorbisAudioFormat>();
    else                                 format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    const int quality = ext == ".ogg" ? 5 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned) channels,
                                                                              16, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();

    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));

    return writer->writeFromAudioSampleBuffer (buffer, 0, length);
}

/** Converts with the ffmpeg command-line tool; false when it is missing or fails. */
inline bool convertWithFfmpeg (const juce::File& source, const juce::File& target, const juce::StringArray& options = {})
{
    juce::StringArray args { "ffmpeg", "-v", "error", "-y", "-i", source.getFullPathName() };
    args.addArray (options);
    args.add (target.getFullPathName());

    juce::ChildProcess process;
    if (! process.start (args))
        return false;
    process.waitForProcessToFinish (60000);
    return process.getExitCode() == 0 && target.getSize() > 0;
}

/** A main component for a test, with the palette loaded and the window-manager atoms made. */
class MainComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wavelot::test::prepareTestDisplay();
        setPalette (true);
        folder = wavelot::test::makeScratchSubfolder ("files");
    }

    juce::File makeWav (const juce::String& name, double seconds, double rate = 44100.0, int channels = 2)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeTone (file, seconds, rate, channels)) << name;
        return file;
    }

    juce::File folder;
};

/** Opens a file on a headless main component (loaded when this returns). */
inline void openNow (MainComponent& mc, const juce::File& file)
{
    bool finished = false;
    mc.getFiles().openFile (file, [&finished] { finished = true; });
    ASSERT_TRUE (finished) << "a headless open finishes before it returns";
}
} // namespace app_test
