#include "asr_worker/PocketSphinxDecoder.h"
#include "asr_worker/WavFile.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

namespace asr
{
namespace
{
/** PocketSphinx logs a great deal. Standard error belongs to the progress
    protocol, so nothing is printed: error lines are kept for the messages
    that a failure gives. */
std::string& loggedErrors()
{
    // Each decoding thread keeps the errors of its own decoder.
    static thread_local std::string errors;
    return errors;
}

void keepErrorLines (void*, err_lvl_t level, const char* format, ...)
{
    if (level < ERR_ERROR)
        return;
    char text[1024];
    va_list args;
    va_start (args, format);
    std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);

    // Lines come as 'ERROR: "acmod.c", line 78: message'; only the message is kept.
    std::string line (text);
    for (const char* prefix : { "FATAL_ERROR: ", "ERROR: " })
        if (line.rfind (prefix, 0) == 0)
            line.erase (0, std::strlen (prefix));
    if (! line.empty() && line[0] == '"')
    {
        const auto colon = line.find (": ");
        if (colon != std::string::npos && line.find (", line ") < colon)
            line.erase (0, colon + 2);
    }
    while (! line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    auto& errors = loggedErrors();
    if (! line.empty())
        errors += (errors.empty() ? "" : "; ") + line;
}

std::string takeLoggedErrors (const std::string& otherwise)
{
    auto errors = std::move (loggedErrors());
    loggedErrors().clear();
    return errors.empty() ? otherwise : errors;
}

/** A word PocketSphinx reports that is no spoken word of the dictionary. */
bool isNonWord (const std::string& word)
{
    // A grammar's optional or repeated part passes through "(NULL)".
    return word.empty() || word == "<s>" || word == "</s>" || word == "<sil>" || word == "(NULL)"
        || word.front() == '[' || word.front() == '+';
}

/** "read(2)" is the second pronunciation of "read". */
std::string withoutPronunciationMark (const std::string& word)
{
    const auto open = word.find ('(');
    if (open != std::string::npos && open > 0 && word.back() == ')')
        return word.substr (0, open);
    return word;
}

/** Fillers the second listen may put back that Debian's dictionary lacks. */
const std::pair<const char*, const char*> extraFillers[] = {
    { "ummm", "AH M" },
    { "uhm", "AH M" },
    { "erm", "ER M" },
    { "mmm", "M" },
};

const char* const grammarSearch = "wavelot-align";
} // namespace

std::shared_ptr<PocketSphinxDecoder> PocketSphinxDecoder::open (const std::string& folder, std::string& error)
{
    // One decoder per folder and thread: the recogniser and the aligner of a
    // thread share it, and threads decoding at once never do.
    static thread_local std::map<std::string, std::weak_ptr<PocketSphinxDecoder>> openDecoders;


    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical (folder, ec);
    const auto key = ec ? folder : canonical.string();
    if (auto existing = openDecoders[key].lock())
        return existing;

    // Some of the log (the configuration dump) is written straight to the
    // log stream rather than through the callback, so that stream is the
    // null device.
    static std::once_flag logSetUp;
    std::call_once (logSetUp, []
    {
        static std::FILE* const nullDevice = std::fopen ("/dev/null", "w");
        err_set_logfp (nullDevice);
        err_set_callback (keepErrorLines, nullDevice);
    });
    loggedErrors().clear();

    const auto root = std::filesystem::path (key);
    const auto name = root.filename().string();
    const auto acousticModel = (root / name).string();
    const auto languageModel = (root / (name + ".lm.bin")).string();
    const auto dictionary = (root / ("cmudict-" + name + ".dict")).string();

    std::shared_ptr<PocketSphinxDecoder> result (new PocketSphinxDecoder());
    result->config = cmd_ln_init (nullptr, ps_args(), TRUE,
                                  "-hmm", acousticModel.c_str(),
                                  "-lm", languageModel.c_str(),
                                  "-dict", dictionary.c_str(),
                                  "-samprate", "16000",
                                  // Dropping silent frames before the search would shift every
                                  // later word's frame numbers: word times must be audio times.
                                  "-remove_silence", "no",
                                  // Each chunk is normalised over itself alone, as it arrives
                                  // whole. Live normalisation would start from where the
                                  // decoder's previous chunk left it.
                                  "-cmn", "batch",
                                  // The word lattice search after the decode is what gives
                                  // each word its posterior (PocketSphinx's default, named
                                  // here because the confidences rest on it).
                                  "-bestpath", "yes",
                                  nullptr);
    if (result->config != nullptr)
        result->decoder = ps_init (result->config);
    if (result->decoder == nullptr)
    {
        error = takeLoggedErrors ("PocketSphinx could not start with the model in " + folder);
        return nullptr;
    }

    const char* search = ps_get_search (result->decoder);
    result->languageModelSearch = search != nullptr ? search : "";

    // The search is rebuilt once, after the last word.
    std::vector<std::pair<const char*, const char*>> missing;
    for (const auto& filler : extraFillers)
        if (! result->knowsWord (filler.first))
            missing.push_back (filler);
    for (size_t i = 0; i < missing.size(); ++i)
        ps_add_word (result->decoder, missing[i].first, missing[i].second, i + 1 == missing.size() ? TRUE : FALSE);

    loggedErrors().clear();
    openDecoders[key] = result;
    return result;
}

PocketSphinxDecoder::~PocketSphinxDecoder()
{
    if (decoder != nullptr)
        ps_free (decoder);
    if (config != nullptr)
        cmd_ln_free_r (config);
}

bool PocketSphinxDecoder::knowsWord (const std::string& word)
{
    char* phones = ps_lookup_word (decoder, word.c_str());
    const bool known = phones != nullptr;
    ckd_free (phones);
    return known;
}

std::string PocketSphinxDecoder::pronunciation (const std::string& word)
{
    char* phones = ps_lookup_word (decoder, word.c_str());
    std::string text = phones != nullptr ? phones : "";
    ckd_free (phones);
    return text;
}

bool PocketSphinxDecoder::decode (const float* samples, int count, std::string* hypothesis, bool posteriors,
                                  std::vector<Segment>& segments, std::string& error)
{
    segments.clear();
    loggedErrors().clear();

    buffer.resize (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        buffer[static_cast<size_t> (i)] = toPcm16 (samples[i]);

    // Every decode starts a new stream: the front end's noise estimate is
    // otherwise carried over from the decoder's previous utterance, so a
    // chunk's words would depend on which chunks the same decoder took
    // before it (with chunks shared among threads, a different set each run).
    // A fresh stream makes each chunk's words a function of its audio alone.
    if (ps_start_stream (decoder) < 0 || ps_start_utt (decoder) < 0)
    {
        error = takeLoggedErrors ("PocketSphinx could not start an utterance");
        return false;
    }
    // The whole chunk arrives at once, so the features are normalised over
    // all of it rather than estimated as they come.
    const bool processed = ps_process_raw (decoder, buffer.data(), buffer.size(), FALSE, TRUE) >= 0;
    if (ps_end_utt (decoder) < 0 || ! processed)
    {
        error = takeLoggedErrors ("PocketSphinx could not decode the audio");
        return false;
    }

    if (hypothesis != nullptr)
    {
        const char* text = ps_get_hyp (decoder, nullptr);
        *hypothesis = text != nullptr ? text : "";
    }

    // Whether the last word kept is the last segment, the node the lattice
    // ends on.
    bool lastIsEnd = false;
    for (auto* seg = ps_seg_iter (decoder); seg != nullptr; seg = ps_seg_next (seg))
    {
        const char* word = ps_seg_word (seg);
        lastIsEnd = false;
        if (word == nullptr || isNonWord (word))
            continue;
        Segment segment;
        segment.word = withoutPronunciationMark (word);
        ps_seg_frames (seg, &segment.startFrame, &segment.endFrame);
        // A grammar search computes no posteriors here: PocketSphinx gives
        // every word of it 0, which reads as a probability of 1.
        if (posteriors)
        {
            // The best path's posterior over the utterance's word lattice,
            // in the decoder's log base.
            int32 acoustic = 0, language = 0, backoff = 0;
            const auto posterior = ps_seg_prob (seg, &acoustic, &language, &backoff);
            segment.confidence = std::clamp (static_cast<float> (logmath_exp (ps_get_logmath (decoder), posterior)), 0.0f, 1.0f);
            lastIsEnd = posterior == 0;
        }
        segments.push_back (std::move (segment));
    }
    // The lattice ends on the sentence end when the utterance ends in
    // silence. Cut off in speech, it ends on the last word heard there
    // instead, which every path then runs through: PocketSphinx gives that
    // word 0 (a probability of 1) however little the audio held of it.
    if (lastIsEnd)
        segments.back().confidence = -1.0f;
    return true;
}

bool PocketSphinxDecoder::recognise (const float* samples, int count, std::string& hypothesis,
                                     std::vector<Segment>& segments, std::string& error)
{
    return decode (samples, count, &hypothesis, true, segments, error);
}

bool PocketSphinxDecoder::decodeGrammar (const float* samples, int count, const std::vector<std::string>& words,
                                         std::vector<Segment>& segments, std::string& error)
{
    std::string rule;
    for (const auto& word : words)
        rule += " " + word;
    return decodeWithGrammar (samples, count, rule, segments, error);
}

bool PocketSphinxDecoder::decodeChoice (const float* samples, int count,
                                        const std::vector<std::vector<std::string>>& choices,
                                        std::vector<Segment>& segments, std::string& error)
{
    std::string rule = " (";
    for (size_t c = 0; c < choices.size(); ++c)
    {
        rule += c > 0 ? " |" : "";
        for (const auto& word : choices[c])
            rule += " " + word;
    }
    rule += " )";
    return decodeWithGrammar (samples, count, rule, segments, error);
}

bool PocketSphinxDecoder::decodeSequence (const float* samples, int count, const std::vector<std::string>& before,
                                          const std::vector<std::string>& maybe, const std::vector<std::string>& loop,
                                          const std::vector<std::string>& after, std::vector<Segment>& segments,
                                          std::string& error)
{
    std::string rule;
    for (const auto& word : before)
        rule += " " + word;
    for (const auto& word : maybe)
        rule += " [ " + word + " ]";
    rule += " (";
    for (size_t i = 0; i < loop.size(); ++i)
        rule += (i > 0 ? " | " : " ") + loop[i];
    rule += " )+";
    for (const auto& word : after)
        rule += " " + word;
    return decodeWithGrammar (samples, count, rule, segments, error);
}

bool PocketSphinxDecoder::decodeWithGrammar (const float* samples, int count, const std::string& rule,
                                             std::vector<Segment>& segments, std::string& error)
{
    const auto grammar = "#JSGF V1.0;\ngrammar wavelot;\npublic <words> =" + rule + " ;\n";

    loggedErrors().clear();
    if (ps_set_jsgf_string (decoder, grammarSearch, grammar.c_str()) < 0
        || ps_set_search (decoder, grammarSearch) < 0)
    {
        ps_set_search (decoder, languageModelSearch.c_str());
        error = takeLoggedErrors ("PocketSphinx did not take the alignment grammar");
        return false;
    }

    const bool ok = decode (samples, count, nullptr, false, segments, error);
    ps_set_search (decoder, languageModelSearch.c_str());
    return ok;
}
} // namespace asr
