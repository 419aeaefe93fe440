// One clip move in sessions of 1,000, 100,000 and 1,000,000 clips over eight
// tracks: the edit a drag in the Multitrack View makes on every mouse move,
// through Session::moveClip and so through the render plan it publishes.
// Each clip is one of a few stereo sources; every fourth has fades, a gain
// and a three-point volume envelope. The clip moved sits in the middle of
// the fourth track and goes back and forth by one sample; the fader ridden
// is that track's. Reports the time per edit (plan build and the old plan's
// release included) and the heap allocations one edit makes on the calling
// thread.
#include "multitrack/Session.h"

#include "bench/OwnTempFolder.h"
#include "support/AllocationWatch.h"

#include "document/StoreWriter.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
constexpr double rate = 48000.0;
constexpr int trackCount = 8;
constexpr int sourceCount = 4;
constexpr juce::int64 clipLength = 4800; // 0.1 s

struct Fixture
{
    explicit Fixture (int clipCount)
    {
        juce::AudioBuffer<float> audio (2, (int) clipLength);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.1f * (float) ((i * (c + 3)) % 17) / 17.0f);

        std::vector<SourceAudioPtr> sources;
        for (int s = 0; s < sourceCount; ++s)
        {
            auto source = std::make_shared<SourceAudio>();
            source->name = "source " + juce::String (s);
            source->store = storeFromBuffer (audio);
            sources.push_back (source);
        }

        // Built as a loaded session is, in one go: adding a million clips one
        // edit at a time would take the quadratic time this bench measures.
        Session::Contents contents;
        contents.sampleRate = rate;
        contents.tracks.resize (trackCount);
        const int perTrack = clipCount / trackCount;

        for (int t = 0; t < trackCount; ++t)
        {
            auto& track = contents.tracks[(size_t) t];
            track.name = "Track " + juce::String (t + 1);
            track.clips.reserve ((size_t) perTrack);

            for (int c = 0; c < perTrack; ++c)
            {
                Session::Clip clip;
                clip.id = session.takeNextClipId();
                clip.source = sources[(size_t) ((t + c) % sourceCount)];
                clip.start = (juce::int64) c * clipLength;
                clip.length = clipLength;

                if (c % 4 == 0)
                {
                    clip.fadeIn = clipLength / 10;
                    clip.fadeOut = clipLength / 5;
                    clip.gain = 0.8f;
                    clip.volumeEnv = { { 0, 1.0f }, { clipLength / 2, 0.5f }, { clipLength, 1.2f } };
                }

                track.clips.push_back (std::move (clip));
            }
        }

        moved = contents.tracks[3].clips[(size_t) perTrack / 2].id;
        start = contents.tracks[3].clips[(size_t) perTrack / 2].start;
        session.replaceModel (std::move (contents));
    }

    Session session;
    int moved = -1;
    juce::int64 start = 0;
};

std::map<int, std::unique_ptr<Fixture>> fixtures;

Fixture& fixtureOf (int clipCount)
{
    auto& made = fixtures[clipCount];
    if (made == nullptr)
        made = std::make_unique<Fixture> (clipCount);
    return *made;
}

void BM_MoveOneClip (benchmark::State& state)
{
    auto& fixture = fixtureOf ((int) state.range (0));
    auto& session = fixture.session;
    long allocations = 0;
    long edits = 0;

    for (auto _ : state)
    {
        const auto to = fixture.start + (edits % 2);
        allocations += wavelot::test::allocationsDuring ([&] { session.moveClip (fixture.moved, 3, to); });
        ++edits;
    }

    state.counters["allocationsPerEdit"] = (double) allocations / (double) std::max<long> (edits, 1);
    state.counters["planTracks"] = (double) session.getPlan()->tracks.size();
}

/** The other edit made per mouse move: a track's fader. */
void BM_RideOneFader (benchmark::State& state)
{
    auto& session = fixtureOf ((int) state.range (0)).session;
    long allocations = 0;
    long edits = 0;

    for (auto _ : state)
    {
        const auto db = -(float) (edits % 20);
        allocations += wavelot::test::allocationsDuring ([&] { session.setTrackVolumeDb (3, db); });
        ++edits;
    }

    state.counters["allocationsPerEdit"] = (double) allocations / (double) std::max<long> (edits, 1);
}

BENCHMARK (BM_MoveOneClip)->Arg (1000)->Arg (100000)->Arg (1000000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RideOneFader)->Arg (1000)->Arg (100000)->Arg (1000000)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-sessionedit", [&] {
        runBenchmarks (argc, argv);
        fixtures.clear();
    });
}
