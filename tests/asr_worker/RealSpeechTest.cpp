// The worker on real speech through Debian's PocketSphinx. espeak-ng speaks
// fixed sentences that sox joins with a second of silence; PocketSphinx's
// transcript is rough, so only words it reliably finds are checked, in
// order, each inside its sentence's stretch.
#include "asr_worker/HeldFillers.h"
#include "asr_worker/WavFile.h"

#include "WorkerTestSupport.h"

#include "platform/ChildProcessRunner.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>

namespace asr::test
{
namespace
{
const std::string modelFolder = "/usr/share/pocketsphinx/model/en-us";
constexpr double tolerance = 0.25;

struct Sentence
{
    const char* text;
    std::vector<std::string> reliableWords;
};

// Both tools are deterministic; these are the words PocketSphinx finds in
// espeak-ng's en-us voice at 130 words a minute.
const Sentence sentences[] = {
    { "please call me tomorrow morning", { "tomorrow", "morning" } },
    { "we will be back after the news", { "back", "after", "news" } },
    { "good morning and welcome to the show", { "morning", "welcome", "show" } },
};

void runTool (const juce::StringArray& command)
{
    platform::ChildProcessRunner runner;
    juce::String error, output;
    const bool ok = runner.run (command, [&] (const juce::String& line) { output << line << "\n"; }, [] { return true; }, error);
    ASSERT_TRUE (ok) << command.joinIntoString (" ") << ": " << error << "\n" << output;
}

struct Speech
{
    std::string path;
    std::vector<std::pair<double, double>> stretches; // each sentence's start and end in seconds
};

/** Speaks the sentences into one 16 kHz mono WAV with 1 s of silence between them. */
Speech makeSpeech (const std::string& folder)
{
    Speech speech;
    juce::StringArray join { "sox", "-R" };
    double at = 0.0;
    for (size_t i = 0; i < std::size (sentences); ++i)
    {
        const auto spoken = folder + "/spoken" + std::to_string (i) + ".wav";
        const auto converted = folder + "/sentence" + std::to_string (i) + ".wav";
        runTool ({ "espeak-ng", "-v", "en-us", "-s", "130", "-w", spoken.c_str(), sentences[i].text });
        // -R: sox dithers with fresh random noise on every run by default, which
        // made the fixture, and so what PocketSphinx heard, differ from run to run;
        // repeatable mode seeds the dither the same way every time.
        runTool ({ "sox", "-R", spoken.c_str(), "-r", "16000", "-c", "1", "-b", "16", converted.c_str() });

        std::vector<float> samples;
        int rate = 0;
        EXPECT_TRUE (loadAudioFile (converted, samples, rate)) << converted;
        const double length = static_cast<double> (samples.size()) / 16000.0;
        speech.stretches.emplace_back (at, at + length);
        at += length + 1.0;

        if (i > 0)
            join.add ((folder + "/silence.wav").c_str());
        join.add (converted.c_str());
    }
    writeWav (folder + "/silence.wav", silence (1.0));
    speech.path = folder + "/speech16.wav";
    join.add (speech.path.c_str());
    runTool (join);
    return speech;
}

struct Word
{
    std::string text;
    double start, end;
    bool added;
    double confidence;
};

std::vector<Word> parseWords (const std::string& line)
{
    std::vector<Word> words;
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (line.c_str()));
    if (auto* list = parsed["words"].getArray())
        for (const auto& word : *list)
            words.push_back ({ word["text"].toString().toStdString(), static_cast<double> (word["start"]),
                               static_cast<double> (word["end"]), static_cast<bool> (word.getProperty ("added", false)),
                               static_cast<double> (word.getProperty ("confidence", -1.0)) });
    return words;
}

/** Finds the reliable words in order; each must lie inside its sentence's
    stretch give or take the tolerance. Returns the index of each in words. */
std::vector<size_t> expectReliableWords (const std::vector<Word>& words, const Speech& speech)
{
    std::vector<size_t> found;
    size_t next = 0;
    for (size_t s = 0; s < std::size (sentences); ++s)
    {
        const auto [from, to] = speech.stretches[s];
        for (const auto& expected : sentences[s].reliableWords)
        {
            while (next < words.size() && words[next].text != expected)
                ++next;
            if (next == words.size())
            {
                ADD_FAILURE() << "\"" << expected << "\" of sentence " << s + 1 << " was not found in order";
                return found;
            }
            const auto& word = words[next];
            EXPECT_GE (word.start, from - tolerance) << expected;
            EXPECT_LE (word.end, to + tolerance) << expected;
            EXPECT_LT (word.start, word.end) << expected;
            found.push_back (next++);
        }
    }
    return found;
}

TEST (AsrRealSpeech, PocketSphinxFindsTheWordsInTheirSentences)
{
    const auto folder = makeFolder ("speech");
    const auto speech = makeSpeech (folder);
    const auto run = runWorkerProgram ({ "--asr", modelFolder, "--aligner", modelFolder, "--audio", speech.path });
    SCOPED_TRACE (run.standardOutput);

    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.standardError, progressLines (1)); // PocketSphinx's own log stays off standard error
    ASSERT_EQ (run.standardOutput.rfind ("{\"words\":[", 0), 0u) << run.standardOutput;
    ASSERT_EQ (run.standardOutput.find ('\n'), run.standardOutput.size() - 1);

    const auto words = parseWords (run.standardOutput);
    const auto found = expectReliableWords (words, speech);
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_GE (words[i].start, words[i - 1].end - 1e-6) << words[i].text;

    // Every word carries the recogniser's posterior: a real one varies from
    // word to word (a decode without a lattice would give 1 to every word).
    double lowest = 1.0, highest = 0.0;
    for (const auto& word : words)
    {
        EXPECT_GE (word.confidence, 0.0) << word.text;
        EXPECT_LE (word.confidence, 1.0) << word.text;
        lowest = std::min (lowest, word.confidence);
        highest = std::max (highest, word.confidence);
    }
    EXPECT_GE (highest, 0.8);
    EXPECT_LE (lowest, 0.5);
    EXPECT_FALSE (found.empty());
}

TEST (AsrRealSpeech, AFillerPutBackIsTimedByASecondDecode)
{
    const auto folder = makeFolder ("speech");
    const auto speech = makeSpeech (folder);
    // The second listen heard "um" between "after" and "the".
    const auto second = speech.stretches[1].first;
    const auto extra = writeTextFile (folder + "/second-listen.txt",
                                      std::to_string (second + 0.9) + " after\n" + std::to_string (second + 1.3) + " um\n"
                                          + std::to_string (second + 1.5) + " the\n" + std::to_string (second + 1.8) + " news\n");
    const auto run = runWorkerProgram ({ "--asr", modelFolder, "--aligner", modelFolder, "--audio", speech.path,
                                         "--extra-words", extra });
    SCOPED_TRACE (run.standardOutput);
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.standardError, progressLines (1));

    const auto words = parseWords (run.standardOutput);
    const auto found = expectReliableWords (words, speech);
    ASSERT_EQ (found.size(), 8u);
    const auto& after = words[found[3]];
    const auto& filler = words[found[3] + 1];
    EXPECT_EQ (filler.text, "um");
    EXPECT_TRUE (filler.added);
    EXPECT_GE (filler.start, after.end - 1e-6);
    EXPECT_LE (filler.end, words[found[4]].start + 1e-6);
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_GE (words[i].start, words[i - 1].end - 1e-6) << words[i].text;

    // The second decode, held to the words, only times them: the words the
    // recogniser wrote keep the posteriors it gave them, and the filler put
    // back, which it never wrote, has none.
    EXPECT_LT (filler.confidence, 0.0);
    const auto plain = runWorkerProgram ({ "--asr", modelFolder, "--aligner", modelFolder, "--audio", speech.path });
    auto recognised = parseWords (plain.standardOutput);
    std::vector<Word> written;
    std::copy_if (words.begin(), words.end(), std::back_inserter (written), [] (const Word& w) { return ! w.added; });
    ASSERT_EQ (written.size(), recognised.size()) << plain.standardOutput;
    for (size_t i = 0; i < written.size(); ++i)
    {
        EXPECT_EQ (written[i].text, recognised[i].text);
        EXPECT_EQ (written[i].confidence, recognised[i].confidence) << written[i].text;
    }
}

// A word the recogniser wrote comes back with its own posterior, or with
// none where the recogniser computed none; never with a certainty no decode
// gave it. A word the dictionary writes with a hyphen ("so-called") reaches
// the aligner as "socalled": the chunk is still the recogniser's own words,
// with their times and posteriors, not a second decode held to the words,
// which weighs no other word and gave every word 1. Speech cut off part way
// through a word ends the decode's word lattice on that word, which every
// path then runs through, so its 1 is no posterior either.
TEST (AsrRealSpeech, NoWordIsCertainWithoutAPosterior)
{
    const struct
    {
        const char* what;
        const char* text;
        const char* speed;
        const char* cutAt; // seconds, or nullptr for the whole
        bool aHyphenatedWord;
    } cases[] = {
        { "a transcript with a word written with a hyphen", "I sent you an e-mail about the so-called plan on Monday", "150",
          nullptr, true },
        { "speech cut off part way through a word",
          "Welcome back to the programme. This afternoon we are looking at the new bus timetable, which starts on Monday.", "130",
          "3.34", false },
    };
    for (size_t k = 0; k < std::size (cases); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (c.what);
        const auto folder = makeFolder ("posterior" + std::to_string (k));
        const auto spoken = folder + "/spoken.wav", audio = folder + "/speech16.wav";
        runTool ({ "espeak-ng", "-v", "en-us", "-s", c.speed, "-w", spoken.c_str(), c.text });
        juce::StringArray convert { "sox", "-R", spoken.c_str(), "-r", "16000", "-c", "1", "-b", "16", audio.c_str() };
        if (c.cutAt != nullptr)
            convert.addArray ({ "trim", "0", c.cutAt });
        runTool (convert);

        const auto run = runWorkerProgram ({ "--asr", modelFolder, "--aligner", modelFolder, "--audio", audio });
        SCOPED_TRACE (run.standardOutput);
        ASSERT_EQ (run.exitCode, 0);
        const auto words = parseWords (run.standardOutput);
        ASSERT_GE (words.size(), 4u);
        if (c.aHyphenatedWord)
            ASSERT_TRUE (std::any_of (words.begin(), words.end(), [] (const Word& w) { return w.text.find ('-') != std::string::npos; }))
                << "the recogniser wrote no word with a hyphen here";

        // Every word but the one cut off has a posterior, and they differ
        // from word to word.
        const auto scored = c.cutAt != nullptr ? words.size() - 1 : words.size();
        double lowest = 1.0;
        for (size_t i = 0; i < scored; ++i)
        {
            EXPECT_GE (words[i].confidence, 0.0) << words[i].text;
            EXPECT_LE (words[i].confidence, 1.0) << words[i].text;
            lowest = std::min (lowest, words[i].confidence);
        }
        EXPECT_LE (lowest, 0.5);
        if (c.cutAt != nullptr)
            EXPECT_LT (words.back().confidence, 0.0) << words.back().text;
    }
}

/** The speech between half a second of silence on each side, with a fixed
    low hiss over all of it, spoken `times` times in a row. Returns the
    length of one block in samples. */
int writeRepeatedSpeech (const Speech& speech, int times, const std::string& path)
{
    std::vector<float> spoken;
    int rate = 0;
    EXPECT_TRUE (loadAudioFile (speech.path, spoken, rate));
    const int margin = 8000;
    std::vector<float> block (static_cast<size_t> (margin), 0.0f);
    block.insert (block.end(), spoken.begin(), spoken.end());
    block.resize (block.size() + static_cast<size_t> (margin), 0.0f);
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> hiss (-0.003f, 0.003f);
    for (auto& sample : block)
        sample += hiss (random);

    std::vector<float> audio;
    for (int k = 0; k < times; ++k)
        audio.insert (audio.end(), block.begin(), block.end());
    writeWav (path, audio);
    return static_cast<int> (block.size());
}

/** One turn per block, placed so that every padded chunk covers the same
    samples of its block: from 0.35 s after its start to 0.35 s before its
    end. The worker pads each turn by 0.15 s into the gaps beside it (the
    first turn not before it); the half sample added to each time keeps the
    sample numbers clear of rounding. */
std::string turnsOverBlocks (int blockLength, int times)
{
    constexpr double rate = 16000.0, margin = 8000.0, pad = 2400.0;
    std::string turns;
    char line[96];
    for (int k = 0; k < times; ++k)
    {
        const double blockStart = static_cast<double> (k) * blockLength;
        const double start = k == 0 ? margin - pad : blockStart + margin;
        const double end = blockStart + blockLength - margin;
        std::snprintf (line, sizeof (line), "%.9f %.9f P\n", (start + 0.5) / rate, (end + 0.5) / rate);
        turns += line;
    }
    return turns;
}

// Every chunk is decoded from a clean decoder state: the same audio gives
// the same words in every chunk, whichever decoder took the chunks before
// it, and the whole result is the same on one thread or several, run after
// run.
TEST (AsrRealSpeech, EveryChunkDecodesTheSameWhateverTheThreads)
{
    constexpr int times = 3;
    const auto folder = makeFolder ("speech");
    const auto audio = folder + "/repeated.wav";
    const int blockLength = writeRepeatedSpeech (makeSpeech (folder), times, audio);
    const auto turns = writeTextFile (folder + "/turns.txt", turnsOverBlocks (blockLength, times));
    const std::vector<std::string> arguments { "--asr", modelFolder, "--aligner", modelFolder, "--audio", audio,
                                               "--turns", turns, "--threads" };

    auto withThreads = [&] (const char* count)
    {
        auto list = arguments;
        list.push_back (count);
        return runWorkerProgram (list);
    };
    const auto one = withThreads ("1");
    ASSERT_EQ (one.exitCode, 0) << one.standardOutput;
    EXPECT_EQ (one.standardError, progressLines (times));

    const auto words = parseWords (one.standardOutput);
    std::vector<std::vector<Word>> blocks (times);
    const double blockSeconds = blockLength / 16000.0;
    for (auto word : words)
    {
        const auto k = std::min (times - 1, static_cast<int> (word.start / blockSeconds));
        word.start -= k * blockSeconds;
        word.end -= k * blockSeconds;
        blocks[static_cast<size_t> (k)].push_back (word);
    }
    ASSERT_GE (blocks[0].size(), 10u) << one.standardOutput;
    for (size_t k = 1; k < blocks.size(); ++k)
    {
        ASSERT_EQ (blocks[k].size(), blocks[0].size()) << "block " << k;
        for (size_t i = 0; i < blocks[0].size(); ++i)
        {
            const auto& first = blocks[0][i];
            const auto& later = blocks[k][i];
            EXPECT_EQ (later.text, first.text) << "block " << k << " word " << i;
            EXPECT_NEAR (later.start, first.start, 0.0015) << later.text;
            EXPECT_NEAR (later.end, first.end, 0.0015) << later.text;
            EXPECT_EQ (later.confidence, first.confidence) << later.text;
        }
    }

    for (int run = 0; run < 2; ++run)
    {
        const auto several = withThreads ("3");
        EXPECT_EQ (several.standardOutput, one.standardOutput) << "run " << run;
        EXPECT_EQ (several.standardError, one.standardError) << "run " << run;
    }
}
/** Speaks each part with its own command (its output file written where the
    command says "OUT") into one 16 kHz mono WAV, the parts back to back;
    returns the WAV's path and the middle part's stretch. */
std::pair<std::string, std::pair<double, double>> speakParts (const std::string& folder,
                                                              const std::vector<juce::StringArray>& commands)
{
    juce::StringArray join { "sox", "-R" };
    std::vector<double> lengths;
    for (size_t i = 0; i < commands.size(); ++i)
    {
        const auto spoken = folder + "/part" + std::to_string (i) + ".wav";
        const auto converted = folder + "/part16-" + std::to_string (i) + ".wav";
        auto command = commands[i];
        command.set (command.indexOf ("OUT"), spoken.c_str());
        runTool (command);
        runTool ({ "sox", "-R", spoken.c_str(), "-r", "16000", "-c", "1", "-b", "16", converted.c_str() });
        std::vector<float> samples;
        int rate = 0;
        EXPECT_TRUE (loadAudioFile (converted, samples, rate));
        lengths.push_back (static_cast<double> (samples.size()) / 16000.0);
        join.add (converted.c_str());
    }
    const auto audio = folder + "/parts16.wav";
    join.add (audio.c_str());
    runTool (join);
    return { audio, { lengths[0], lengths[0] + lengths[1] } };
}

juce::StringArray espeak (const char* text)
{
    return { "espeak-ng", "-v", "en-us", "-s", "130", "-w", "OUT", text };
}

/** espeak-ng at its slowest with the narrowest pitch range: a sound held on
    a level pitch (pitch, when given, moves it). */
juce::StringArray espeakHeld (const char* text, const char* pitch = nullptr)
{
    const auto pitchAttribute = pitch != nullptr ? juce::String (" pitch=\"") + pitch + "\"" : juce::String();
    return { "espeak-ng", "-v", "en-us", "-m", "-w", "OUT",
             "<speak><prosody rate=\"x-slow\"" + pitchAttribute + " range=\"x-low\">" + text + "</prosody></speak>" };
}

// A speaker who hesitates holds an "um" on a low, level pitch. With no
// second listen, the worker hears it as a filler of its own, marked as
// added; when a second listen ran, its words alone are put back.
TEST (AsrRealSpeech, AHeldFillerIsHeardWhenNoSecondListenRan)
{
    const auto folder = makeFolder ("held");
    const auto [audio, held] = speakParts (folder, { espeak ("we will be back"), espeakHeld ("um", "-10%"), espeak ("after the news") });
    const auto [heldFrom, heldTo] = held;

    for (const bool secondListen : { false, true })
    {
        SCOPED_TRACE (secondListen ? "a second listen ran" : "no second listen");
        const auto extra = writeTextFile (folder + "/second-listen.txt", secondListen ? "0.3 we\n0.6 will\n" : "");
        const auto run = runWorkerProgram ({ "--asr", modelFolder, "--aligner", modelFolder, "--audio", audio, "--extra-words", extra });
        SCOPED_TRACE (run.standardOutput);
        EXPECT_EQ (run.exitCode, 0);
        int added = 0;
        for (const auto& word : parseWords (run.standardOutput))
        {
            if (! word.added)
                continue;
            ++added;
            const auto& fillers = heldFillerWords();
            EXPECT_NE (std::find (fillers.begin(), fillers.end(), word.text), fillers.end()) << word.text;
            EXPECT_GE (word.start, heldFrom - 0.1);
            EXPECT_LE (word.end, heldTo + 0.1);
            EXPECT_GE (word.end - word.start, 0.3);
        }
        EXPECT_EQ (added, secondListen ? 0 : 1);
    }
}

// A speaker who draws out an ordinary word holds its vowel on a level pitch
// as long as a filler is held. The worker puts no filler in its place: the
// word itself wins the decode over the held sound.
TEST (AsrRealSpeech, AWordDrawnOutIsNoFiller)
{
    const struct
    {
        const char* what;
        std::vector<juce::StringArray> parts;
    } cases[] = {
        { "\"the\" drawn out by espeak-ng, which the recogniser writes as \"our\"",
          { espeak ("we looked at"), espeakHeld ("the"), espeak ("numbers again") } },
        { "\"are\" drawn out by espeak-ng",
          { espeak ("so what"), espeakHeld ("are"), espeak ("they doing now") } },
        { "\"the\" drawn out by flite",
          { { "flite", "-voice", "slt", "-t", "we looked at", "-o", "OUT" },
            { "flite", "-voice", "slt", "-t", "the", "--setf", "duration_stretch=2", "-o", "OUT" },
            { "flite", "-voice", "slt", "-t", "numbers again", "-o", "OUT" } } },
    };
    for (size_t k = 0; k < std::size (cases); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (c.what);
        const auto [audio, drawn] = speakParts (makeFolder ("drawn" + std::to_string (k)), c.parts);
        const auto run = runWorkerProgram ({ "--asr", modelFolder, "--aligner", modelFolder, "--audio", audio });
        SCOPED_TRACE (run.standardOutput);
        EXPECT_EQ (run.exitCode, 0);
        for (const auto& word : parseWords (run.standardOutput))
            EXPECT_FALSE (word.added && word.end > drawn.first && word.start < drawn.second) << word.text;
    }
}

} // namespace
} // namespace asr::test
