#pragma once

#include "autoedit/Analysis.h"
#include "autoedit/LevelEnvelope.h"
#include "document/AudioDocument.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace wavelot::test
{
/** What a listening run over the whole open file might have heard: three
    words apart from each other, the middle one a swear word. */
inline std::shared_ptr<autoedit::Analysis> heardAnalysis (const AudioDocument& doc)
{
    auto a = std::make_shared<autoedit::Analysis>();
    a->audio = doc.getLayout();
    a->rate = doc.getSampleRate();
    a->channels = doc.getNumChannels();
    a->start = 0;
    a->length = doc.getLength();
    a->device = "CPU";
    const struct
    {
        const char* text;
        double start, end;
    } said[] = { { "well", 0.2, 0.6 }, { "fucking", 1.0, 1.5 }, { "right", 2.0, 2.4 } };
    for (const auto& s : said)
    {
        autoedit::Word w;
        w.text = s.text;
        w.norm = autoedit::normaliseWord (w.text);
        w.start = s.start;
        w.end = s.end;
        a->words.push_back (w);
    }
    for (auto rms : autoedit::levelEnvelope (*a, 0.0, (double) a->length / a->rate))
        a->level.push_back (std::max (-100.0f, 20.0f * std::log10 (std::max (rms, 1.0e-6f))));
    return a;
}
} // namespace wavelot::test
