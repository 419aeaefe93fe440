#pragma once

#include "autoedit/Analysis.h"
#include "autoedit/LevelStatistics.h"
#include "document/AudioDocument.h"
#include "tests/autoedit/PlannerFixtures.h"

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
    a->words = { planner_test::makeWord ("well", 0.2, 0.6), planner_test::makeWord ("fucking", 1.0, 1.5),
                 planner_test::makeWord ("right", 2.0, 2.4) };
    autoedit::measureLevels (*a);
    return a;
}
} // namespace wavelot::test
