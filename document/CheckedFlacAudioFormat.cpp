/*
 * Tries FlacFileReader first and passes the stream to the FFmpeg format when that yields no
 * reader.
 */
#include "document/CheckedFlacAudioFormat.h"

#include "document/FlacFileReader.h"

CheckedFlacAudioFormat::CheckedFlacAudioFormat()
    : uncounted (getFormatName(), ".flac")
{
}

juce::AudioFormatReader* CheckedFlacAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    const auto start = sourceStream->getPosition();
    if (auto reader = FlacFileReader::open (sourceStream, getFormatName()))
        return reader.release();

    // The first attempt may have moved the stream, so the second starts from the original
    // position.
    sourceStream->setPosition (start);
    return uncounted.createReaderFor (sourceStream, deleteStreamIfOpeningFails);
}
