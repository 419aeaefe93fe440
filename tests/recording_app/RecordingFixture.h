#pragma once

#include "tests/app/AppFixture.h"
#include "support/CapturedLog.h"
#include "support/Scratch.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cmath>

namespace recording_test
{
/** A headless main component on the virtual audio device, whose thread runs
    one block when the device starts and then (at a ten-thousandth of real
    time) no more while a test runs: the test feeds the recorder every
    block itself, so sample counts are exact. Free space comes from a field. */
class RecordingTest : public app_test::MainComponentTest
{
protected:
    /** Makes the main component with a device of that rate and inputs. */
    void makeMain (double rate = 48000.0, int inputs = 2, const juce::String& latency = "96/128")
    {
        deviceRate = rate;
        env = std::make_unique<wavelot::test::ScopedEnv> (
            "WAVELOT_VIRTUAL_AUDIO", "input=silence;rate=" + juce::String (rate, 3) + ";block=512;inputs="
                                         + juce::String (inputs) + ";latency=" + latency + ";pace=0.0001");
        mc = std::make_unique<MainComponent> (true);
        recording().freeBytesOnVolume = [this] (const juce::File&) { return freeBytes; };
    }

    void TearDown() override
    {
        mc.reset();
        env.reset();
    }

    RecordingController& recording()    { return mc->getRecording(); }
    Recorder& recorder()                { return recording().getRecorder(); }
    AudioDocument& document()           { return mc->getDocument(); }
    juce::String status()               { return mc->getTransportPanel().getStatus(); }

    /** Runs the device callback by hand for that many samples (blocks of at
        most 512): input 1 a sine at half level, input 2 at a quarter. */
    void feed (juce::int64 samples, float level = 0.5f)
    {
        while (samples > 0)
        {
            const int n = (int) std::min<juce::int64> (512, samples);
            for (int c = 0; c < in.getNumChannels(); ++c)
                for (int i = 0; i < n; ++i)
                    in.setSample (c, i, level / (float) (c + 1)
                                            * (float) std::sin (0.05 * (double) (fed + i) + 0.3));
            in.setSample (0, 0, level);
            in.setSample (1, 0, level / 2.0f);
            recorder().audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                                         out.getArrayOfWritePointers(), 2, n, {});
            fed += n;
            samples -= n;
        }
    }

    /** Feeds samples in 33 ms worth of blocks, one timer tick after each. */
    void record (juce::int64 samples)
    {
        const auto perTick = (juce::int64) (deviceRate * 0.033);
        while (samples > 0)
        {
            const auto n = std::min (perTick, samples);
            feed (n);
            mc->timerCallback();
            samples -= n;
        }
    }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            mc->timerCallback();
    }

    std::unique_ptr<wavelot::test::ScopedEnv> env;
    std::unique_ptr<MainComponent> mc;
    double deviceRate = 48000.0;
    juce::int64 freeBytes = 50LL * 1024 * 1024 * 1024;
    juce::int64 fed = 0;
    juce::AudioBuffer<float> in { 2, 512 };
    juce::AudioBuffer<float> out { 2, 512 };
};
} // namespace recording_test
