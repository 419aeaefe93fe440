#pragma once

#include "asr_worker/Recognition.h"

namespace asr
{
class PocketSphinxDecoder;

/** Recognises English speech through Debian's PocketSphinx. Each chunk is
    decoded as one utterance; the transcription's context carries the words
    with their frame times, so the aligner can reuse them. */
class PocketSphinxRecogniser : public Recogniser
{
public:
    PocketSphinxRecogniser();
    ~PocketSphinxRecogniser() override;
    bool load (const std::string& path) override;
    Transcription transcribe (const float* samples, int count, double startSeconds,
                              const TranscribeSettings& settings) override;
    /** Choices with a word the dictionary lacks are left out. */
    Choice choose (const float* samples, int count, const std::vector<std::string>& choices) override;
    /** Nothing when a word the dictionary lacks is asked for. */
    std::vector<AlignedItem> decodeLoop (const float* samples, int count, const LoopGrammar& grammar) override;
    std::string pronunciation (const std::string& word) override;

private:
    std::shared_ptr<PocketSphinxDecoder> decoder;
};

/** Times alignment words through PocketSphinx: the recogniser's own times
    when the words are the recognised ones, otherwise a second decode of the
    chunk with a grammar of exactly those words. A word the dictionary lacks,
    or a second decode that finds nothing, keeps the recogniser's times and
    leaves the rest with zero length at a neighbour's end. */
class PocketSphinxAligner : public Aligner
{
public:
    PocketSphinxAligner();
    ~PocketSphinxAligner() override;
    bool load (const std::string& path) override;
    Alignment align (const float* samples, int count, double startSeconds,
                     const std::string& text, const std::string& context) override;

private:
    std::shared_ptr<PocketSphinxDecoder> decoder;
};
} // namespace asr
