/*
 * Turns decoder segments, which are words with frame numbers, into the transcriptions, choices and
 * timed items the rest of the worker uses. The recogniser writes its segments as text into the
 * transcription's context, and the aligner reads them back from there, so an unchanged chunk needs
 * no second decode. When the words differ, the aligner decodes again with a grammar and falls back
 * on the recogniser's times if that fails. Both classes need a successful load before any other
 * call, as they use their decoder without checking it.
 */
#include "asr_worker/PocketSphinxBackend.h"

#include "asr_worker/PocketSphinxDecoder.h"
#include "asr_worker/Words.h"

#include <sstream>

namespace asr
{
namespace
{
// Frames are 10 ms long, so frame 150 starts at 1.5 seconds.
constexpr float framesPerSecond = 100.0f;

/** The recognised words with their frames, one "word first last" a line. */
std::string describeSegments (const std::vector<PocketSphinxDecoder::Segment>& segments)
{
    std::string text;
    for (const auto& segment : segments)
        text += segment.word + ' ' + std::to_string (segment.startFrame) + ' ' + std::to_string (segment.endFrame) + ' '
              + std::to_string (segment.confidence) + '\n';
    return text;
}

// Reads the four fields in the order describeSegments writes them: word, first frame, last frame,
// confidence. Fields are split at white space, so a segment's word must not contain any. An empty
// context gives no segments, and reading stops at the first line that does not fit.
std::vector<PocketSphinxDecoder::Segment> readSegments (const std::string& context)
{
    std::vector<PocketSphinxDecoder::Segment> segments;
    std::istringstream in (context);
    PocketSphinxDecoder::Segment segment;
    while (in >> segment.word >> segment.startFrame >> segment.endFrame >> segment.confidence)
        segments.push_back (segment);
    return segments;
}

void timeFrom (AlignedItem& item, const PocketSphinxDecoder::Segment& segment)
{
    item.start = static_cast<float> (segment.startFrame) / framesPerSecond;
    item.end = static_cast<float> (segment.endFrame + 1) / framesPerSecond;
    item.confidence = segment.confidence;
}

// The callers pair words and segments by position, so one missing or extra segment would give
// every later word its neighbour's times; both length and order must agree.
bool sameWords (const std::vector<std::string>& words, const std::vector<PocketSphinxDecoder::Segment>& segments)
{
    if (words.size() != segments.size())
        return false;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] != segments[i].word)
            return false;
    return true;
}

/** Each segment's word in the form the aligner is given it: the dictionary
    writes "so-called", "a." and "twenty-five", which reach the aligner as
    "socalled", "a" and "twentyfive". */
std::vector<std::string> alignmentForms (const std::vector<PocketSphinxDecoder::Segment>& segments)
{
    std::vector<std::string> forms;
    for (const auto& segment : segments)
        forms.push_back (toLowerCase (normaliseWord (segment.word)));
    return forms;
}

/** Gives every item without times zero length at the end of the timed item
    before it, or at the start of the one after it when none comes before. */
void placeUntimedItems (std::vector<AlignedItem>& items, const std::vector<bool>& timed)
{
    // Only items marked in timed serve as neighbours, never one placed here. With A ending at 0.5,
    // B and C untimed and D starting at 0.9, both B and C land on 0.5; without A they land on 0.9.
    // With nothing timed, they stay at 0.
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (timed[i])
            continue;
        float at = 0.0f;
        bool found = false;
        // The test comes before the decrement, so for the first item the loop ends at once instead
        // of wrapping the unsigned index.
        for (size_t k = i; k-- > 0 && ! found;)
            if (timed[k]) { at = items[k].end; found = true; }
        for (size_t k = i + 1; k < items.size() && ! found; ++k)
            if (timed[k]) { at = items[k].start; found = true; }
        items[i].start = items[i].end = at;
    }
}
} // namespace

PocketSphinxRecogniser::PocketSphinxRecogniser() = default;
PocketSphinxRecogniser::~PocketSphinxRecogniser() = default;

bool PocketSphinxRecogniser::load (const std::string& path)
{
    decoder = PocketSphinxDecoder::open (path, error);
    return decoder != nullptr;
}

Transcription PocketSphinxRecogniser::transcribe (const float* samples, int count, double, const TranscribeSettings&)
{
    Transcription result;
    std::vector<PocketSphinxDecoder::Segment> segments;
    result.ok = decoder->recognise (samples, count, result.text, segments, result.error);
    result.context = describeSegments (segments);
    return result;
}

Choice PocketSphinxRecogniser::choose (const float* samples, int count, const std::vector<std::string>& choices)
{
    // known holds the choices the decoder can say and index their places in choices. If the second
    // of three has an unknown word, index is 0, 2, and a match on known[1] is reported as choice
    // 2.
    std::vector<std::vector<std::string>> known;
    std::vector<int> index;
    for (size_t c = 0; c < choices.size(); ++c)
    {
        auto words = splitWords (toLowerCase (choices[c]));
        bool allKnown = ! words.empty();
        for (const auto& word : words)
            allKnown = allKnown && decoder->knowsWord (word);
        if (allKnown)
        {
            known.push_back (std::move (words));
            index.push_back (static_cast<int> (c));
        }
    }

    Choice choice;
    std::vector<PocketSphinxDecoder::Segment> segments;
    std::string ignoredError;
    if (known.empty() || ! decoder->decodeChoice (samples, count, known, segments, ignoredError) || segments.empty())
        return choice;
    // The decode returns words, not which choice won, so the choice is found again by comparing
    // them. Where two choices have the same words, the earlier one is reported; where none matches
    // in full, the choice is returned as it was created.
    for (size_t c = 0; c < known.size() && choice.index < 0; ++c)
    {
        if (known[c].size() != segments.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < segments.size(); ++i)
            same = same && segments[i].word == known[c][i];
        if (same)
        {
            choice.index = index[c];
            choice.start = static_cast<float> (segments.front().startFrame) / framesPerSecond;
            choice.end = static_cast<float> (segments.back().endFrame + 1) / framesPerSecond;
        }
    }
    return choice;
}

// Items come back in the decode's order, with times from the start of samples, and are not marked
// with the part of the grammar they came from. Words are looked up as given, without the
// lower-casing choose does. A failed decode gives an empty list, the same as an unknown word, and
// its error text is dropped.
std::vector<AlignedItem> PocketSphinxRecogniser::decodeLoop (const float* samples, int count, const LoopGrammar& grammar)
{
    std::vector<AlignedItem> found;
    if (grammar.loop.empty())
        return found;
    // One unknown word in any of the four lists, the optional ones included, gives up the whole
    // decode.
    for (const auto* words : { &grammar.before, &grammar.maybe, &grammar.loop, &grammar.after })
        for (const auto& word : *words)
            if (! decoder->knowsWord (word))
                return found;
    std::vector<PocketSphinxDecoder::Segment> segments;
    std::string ignoredError;
    if (! decoder->decodeSequence (samples, count, grammar.before, grammar.maybe, grammar.loop, grammar.after, segments,
                                   ignoredError))
        return found;
    for (const auto& segment : segments)
    {
        AlignedItem item;
        item.word = segment.word;
        timeFrom (item, segment);
        found.push_back (item);
    }
    return found;
}

std::string PocketSphinxRecogniser::pronunciation (const std::string& word)
{
    return decoder->pronunciation (word);
}

PocketSphinxAligner::PocketSphinxAligner() = default;
PocketSphinxAligner::~PocketSphinxAligner() = default;

bool PocketSphinxAligner::load (const std::string& path)
{
    decoder = PocketSphinxDecoder::open (path, error);
    return decoder != nullptr;
}

// Gives one item for each word of text, in order and in its original spelling; the lower-case keys
// serve only for comparing and for the dictionary. The result is ok even when the second decode
// fails, since the words then get times from the recogniser or a neighbour.
Alignment PocketSphinxAligner::align (const float* samples, int count, double, const std::string& text,
                                      const std::string& context)
{
    Alignment result;
    result.ok = true;

    const auto words = splitWords (text);
    std::vector<std::string> keys;
    for (const auto& word : words)
    {
        keys.push_back (toLowerCase (word));
        result.items.push_back ({ word, 0.0f, 0.0f });
    }
    std::vector<bool> timed (words.size(), false);

    const auto recognised = readSegments (context);
    const auto recognisedForms = alignmentForms (recognised);
    // The recogniser's words are compared in their alignment form, so "twenty-five" in the context
    // equals "twentyfive" in the text. Equal lists pair one to one by position and need no audio.
    if (keys == recognisedForms)
    {
        for (size_t i = 0; i < keys.size(); ++i)
        {
            timeFrom (result.items[i], recognised[i]);
            timed[i] = true;
        }
        return result;
    }

    // Words were put back: decode the chunk again, held to exactly the words
    // the dictionary can say.
    std::vector<std::string> grammarWords;
    // Maps each grammar word back to its item. If the third of four keys is unknown, this holds 0,
    // 1, 3, and the third segment times the fourth item.
    std::vector<size_t> grammarIndex;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (decoder->knowsWord (keys[i]))
        {
            grammarWords.push_back (keys[i]);
            grammarIndex.push_back (i);
        }
    }

    // The words the recogniser wrote itself keep its posteriors: the decode
    // held to the words only times them, weighing no other word, so it has
    // none to give. A word put back has none.
    const auto matches = alignWordLists (keys, recognisedForms);
    std::vector<PocketSphinxDecoder::Segment> segments;
    std::string ignoredError;
    // A decode that succeeds but returns other words than asked for counts as a failure, because
    // the segments could not be matched to items by position.
    if (! grammarWords.empty() && decoder->decodeGrammar (samples, count, grammarWords, segments, ignoredError)
        && sameWords (grammarWords, segments))
    {
        for (size_t k = 0; k < grammarIndex.size(); ++k)
        {
            timeFrom (result.items[grammarIndex[k]], segments[k]);
            timed[grammarIndex[k]] = true;
        }
        // Must run after the loop above, as timeFrom has just copied the grammar decode's
        // confidence into these items.
        for (size_t i = 0; i < matches.size(); ++i)
            result.items[i].confidence = matches[i] >= 0 ? recognised[static_cast<size_t> (matches[i])].confidence : -1.0f;
    }
    else
    {
        // The grammar found nothing usable: keep what the recogniser timed.
        for (size_t i = 0; i < matches.size(); ++i)
        {
            // Words without a counterpart among the recognised ones stay untimed here and are
            // placed beside a timed neighbour below.
            if (matches[i] >= 0)
            {
                timeFrom (result.items[i], recognised[static_cast<size_t> (matches[i])]);
                timed[i] = true;
            }
        }
    }

    placeUntimedItems (result.items, timed);
    return result;
}
} // namespace asr
