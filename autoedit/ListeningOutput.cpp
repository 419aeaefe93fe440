/*
 * Builds the command lines of two listening programs and turns what the programs write into words,
 * turns and speakers. The progress readers pass on the callback's answer, so false from it reaches
 * whoever feeds them lines. The worker's JSON line is kept by the line reader and parsed
 * separately into words sorted by start; joining split backchannels looks only at neighbours and
 * relies on that order. Speaker segments are parsed first and then applied to an analysis, whose
 * words must already be there to be given a speaker.
 */
#include "autoedit/ListeningOutput.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace autoedit
{
namespace
{
    const char* const listeningStage = "Listening for ums and ahs";
    const char* const separationStage = "Telling the speakers apart";

    /** The decimal number at the start of text (after leading spaces); 0 when there is none. */
    double leadingNumber (const juce::String& text)
    {
        return text.trimStart().getDoubleValue();
    }

    bool endsSentence (const juce::String& text)
    {
        const auto trimmed = text.trim();
        return trimmed.endsWithChar ('.') || trimmed.endsWithChar ('?') || trimmed.endsWithChar ('!');
    }

    juce::String withoutTrailingPunctuation (juce::String text)
    {
        while (text.endsWithChar (',') || text.endsWithChar ('.') || text.endsWithChar ('?') || text.endsWithChar ('!'))
            text = text.dropLastCharacters (1);
        return text;
    }

    bool readBool (const juce::var& object, const char* name)
    {
        const auto value = object.getProperty (name, false);
        return (bool) value;
    }

    /** A posterior of 0..1, or -1 when the member is missing or no number. */
    float readConfidence (const juce::var& object, const char* name)
    {
        const auto value = object.getProperty (name, {});
        // The type is tested first because a var converts without complaint: a missing member
        // would read as 0 and true as 1, both of which look like real posteriors.
        if (! (value.isDouble() || value.isInt() || value.isInt64()))
            return -1.0f;
        const auto number = (double) value;
        return std::isfinite (number) ? (float) juce::jlimit (0.0, 1.0, number) : -1.0f;
    }
} // namespace

juce::StringArray whisperArguments (const juce::String& program, const juce::String& modelFile, const juce::String& audioFile,
                                    int threads, const juce::String& outputBase)
{
    // The full JSON output (-ojf) carries the tokens with their offsets that readSecondListen
    // needs, and -pp prints the progress lines parseWhisperProgress looks for. The prompt is full
    // of hesitations because the model tends to follow its prompt's style and otherwise often
    // leaves them out. Beam size and best-of of 1 keep the decode cheap.
    return { program, "-m", modelFile, "-f", audioFile, "-l", "en", "-t", juce::String (threads), "-ojf", "-of",
             outputBase, "-np", "-pp", "-bs", "1", "-bo", "1", "--prompt",
             "Umm, uh, so, like, er, I mean, hmm, uh, yeah." };
}

juce::StringArray diarizationArguments (const juce::String& program, const juce::String& segmentationModel,
                                        const juce::String& embeddingModel, int threads, const juce::String& audioFile)
{
    // A higher cluster threshold merges voices more readily and so gives fewer speakers. The audio
    // file is the one positional argument and follows the options.
    return { program,
             "--clustering.cluster-threshold=0.90",
             "--segmentation.pyannote-model=" + segmentationModel,
             "--embedding.model=" + embeddingModel,
             "--segmentation.num-threads=" + juce::String (threads),
             "--embedding.num-threads=" + juce::String (threads),
             audioFile };
}

bool parseWhisperProgress (const juce::String& line, const AnalysisProgress& progress)
{
    if (! line.contains ("progress ="))
        return true;
    // This listen fills the bar from 0.04 to 0.24: "progress = 50%" gives 0.14. The number's
    // reading stops at the percent sign.
    const auto percent = (float) leadingNumber (line.fromFirstOccurrenceOf ("=", false, false));
    return progress == nullptr || progress (0.04f + 0.2f * percent / 100.0f, listeningStage);
}

bool WorkerLineReader::operator() (const juce::String& line, const AnalysisProgress& progress)
{
    if (line.startsWith ("progress "))
    {
        // A line "progress 0.5 aligning" gives 0.25 + 0.6 x 0.5 = 0.55 and the text for timing the
        // words. A stage that is missing or unknown shows as listening.
        const auto rest = line.substring (9);
        const auto value = (float) leadingNumber (rest);
        const auto stage = rest.containsChar (' ') ? rest.fromFirstOccurrenceOf (" ", false, false) : juce::String();
        const char* text = stage == "loading"    ? "Loading the speech models"
                           : stage == "aligning" ? "Timing the words"
                                                 : "Listening to the call";
        return progress == nullptr || progress (0.25f + 0.6f * value, text);
    }
    // A later line that opens with a brace replaces an earlier one, so the last is the result.
    if (line.startsWithChar ('{'))
        resultLine = line;
    return true;
}

size_t workerResultLineLimit (double seconds)
{
    constexpr double bytesPerSecond = 4096.0;
    constexpr size_t floorBytes = size_t (16) << 20;
    if (! std::isfinite (seconds) || seconds <= 0.0)
        return floorBytes;
    // An hour allows 3600 x 4096 bytes on top of the 16 MiB floor, about 31.5 million in all. The
    // product is capped while still a double, so a huge length cannot make the conversion to an
    // integer overflow.
    return floorBytes + (size_t) std::min (seconds * bytesPerSecond, 8.0e9);
}

bool parseDiarizerProgress (const juce::String&, const AnalysisProgress& progress)
{
    // The line's content is not read: each one reports the same 0.9, and serves mainly to ask the
    // callback whether to go on.
    return progress == nullptr || progress (0.9f, separationStage);
}

juce::String detectComputeDevice (const juce::String& output)
{
    // The order matters: a log that says the CPU is used counts as CPU even when it also names a
    // GPU that was found.
    if (output.contains ("using CPU"))
        return "CPU";
    if (output.contains ("ggml_vulkan: Found") || output.contains ("using Vulkan") || output.contains ("using GPU: Vulkan"))
        return "GPU (Vulkan)";
    if (output.contains ("ggml_cuda_init") && ! output.contains ("no CUDA devices"))
        return "GPU (CUDA)";
    if (output.contains ("ggml_metal_init") || output.contains ("using Metal") || output.contains ("MTL"))
        return "GPU (Metal)";
    return "CPU";
}

void flushListenedWord (juce::String& text, double start, double end, std::vector<Word>& words, juce::StringArray& lines)
{
    // The text is emptied before any return, so the caller can start the next word whatever became
    // of this one.
    const auto trimmed = text.trim();
    text.clear();
    if (trimmed.isEmpty())
        return;

    // Inner spaces go so that a line has just two fields, the time and the word. Text that
    // normalises to nothing still gets its line here, but no Word below.
    lines.add (juce::String (start, 2) + " " + trimmed.removeCharacters (" "));
    const auto norm = normaliseWord (trimmed);
    if (norm.isEmpty())
        return;

    Word word;
    word.start = start;
    word.end = std::max (end, start + 0.05);
    word.text = trimmed;
    word.norm = norm;
    words.push_back (std::move (word));
}

void readSecondListen (const juce::String& whisperJson, std::vector<Word>& words, juce::StringArray& lines)
{
    juce::var parsed;
    if (! juce::JSON::parse (whisperJson, parsed).wasOk())
        return;
    const auto* segments = parsed.getProperty ("transcription", {}).getArray();
    if (segments == nullptr)
        return;

    juce::String text;
    double start = 0.0, end = 0.0;
    for (const auto& segment : *segments)
    {
        const auto* tokens = segment.getProperty ("tokens", {}).getArray();
        if (tokens == nullptr)
            continue;
        for (const auto& token : *tokens)
        {
            // Tokens such as [_BEG_] or <|en|> are the model's markers, not speech, and must not
            // be glued to a word.
            const auto tokenText = token.getProperty ("text", {}).toString();
            if (tokenText.startsWith ("[_") || tokenText.startsWith ("<|"))
                continue;
            const auto offsets = token.getProperty ("offsets", {});
            // A leading space marks a new word; other tokens continue the current one. The tokens
            // " um", "m" and "," become "umm,", starting where the first starts and ending where
            // the comma ends. Offsets are in milliseconds. The text is kept across segments, so a
            // word split between two of them stays whole.
            if (tokenText.startsWithChar (' ') || text.isEmpty())
            {
                flushListenedWord (text, start, end, words, lines);
                start = (double) offsets.getProperty ("from", 0) / 1000.0;
            }
            text += tokenText;
            end = (double) offsets.getProperty ("to", 0) / 1000.0;
        }
    }
    // No later token follows the last word to push it out, so it is added here.
    flushListenedWord (text, start, end, words, lines);
}

juce::String linesText (const juce::StringArray& lines)
{
    juce::String text;
    for (const auto& line : lines)
        text << line << "\r\n";
    return text;
}

juce::StringArray turnLines (const std::vector<Turn>& turns)
{
    juce::StringArray lines;
    // A turn of the presenter from 1.5 to 2.25 becomes "1.500 2.250 P".
    for (const auto& turn : turns)
        lines.add (juce::String (turn.start, 3) + " " + juce::String (turn.end, 3) + (turn.presenter ? " P" : " C"));
    return lines;
}

std::vector<Word> readWorkerWords (const juce::var& result, double duration)
{
    std::vector<Word> words;
    const auto* list = result.getProperty ("words", {}).getArray();
    if (list == nullptr)
        return words;

    const auto clampTime = [duration] (double t) {
        // A time the worker got wrong (negative, huge or not a number) stays
        // inside the analysed range, so every index made from it is valid.
        if (! std::isfinite (t))
            return 0.0;
        return juce::jlimit (0.0, std::max (0.0, duration), t);
    };

    for (const auto& item : *list)
    {
        Word word;
        word.text = item.getProperty ("text", {}).toString();
        word.norm = normaliseWord (word.text);
        if (word.norm.isEmpty())
            continue;
        word.start = clampTime ((double) item.getProperty ("start", 0.0));
        // A word lasts at least 0.02 s even when its times are reversed: start 5.0 and end 4.0
        // give 5.0 to 5.02.
        word.end = std::max (clampTime ((double) item.getProperty ("end", 0.0)), word.start + 0.02);
        word.added = readBool (item, "added");
        word.untimed = readBool (item, "untimed");
        word.presenter = item.getProperty ("who", {}).toString() == "P";
        word.confidence = readConfidence (item, "confidence");
        if (word.added)
        {
            word.replaced = item.getProperty ("replaced", {}).toString();
            word.replacedConfidence = readConfidence (item, "replacedConfidence");
        }
        words.push_back (std::move (word));
    }
    // Words with equal starts, such as those whose bad times became 0, keep the worker's order.
    std::stable_sort (words.begin(), words.end(), [] (const Word& a, const Word& b) { return a.start < b.start; });
    return words;
}

// Makes one word of a backchannel heard in two halves by the same speaker: "uh" ending at 2.10 and
// "huh" starting at 2.20 become "uh-huh". The limit of 0.25 s leaves halves further apart as
// separate words. A joined norm is no longer a first half, so a third word is not drawn in.
void joinSplitBackchannels (std::vector<Word>& words)
{
    for (size_t i = 0; i + 1 < words.size(); ++i)
    {
        auto& first = words[i];
        const auto& second = words[i + 1];
        const bool firstHalf = first.norm == "uh" || first.norm == "mm" || first.norm == "m";
        const bool secondHalf = second.norm == "huh" || second.norm == "hm" || second.norm == "hmm";
        if (firstHalf && secondHalf && second.start - first.end < 0.25 && first.presenter == second.presenter)
        {
            first.text = withoutTrailingPunctuation (first.text) + "-" + second.text;
            first.norm = first.norm + "-" + second.norm;
            first.end = std::max (first.end, second.end);
            first.untimed = first.untimed && second.untimed;
            // The second word is a reference into the vector, so everything needed from it is
            // taken before this erase.
            words.erase (words.begin() + (std::ptrdiff_t) i + 1);
        }
    }
}

// Gives an overlap to the presenter when a sentence ends about where it begins, and turns it into
// a presenter turn. Overlaps without such a sentence end stay in the list.
void givePresenterTurnsAtSentenceEnds (std::vector<Word>& words, std::vector<Overlap>& overlaps, std::vector<Turn>& turns)
{
    for (size_t k = 0; k < overlaps.size();)
    {
        const auto overlap = overlaps[k];
        // The last matching word wins. The pointer stays valid because the loop below changes
        // words in place and never adds or removes any.
        const Word* sentenceEnd = nullptr;
        for (const auto& word : words)
            if (! word.untimed && std::abs (word.end - overlap.start) <= 0.3 && word.start <= overlap.start + 0.1
                && endsSentence (word.text))
                sentenceEnd = &word;

        if (sentenceEnd == nullptr)
        {
            ++k;
            continue;
        }

        // For an overlap from 10.0 to 12.0 and "right?" from 9.6 to 10.1, words starting from
        // 10.08 up to 12.0 become the presenter's, while "right?" keeps its speaker.
        const auto from = sentenceEnd->end - 0.02;
        for (auto& word : words)
            if (word.start >= from && word.start < overlap.end)
                word.presenter = true;
        // The turn is appended whatever its time, so turns may no longer be in time order.
        turns.push_back ({ overlap.start, overlap.end, true });
        // The next overlap moves into index k, which is why k advances only when nothing is
        // erased.
        overlaps.erase (overlaps.begin() + (std::ptrdiff_t) k);
    }
}

std::vector<SpeakerSegment> readSpeakerSegments (const juce::String& output)
{
    std::vector<SpeakerSegment> segments;
    for (auto line : juce::StringArray::fromLines (output))
    {
        line = line.trim();
        if (! line.contains (" -- ") || ! line.contains ("speaker_"))
            continue;
        // A line "0.318 -- 6.865 speaker_01" gives start 0.318, end 6.865 and speaker 1. Lines
        // without both marks are passed over as other output.
        const auto after = line.fromFirstOccurrenceOf (" -- ", false, false);
        SpeakerSegment segment;
        segment.start = line.upToFirstOccurrenceOf (" -- ", false, false).getDoubleValue();
        segment.end = (after.containsChar (' ') ? after.upToFirstOccurrenceOf (" ", false, false) : after).getDoubleValue();
        segment.speaker = after.fromFirstOccurrenceOf ("speaker_", false, false).initialSectionContainingOnly ("0123456789").getIntValue();
        segments.push_back (segment);
    }
    return segments;
}

int dominantSpeaker (const std::vector<SpeakerSegment>& segments, double a, double b)
{
    int speaker = -1;
    double best = 0.0;
    for (const auto& segment : segments)
    {
        // Segments are compared singly, not summed by speaker. Only an overlap above 0 counts, so
        // a span that touches no segment gives -1, and a tie keeps the earlier segment.
        const auto overlap = std::min (segment.end, b) - std::max (segment.start, a);
        if (overlap > best)
        {
            best = overlap;
            speaker = segment.speaker;
        }
    }
    return speaker;
}

SeparationOutcome applySpeakerSegments (const std::vector<SpeakerSegment>& segments, Analysis& analysis)
{
    if (segments.empty())
        return SeparationOutcome::nothing;

    std::map<int, double> talk;
    double total = 0.0;
    for (const auto& segment : segments)
    {
        talk[segment.speaker] += segment.end - segment.start;
        total += segment.end - segment.start;
    }
    double largest = 0.0;
    for (const auto& entry : talk)
        largest = std::max (largest, entry.second);

    // One speaker with 90 s of 100 s of talk counts as the only voice, since the small rest is
    // more likely a stray cluster than a second person. The words keep the speakers they had.
    if (talk.size() < 2 || largest >= 0.9 * total)
    {
        analysis.singleVoice = 1;
        return SeparationOutcome::singleVoice;
    }
    if (analysis.words.empty())
        return SeparationOutcome::noWords;

    // Whoever says the first word is taken as the presenter. If no segment covers that word there
    // is nobody to compare with, and the analysis is left unchanged.
    const auto presenter = dominantSpeaker (segments, analysis.words.front().start, analysis.words.front().end);
    if (presenter < 0)
        return SeparationOutcome::noWords;

    // A word that no segment covers gets -1, which never equals the presenter, so it counts as not
    // the presenter's.
    for (auto& word : analysis.words)
        word.presenter = dominantSpeaker (segments, word.start, word.end) == presenter;
    analysis.speakersKnown = true;
    analysis.speakersMethod = "diarization";
    return SeparationOutcome::separated;
}
} // namespace autoedit
