// Stand-in for the helper programs Auto Edit starts, chosen by the name it is
// started under (tests link it into a helpers folder under each name):
//
//   whisper-cli    checks its 20 arguments, prints whisper's progress lines
//                  and writes <output base>.json: a copy of the file
//                  $WAVELOT_STANDIN_WHISPER_JSON. $WAVELOT_STANDIN_WHISPER
//                  "fail" exits 1 without writing, "broken" writes text that
//                  is not JSON.
//   sherpa-onnx-offline-speaker-diarization
//                  checks its 7 arguments, prints the file
//                  $WAVELOT_STANDIN_DIARIZER_OUTPUT and exits with
//                  $WAVELOT_STANDIN_DIARIZER_EXIT (default 0).
//   wavelot-asr    a worker gone wrong, as $WAVELOT_STANDIN_WORKER says:
//                  "error" (an error object, exit 1), "nojson" (only text,
//                  exit 1), "abort", "hang" (keeps its output open and never
//                  ends) or "hang-closed" (closes its output, never ends).
//
//   deep-filter    checks its arguments (-D -a <limit> -o <folder> <input>),
//                  takes the noise out of the input with the editor's own
//                  noise reduction (profile from the input's quietest frames,
//                  at most <limit> dB) and writes the result under the
//                  input's name into the folder. $WAVELOT_STANDIN_DEEPFILTER
//                  picks a fault: "exit1" (exit 1 after writing), "nooutput"
//                  (exit 0, nothing written), "short" (the result 1 s short),
//                  "hang" (never ends) or "crash" (killed by a signal).
//
// Every run appends its arguments, one line each after a line with the name,
// to $WAVELOT_STANDIN_RECORD when set, and writes its process id to
// $WAVELOT_STANDIN_PIDFILE when set. Wrong arguments exit 2.
#include "fx/NoiseReduction.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : "";
}

bool exists (const std::string& path)
{
    return access (path.c_str(), F_OK) == 0;
}

bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.compare (0, prefix.size(), prefix) == 0;
}

int badArguments (const std::string& name, const std::string& why)
{
    std::cerr << name << " stand-in: bad arguments: " << why << std::endl;
    return 2;
}

void record (const std::vector<std::string>& arguments)
{
    const auto path = environment ("WAVELOT_STANDIN_RECORD");
    if (! path.empty())
    {
        std::ofstream out (path, std::ios::app);
        for (const auto& argument : arguments)
            out << argument << "\n";
        out << "--\n";
    }
    const auto pidFile = environment ("WAVELOT_STANDIN_PIDFILE");
    if (! pidFile.empty())
        std::ofstream (pidFile) << getpid() << "\n";
}

int whisper (const std::vector<std::string>& a)
{
    const std::vector<std::string> fixed = { "-m", "", "-f", "", "-l", "en", "-t", "", "-ojf", "-of", "",
                                             "-np", "-pp", "-bs", "1", "-bo", "1", "--prompt",
                                             "Umm, uh, so, like, er, I mean, hmm, uh, yeah." };
    if (a.size() != fixed.size() + 1)
        return badArguments ("whisper-cli", std::to_string (a.size()) + " arguments");
    for (size_t i = 0; i < fixed.size(); ++i)
        if (! fixed[i].empty() && a[i + 1] != fixed[i])
            return badArguments ("whisper-cli", "argument " + std::to_string (i + 1) + " is " + a[i + 1]);
    if (! exists (a[2]) || ! exists (a[4]))
        return badArguments ("whisper-cli", "model or audio missing");
    if (std::atoi (a[8].c_str()) < 1)
        return badArguments ("whisper-cli", "thread count " + a[8]);

    for (const int percent : { 0, 45, 100 })
        std::cerr << "whisper_print_progress_callback: progress = " << (percent < 10 ? "  " : " ") << percent << "%" << std::endl;

    const auto mode = environment ("WAVELOT_STANDIN_WHISPER");
    if (mode == "fail")
    {
        std::cerr << "error: failed to read the model" << std::endl;
        return 1;
    }
    std::ofstream out (a[11] + ".json");
    if (mode == "broken")
    {
        out << "{\"transcription\": [ {\"tokens\": [ {\"text\": \" Um\"";
        return 0;
    }
    std::ifstream in (environment ("WAVELOT_STANDIN_WHISPER_JSON"));
    out << in.rdbuf();
    return 0;
}

int diarizer (const std::vector<std::string>& a)
{
    if (a.size() != 7)
        return badArguments ("diarizer", std::to_string (a.size()) + " arguments");
    if (a[1] != "--clustering.cluster-threshold=0.90" || ! startsWith (a[2], "--segmentation.pyannote-model=")
        || ! startsWith (a[3], "--embedding.model=") || ! startsWith (a[4], "--segmentation.num-threads=")
        || ! startsWith (a[5], "--embedding.num-threads="))
        return badArguments ("diarizer", "option order");
    if (! exists (a[2].substr (a[2].find ('=') + 1)) || ! exists (a[3].substr (a[3].find ('=') + 1)) || ! exists (a[6]))
        return badArguments ("diarizer", "model or audio missing");

    std::ifstream in (environment ("WAVELOT_STANDIN_DIARIZER_OUTPUT"));
    std::cout << in.rdbuf() << std::flush;
    const auto code = environment ("WAVELOT_STANDIN_DIARIZER_EXIT");
    return code.empty() ? 0 : std::atoi (code.c_str());
}

int worker()
{
    const auto mode = environment ("WAVELOT_STANDIN_WORKER");
    std::cerr << "progress 0.000 loading" << std::endl;
    if (mode == "error")
    {
        std::cout << "{\"error\":\"could not load the speech model: it is broken\"}" << std::endl;
        return 1;
    }
    if (mode == "nojson")
    {
        for (int i = 0; i < 40; ++i)
            std::cerr << "decoder line " << i << " of a worker that lost its way" << std::endl;
        std::cerr << "  the last words  \n\n" << std::flush;
        return 1;
    }
    if (mode == "abort")
        std::abort();
    if (mode == "hang-closed")
    {
        std::fclose (stdout);
        std::fclose (stderr);
    }
    if (mode == "hang" || mode == "hang-closed")
        for (;;)
            pause();
    return badArguments ("wavelot-asr", "no WAVELOT_STANDIN_WORKER mode");
}
/** The frames of 2048 samples with the least energy over all channels,
    the quietest tenth of them (at least one), one after another. */
juce::AudioBuffer<float> quietestFrames (const juce::AudioBuffer<float>& audio)
{
    const int frame = 2048;
    const int frames = std::max (1, audio.getNumSamples() / frame);
    std::vector<std::pair<double, int>> energy;
    for (int f = 0; f < frames; ++f)
    {
        const int start = f * frame, count = std::min (frame, audio.getNumSamples() - start);
        double sum = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < count; ++i)
                sum += (double) audio.getSample (c, start + i) * audio.getSample (c, start + i);
        energy.push_back ({ sum, f });
    }
    std::sort (energy.begin(), energy.end());
    const int kept = std::max (1, frames / 10);
    juce::AudioBuffer<float> quiet (audio.getNumChannels(), kept * frame);
    quiet.clear();
    for (int k = 0; k < kept; ++k)
    {
        const int start = energy[(size_t) k].second * frame;
        const int count = std::min (frame, audio.getNumSamples() - start);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            quiet.copyFrom (c, k * frame, audio, c, start, count);
    }
    return quiet;
}

int deepFilter (const std::vector<std::string>& a)
{
    if (a.size() != 7 || a[1] != "-D" || a[2] != "-a" || a[4] != "-o")
        return badArguments ("deep-filter", std::to_string (a.size()) + " arguments");
    const auto limit = std::strtod (a[3].c_str(), nullptr);
    const juce::File folder (a[5]), input (a[6]);
    if (! folder.isDirectory() || ! input.existsAsFile() || ! (limit > 0.0))
        return badArguments ("deep-filter", "folder, input or limit");

    const auto mode = environment ("WAVELOT_STANDIN_DEEPFILTER");
    std::cout << "deep-filter stand-in: cleaning " << input.getFileName() << std::endl;
    if (mode == "hang")
        for (;;)
            pause();
    if (mode == "crash")
        std::raise (SIGSEGV);
    if (mode == "nooutput")
        return 0;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (input), true));
    if (reader == nullptr)
    {
        std::cerr << "deep-filter stand-in: can't read " << a[6] << std::endl;
        return 1;
    }
    const double rate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    reader.reset();

    const auto profile = fx::captureNoiseProfile (quietestFrames (audio), rate);
    fx::reduceNoise (audio, profile, (float) limit, 2.0f, {});
    std::cout << "deep-filter stand-in: noise taken out" << std::endl;

    int length = audio.getNumSamples();
    if (mode == "short")
        length = std::max (0, length - (int) rate);

    const auto output = folder.getChildFile (input.getFileName());
    auto stream = std::make_unique<juce::FileOutputStream> (output);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(),
                                                                          32, {}, 0));
    if (writer == nullptr || ! (stream.release(), writer->writeFromAudioSampleBuffer (audio, 0, length)))
        return 1;
    writer.reset();
    return mode == "exit1" ? 1 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv, argv + argc);
    std::string name = arguments[0];
    if (const auto slash = name.rfind ('/'); slash != std::string::npos)
        name = name.substr (slash + 1);
    record (arguments);

    if (name == "whisper-cli")
        return whisper (arguments);
    if (name == "sherpa-onnx-offline-speaker-diarization")
        return diarizer (arguments);
    if (name == "wavelot-asr")
        return worker();
    if (name == "deep-filter")
        return deepFilter (arguments);
    std::cerr << "stand-in started as unknown name " << name << std::endl;
    return 2;
}
