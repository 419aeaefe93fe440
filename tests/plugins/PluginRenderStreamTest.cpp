// The offline render given its audio piece by piece.
#include "plugins/PluginHost.h"
#include "plugins/PluginRenderStream.h"
#include "support/LookAheadPlugin.h"
#include "support/SameSamples.h"

#include <gtest/gtest.h>

#include <cstring>

using wavelot::test::LookAheadPlugin;

namespace
{
juce::AudioBuffer<float> makeAudio (int channels, int length)
{
    juce::AudioBuffer<float> audio (channels, length);
    juce::Random random (7);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, 0.4f * std::sin (0.013f * (float) i * (float) (c + 1)) + 0.1f * (random.nextFloat() - 0.5f));
    return audio;
}

/** The audio through a fresh plug-in in pieces of the given lengths, taken in
    turn (the last one repeated), each with the look-ahead after it as the
    stream asks. */
juce::AudioBuffer<float> streamInPieces (int pluginChannels, int latency, const juce::AudioBuffer<float>& input,
                                         const std::vector<int>& pieces)
{
    LookAheadPlugin plugin (pluginChannels, latency);
    plugin.prepareToPlay (48000.0, PluginRenderStream::blockSize);
    auto audio = input;
    const int length = audio.getNumSamples();
    PluginRenderStream stream (plugin, audio.getNumChannels(), length);

    std::vector<float*> at ((size_t) audio.getNumChannels());
    for (int position = 0, k = 0; position < length; ++k)
    {
        const int count = std::min (pieces[(size_t) std::min (k, (int) pieces.size() - 1)], length - position);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            at[(size_t) c] = audio.getWritePointer (c, position);
        EXPECT_TRUE (stream.process (at.data(), count, std::min (count + stream.getLookAhead(), length - position)));
        position += count;
    }
    return audio;
}

} // namespace

TEST (PluginRenderStream, PiecesOfAnyLengthGiveTheResultOfTheWholeAudio)
{
    const struct
    {
        const char* name;
        int pluginChannels, audioChannels, latency;
    } cases[] = {
        { "stereo, latency of several blocks", 2, 2, 3000 },
        { "stereo, no latency", 2, 2, 0 },
        { "mono audio through a stereo plug-in", 2, 1, 700 },
        { "mono", 1, 1, 1024 },
    };
    const std::vector<int> piecings[] = { { 1 }, { 1000 }, { 5, 1023, 4097, 2 }, { 65536 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = makeAudio (c.audioChannels, 20011);
        const auto whole = streamInPieces (c.pluginChannels, c.latency, input, { input.getNumSamples() });

        for (const auto& pieces : piecings)
        {
            SCOPED_TRACE ("first piece " + std::to_string (pieces.front()));
            EXPECT_TRUE (wavelot::test::sameSamples (streamInPieces (c.pluginChannels, c.latency, input, pieces), whole));
        }
    }
}

TEST (RenderThrough, TheEndOfTheAudioIsFollowedBySilenceForAsLongAsTheLatency)
{
    // A look-ahead of more than one block: the plug-in's input past the end
    // of the audio must be silence in every block, not what it gave back.
    const int latency = 3000;
    LookAheadPlugin plugin (2, latency);
    plugin.blockMark = 0.0f;
    const auto input = makeAudio (2, 10000);
    auto audio = input;
    juce::String error;
    ASSERT_TRUE (PluginHost::renderThrough (plugin, audio, 48000.0, error, {})) << error;

    for (int c = 0; c < 2; ++c)
        for (int i : { 0, 4999, 6999, 7000, 8500, 9999 })
        {
            const float ahead = i + latency < input.getNumSamples() ? input.getSample (c, i + latency) : 0.0f;
            EXPECT_FLOAT_EQ (audio.getSample (c, i), input.getSample (c, i) + 0.5f * ahead) << c << " at " << i;
        }
}
