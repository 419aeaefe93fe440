#pragma once

#include <memory>
#include <string>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

namespace asr
{
/** One PocketSphinx decoder over a Debian-style model folder, shared by the
    recogniser and the aligner of a run. Its log goes nowhere but the error
    lines, which make up the load error text. */
class PocketSphinxDecoder
{
public:
    /** A word of a decode with its frame range (100 frames a second, end
        frame inclusive). Sentence marks, silences, noises and alternative
        pronunciation marks are already taken out. */
    struct Segment
    {
        std::string word;
        int startFrame = 0;
        int endFrame = 0;
        float confidence = -1.0f; // the word's posterior probability, 0..1; negative when none was computed
    };

    ~PocketSphinxDecoder();

    /** The decoder for folder, made once per thread and shared by that
        thread's callers while someone holds it. */
    static std::shared_ptr<PocketSphinxDecoder> open (const std::string& folder, std::string& error);

    /** Decodes samples as one utterance with the language model. Nothing of
        an earlier decode carries over: the same samples give the same words
        on any decoder of the same folder. Each word has its posterior over
        the utterance's word lattice, except a word the lattice ends on
        (speech cut off part way through it), which every path runs through:
        it has none. */
    bool recognise (const float* samples, int count, std::string& hypothesis,
                    std::vector<Segment>& segments, std::string& error);

    /** Decodes samples as one utterance that must be exactly words, in order.
        This and the other grammar decodes below time the words they are held
        to; they weigh no other words, so their words have no posterior. */
    bool decodeGrammar (const float* samples, int count, const std::vector<std::string>& words,
                        std::vector<Segment>& segments, std::string& error);

    /** Decodes samples as one utterance that must be exactly one of choices
        (each a sequence of words, all of them in the dictionary). */
    bool decodeChoice (const float* samples, int count, const std::vector<std::vector<std::string>>& choices,
                       std::vector<Segment>& segments, std::string& error);

    /** Decodes samples as one utterance that must be the words of before,
        then those of maybe (each may be left out), then one or more of the
        words of loop in any order, then the words of after (all of them in
        the dictionary). */
    bool decodeSequence (const float* samples, int count, const std::vector<std::string>& before,
                         const std::vector<std::string>& maybe, const std::vector<std::string>& loop,
                         const std::vector<std::string>& after, std::vector<Segment>& segments, std::string& error);

    /** True when the dictionary has a pronunciation of word. */
    bool knowsWord (const std::string& word);

    /** The dictionary's first pronunciation of word, its phones separated
        by spaces; empty for a word it lacks. */
    std::string pronunciation (const std::string& word);

private:
    PocketSphinxDecoder() = default;
    bool decode (const float* samples, int count, std::string* hypothesis, bool posteriors,
                 std::vector<Segment>& segments, std::string& error);
    bool decodeWithGrammar (const float* samples, int count, const std::string& rule,
                            std::vector<Segment>& segments, std::string& error);

    ps_decoder_s* decoder = nullptr;
    cmd_ln_s* config = nullptr;
    std::string languageModelSearch;
    std::vector<short> buffer;
};
} // namespace asr
