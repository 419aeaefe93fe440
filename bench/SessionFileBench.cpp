// Opening and saving a session file: a session of 500 clips over 50
// ten-second 44.1 kHz stereo WAV files. Loading it is set beside the 50
// imports alone (the same files through importAudioFile); saving it writes
// no audio, since every source already has its file. A session of 100,000
// clips over one file shows the two parts of an open: the read on the job's
// thread and what is left for the message thread.
#include "bench/OwnTempFolder.h"
#include "document/AudioImport.h"
#include "multitrack/Session.h"
#include "multitrack/SessionFile.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int fileCount = 50;
constexpr int clipsPerFile = 10;
constexpr int trackCount = 10;
constexpr double rate = 44100.0;
constexpr int fileLength = 10 * 44100;

juce::File benchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wavelot-bench-sessionfile-files");
}

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

/** A ten-second stereo 16-bit WAV of a tone whose pitch differs per file. */
void writeWav (const juce::File& file, int index)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    stream->setPosition (0);
    stream->truncate();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    stream.release();

    juce::AudioBuffer<float> buffer (2, fileLength);
    const double step = 2.0 * juce::MathConstants<double>::pi * (200.0 + 10.0 * index) / rate;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < fileLength; ++i)
            buffer.setSample (c, i, 0.3f * (float) std::sin (step * i));
    writer->writeFromAudioSampleBuffer (buffer, 0, fileLength);
}

juce::Array<juce::File> inputs()
{
    static juce::Array<juce::File> files;
    if (files.isEmpty())
    {
        benchFolder().createDirectory();
        for (int i = 0; i < fileCount; ++i)
        {
            files.add (benchFolder().getChildFile ("source " + juce::String (i + 1) + ".wav"));
            writeWav (files.getLast(), i);
        }
    }
    return files;
}

/** The session file: each source's clip copied ten times along ten tracks. */
juce::File sessionFile()
{
    const auto file = benchFolder().getChildFile ("Bench.wavelot");
    static bool written = false;
    if (written)
        return file;

    Session session;
    juce::String error;
    for (int i = 0; i < fileCount; ++i)
        if (! session.addFile (inputs()[i].getFullPathName(), i % trackCount, 0, formats(), error))
            throw std::runtime_error (error.toStdString());

    {
        std::vector<SourceAudioPtr> sources;
        for (const auto& track : session.getTracks())
            for (const auto& clip : track.clips)
                sources.push_back (clip.source);

        for (size_t s = 0; s < sources.size(); ++s)
            for (int copy = 1; copy < clipsPerFile; ++copy)
                session.insertClip ((int) s % trackCount, sources[s], (juce::int64) copy * fileLength);
        session.changed();
    }

    if (! SessionFile::save (session, file, error))
        throw std::runtime_error (error.toStdString());
    written = true;
    return file;
}

void BM_ImportFiftyWavs (benchmark::State& state)
{
    const auto files = inputs();
    for (auto _ : state)
    {
        for (const auto& file : files)
        {
            double sourceRate = 0.0;
            int bits = 0;
            juce::String error;
            auto store = importAudioFile (file, formats(), rate, sourceRate, bits, error);
            benchmark::DoNotOptimize (store);
        }
    }
}

void BM_LoadSession500Clips (benchmark::State& state)
{
    const auto file = sessionFile();
    const juce::KnownPluginList known;
    const Session::PluginFactory factory = [] (const juce::PluginDescription&, juce::String&) { return nullptr; };

    for (auto _ : state)
    {
        Session session;
        juce::String message;
        if (! SessionFile::load (session, file, formats(), message, known, factory) || message.isNotEmpty())
            state.SkipWithError (message.toRawUTF8());
        benchmark::DoNotOptimize (session.getTracks().data());
    }
}

void BM_SaveSession500ClipsWithoutAudio (benchmark::State& state)
{
    const auto file = sessionFile();
    const juce::KnownPluginList known;
    const Session::PluginFactory factory = [] (const juce::PluginDescription&, juce::String&) { return nullptr; };
    Session session;
    juce::String message;
    if (! SessionFile::load (session, file, formats(), message, known, factory))
        state.SkipWithError (message.toRawUTF8());

    const auto target = benchFolder().getChildFile ("Saved.wavelot");
    for (auto _ : state)
    {
        juce::String error;
        if (! SessionFile::save (session, target, error))
            state.SkipWithError (error.toRawUTF8());
    }
}
/** A session of many short clips over one file, written as a session file
    holds them: 100 tracks of 1,000 clips each. */
juce::File manyClipsFile()
{
    const auto file = benchFolder().getChildFile ("Many.wavelot");
    if (file.existsAsFile())
        return file;

    juce::String text;
    text << "{\"format\": \"wavelot-session\", \"version\": 1, \"sampleRate\": 44100, \"sources\": [{\"path\": "
         << juce::JSON::toString (inputs()[0].getFullPathName()) << "}], \"tracks\": [";
    for (int t = 0; t < 100; ++t)
    {
        text << (t > 0 ? "," : "") << "{\"name\": \"Track " << t << "\", \"clips\": [";
        for (int c = 0; c < 1000; ++c)
            text << (c > 0 ? "," : "") << "{\"source\": 0, \"start\": " << c * 500 << ", \"offset\": " << c
                 << ", \"length\": 400, \"fadeIn\": 10, \"fadeOut\": 10}";
        text << "]}";
    }
    text << "]}";
    file.replaceWithText (text);
    return file;
}

// The part of opening a session that runs on the job's thread.
void BM_ReadSession100kClips (benchmark::State& state)
{
    const auto file = manyClipsFile();
    for (auto _ : state)
    {
        SessionFile::Read read;
        juce::String message;
        if (! SessionFile::read (file, formats(), read, message, {}))
            state.SkipWithError (message.toRawUTF8());
        benchmark::DoNotOptimize (read.tracks.data());
    }
}

// The part that stays on the message thread: ids, inserts and the new model with its plan.
void BM_InstallSession100kClips (benchmark::State& state)
{
    const auto file = manyClipsFile();
    const juce::KnownPluginList known;
    for (auto _ : state)
    {
        state.PauseTiming();
        SessionFile::Read read;
        juce::String message;
        if (! SessionFile::read (file, formats(), read, message, {}))
            state.SkipWithError (message.toRawUTF8());
        auto session = std::make_unique<Session>();
        state.ResumeTiming();

        SessionFile::install (*session, std::move (read), message, known, {});
        benchmark::DoNotOptimize (session->getTracks().data());

        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_ReadSession100kClips)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_InstallSession100kClips)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ImportFiftyWavs)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LoadSession500Clips)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SaveSession500ClipsWithoutAudio)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    const int result = inOwnTempFolder ("wavelot-bench-sessionfile", [&] { runBenchmarks (argc, argv); });
    benchFolder().deleteRecursively();
    return result;
}
