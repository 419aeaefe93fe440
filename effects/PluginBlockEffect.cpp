/*
 * Passes a range of audio through one plug-in by way of a PluginRenderStream. prepare builds the
 * first stream and must succeed before process, which uses it unchecked. With one channel per
 * pass, startRewrite moves on to the next channel and builds a fresh stream.
 */
#include "effects/PluginBlockEffect.h"

PluginBlockEffect::PluginBlockEffect (std::shared_ptr<juce::AudioProcessor> p, Reset r)
    : plugin (std::move (p)), reset (std::move (r))
{
}

bool PluginBlockEffect::prepare (const BlockRange& range)
{
    if (plugin == nullptr || plugin->getTotalNumOutputChannels() <= 0)
        return false;

    numWorked = (int) range.getChannels().size();
    length = range.getLength();
    // The same choice as the whole-buffer render: a one-channel plug-in
    // would give a stereo range only its left side.
    perChannel = plugin->getTotalNumInputChannels() <= 1 && plugin->getTotalNumOutputChannels() == 1 && numWorked > 1;
    passes = perChannel ? numWorked : 1;
    pass = 0;
    stream = std::make_unique<PluginRenderStream> (*plugin, perChannel ? 1 : numWorked, length);
    return true;
}

int PluginBlockEffect::getLookAhead() const
{
    return stream != nullptr ? stream->getLookAhead() : 0;
}

void PluginBlockEffect::process (float* const* channels, int, juce::int64, int count, int available)
{
    // On pass 1 the pointer list starts at the second channel, the only one a one-channel stream
    // takes.
    stream->process (channels + (perChannel ? pass : 0), count, available);
}

bool PluginBlockEffect::writeAgain()
{
    // Two channels make two passes: true after pass 0, false after pass 1.
    return pass + 1 < passes;
}

bool PluginBlockEffect::startRewrite (const std::function<bool()>& keepGoing)
{
    ++pass;
    if (reset && ! reset (keepGoing))
        return false;

    stream = std::make_unique<PluginRenderStream> (*plugin, 1, length);
    return true;
}
