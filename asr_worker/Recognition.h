#pragma once

#include <memory>
#include <string>
#include <vector>

namespace asr
{
/** What the recogniser made of one chunk. */
struct Transcription
{
    bool ok = false;
    std::string text;    // the transcript, words separated by spaces
    std::string context; // handed to the aligner of the same chunk unchanged
    std::string error;
};

/** One aligned word; times in seconds from the chunk's first sample. */
struct AlignedItem
{
    std::string word;
    float start = 0.0f;
    float end = 0.0f;
    float confidence = -1.0f; // the recogniser's posterior, 0..1; negative when it gave none
};

struct Alignment
{
    bool ok = false;
    std::string error;
    std::vector<AlignedItem> items;
};

/** The recogniser settings the command line carries, and which chunk of the
    run (counted from 0 in recording order) is being transcribed. The
    backends we have do not use the language and threads; they pass through
    so a backend that does can. */
struct TranscribeSettings
{
    std::string language;
    int threads = 1;
    int chunkIndex = 0;
};

/** Which of several word sequences a stretch of audio holds: the index of
    the choice, or -1 when none could be decoded; where the chosen words lie,
    in seconds from the stretch's first sample. */
struct Choice
{
    int index = -1;
    float start = 0.0f;
    float end = 0.0f;
};

/** A sequence a stretch is held to: the words of before in order, then
    those of maybe in order, each of which may be left out, then one or
    more of the words of loop in any order, then the words of after (all of
    them words the dictionary knows). */
struct LoopGrammar
{
    std::vector<std::string> before, maybe, loop, after;
};

/** Turns chunks of 16 kHz mono samples into text. */
class Recogniser
{
public:
    virtual ~Recogniser() = default;

    /** Decodes samples held to exactly one of choices (each one or more
        words, separated by spaces). A backend that cannot chooses none. */
    virtual Choice choose (const float* samples, int count, const std::vector<std::string>& choices)
    {
        (void) samples;
        (void) count;
        (void) choices;
        return {};
    }

    /** Decodes samples held to grammar. The words found with their times
        and posteriors, in seconds from the stretch's first sample; none when
        the stretch could not be decoded so, or a backend cannot. */
    virtual std::vector<AlignedItem> decodeLoop (const float* samples, int count, const LoopGrammar& grammar)
    {
        (void) samples;
        (void) count;
        (void) grammar;
        return {};
    }

    /** The phones of word (separated by spaces) as the recogniser says it;
        empty for a word it does not know, or a backend without phones. */
    virtual std::string pronunciation (const std::string& word)
    {
        (void) word;
        return {};
    }

    /** Loads the model; on failure getError() says why. */
    virtual bool load (const std::string& path) = 0;
    const std::string& getError() const { return error; }

    /** startSeconds is where the chunk lies in the recording. */
    virtual Transcription transcribe (const float* samples, int count, double startSeconds,
                                      const TranscribeSettings& settings) = 0;

protected:
    std::string error;
};

/** Times the words of a chunk's alignment text against its audio. */
class Aligner
{
public:
    virtual ~Aligner() = default;

    virtual bool load (const std::string& path) = 0;
    const std::string& getError() const { return error; }

    /** text is the alignment words joined by spaces; context is what the
        recogniser's transcription of the same chunk carried. */
    virtual Alignment align (const float* samples, int count, double startSeconds,
                             const std::string& text, const std::string& context) = 0;

protected:
    std::string error;
};

/** The backend that path names: a PocketSphinx model folder or a scenario
    file. Null, with error set, for anything else. A recogniser and an aligner
    loaded on one thread share one PocketSphinx decoder; loaded on another
    thread they get a decoder of their own, so chunks can be decoded on
    several threads at once. */
std::unique_ptr<Recogniser> createRecogniser (const std::string& path, std::string& error);
std::unique_ptr<Aligner> createAligner (const std::string& path, std::string& error);

/** True for a folder laid out like Debian's PocketSphinx model: an acoustic
    model folder named after it, "<name>.lm.bin" and "cmudict-<name>.dict". */
bool isPocketSphinxModelFolder (const std::string& path);

/** True for a file whose first line is the scenario tag. */
bool isScenarioFile (const std::string& path);
} // namespace asr
