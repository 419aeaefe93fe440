// Files written by the save roads, read back: every preset as a new file and
// in place, selections, cues (the one at the very end too), INFO texts and
// MP3 tags, and the same files opened by Debian's sox and ffprobe.
#include "SavingTestSupport.h"

#include "document/AudioFileWriter.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

using namespace saving_test;

namespace
{
// Runs the save flow over a fake host and fake questions and then opens the files it wrote,
// comparing length, depth, format, cues, texts and, in two cases, the samples themselves. The
// fixture joins host, questions and flow and gives each case a scratch folder. A case adds or
// opens a document, starts a save, answers the panel and the chooser if the road has them, and
// checks the outcome before it reads the file. Lossless files must match to the sample, while MP3
// gets a tolerance of whole frames. The last case puts the same questions to command line
// programs.
constexpr double rate = 48000.0;
constexpr int length = 72000; // 1.5 s

using CuePairs = std::vector<std::pair<juce::int64, juce::String>>;

// Reduces cues to position and name, so that a whole list, its order included, is compared in one
// check.
CuePairs pairsOf (const std::vector<ExportCue>& cues)
{
    CuePairs pairs;
    for (auto& cue : cues)
        pairs.emplace_back (cue.position, cue.name);
    return pairs;
}

struct Files : ::testing::Test
{
    FakeHost host;
    FakeUi ui;
    // Declared after the host and the questions because it is built from them; members are made in
    // this order and destroyed in reverse.
    SaveFlow flow { host, host, host, host, ui };
    juce::File folder = wavelot::test::makeScratchSubfolder ("saved");

    AudioDocument& addCall (const char* name)
    {
        auto& doc = host.addFile (makeTones (2, length, rate), rate, 16, folder.getChildFile (name), true);
        // One cue at the very start, one inside and one at 72000, which is one past the last
        // sample, 71999.
        doc.setCues ({ { 0, "Intro" }, { 24000, "Caller" }, { length, "End" } });
        return doc;
    }
};

juce::StringPairArray infoTextsOf (const juce::File& file)
{
    auto reader = readerFor (file);
    // With no reader the result is empty, so the text checks fail one by one instead of the test
    // crashing.
    return reader != nullptr ? reader->metadataValues : juce::StringPairArray();
}

void expectTaggedInfo (const juce::File& file)
{
    const auto info = infoTextsOf (file);
    EXPECT_EQ (info["INAM"], "Morning Show");
    EXPECT_EQ (info["IART"], "Ada Presenter");
    EXPECT_EQ (info["IPRD"], "Phone-ins");
    EXPECT_EQ (info["ICRD"], "2024");
    EXPECT_EQ (info["CMNT"], "Caller from Leeds");
}

bool startsWith (const juce::File& file, const char* magic)
{
    juce::MemoryBlock head;
    file.loadFileAsData (head);
    // The size is tested first, so a file of fewer than four bytes is never read past its end. The
    // magic must hold at least four bytes.
    return head.getSize() >= 4 && std::memcmp (head.getData(), magic, 4) == 0;
}
} // namespace

TEST_F (Files, EveryPresetSavedAsANewFile)
{
    const auto& presets = exportPresets();
    for (size_t row = 0; row < presets.size(); ++row)
    {
        const auto& preset = presets[row];
        SCOPED_TRACE (preset.label);
        auto& doc = addCall ("Call.m4a");

        Outcome outcome;
        // The name chosen has no extension; the flow has to add the preset's own. Row 3, the first
        // MP3 row, must end up as "Preset 3.mp3".
        saveAsThrough (flow, ui, chosenInPanel (withTags (preset), rate, 2, length),
                       folder.getChildFile ("Preset " + juce::String ((int) row)), outcome);
        ASSERT_TRUE (outcome.saved);

        const auto file = folder.getChildFile ("Preset " + juce::String ((int) row) + "." + preset.extension);
        ASSERT_TRUE (file.existsAsFile());
        // After Save As the document belongs to the new file and no longer to Call.m4a.
        EXPECT_EQ (doc.getFile(), file);
        EXPECT_FALSE (doc.isModified());

        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, rate);
        EXPECT_EQ (reader->numChannels, 2u);

        if (preset.kind == ExportKind::mp3)
        {
            // The byte after "ID3" is the tag's major version, and either 4 or 3 will do.
            EXPECT_TRUE (startsWith (file, "ID3\x04") || startsWith (file, "ID3\x03"));
            // MP3 holds whole frames of 1152 samples, and the encoder adds delay and padding, so
            // the length may be off by two frames, 2304 samples. The exact checks further down are
            // skipped for this kind.
            EXPECT_NEAR ((double) reader->lengthInSamples, (double) length, 1152.0 * 2);
            continue;
        }

        EXPECT_EQ (reader->lengthInSamples, length);
        EXPECT_EQ ((int) reader->bitsPerSample, preset.bits);

        if (preset.kind == ExportKind::wav)
        {
            // The cue at 72000 must come back too, although no sample lies at that position.
            EXPECT_EQ (pairsOf (cuesIn (file)), (CuePairs { { 0, "Intro" }, { 24000, "Caller" }, { length, "End" } }));
            expectTaggedInfo (file);
        }
        else
        {
            EXPECT_TRUE (startsWith (file, "fLaC"));
            // The tags were chosen for this preset as well, but a FLAC file is expected to carry
            // none of them.
            EXPECT_EQ (infoTextsOf (file).size(), 0);
        }
    }
}

TEST_F (Files, EveryKindSavedInPlaceStaysItsKindWithItsCuesAndTexts)
{
    // The WAV and FLAC rows only: the length and depth checks below are exact, which MP3 could not
    // meet.
    for (int row : { 0, 1, 2, 9, 10 })
    {
        const auto& preset = exportPresets()[(size_t) row];
        SCOPED_TRACE (preset.label);

        // A file as another program left it: tagged, with one cue.
        const auto file = folder.getChildFile ("Own " + juce::String (row) + "." + preset.extension);
        juce::String error;
        ASSERT_TRUE (writeBufferToFile (file, makeTones (2, length, rate), length, rate, withTags (preset), error, {},
                                        { { 6000, "Ad break" } })) << error;

        AudioDocument& doc = host.document;
        ASSERT_TRUE (openFile (doc, file));
        // Fatal, because the save below is meant to keep the depth that was read from the file.
        ASSERT_EQ (doc.getSourceBits(), preset.bits);

        // Edit: cut the first 4800 samples, mark the very end.
        doc.deleteRange (0, 4800);
        // Added after the cut, so it goes to the new end, 72000 - 4800 = 67200.
        doc.addCue (doc.getLength());
        ASSERT_TRUE (doc.isModified());

        Outcome outcome;
        flow.save (outcome.saver());
        ASSERT_TRUE (outcome.saved);
        EXPECT_TRUE (ui.optionsRequests.empty()); // nothing was asked
        EXPECT_FALSE (doc.isModified());
        EXPECT_EQ (doc.getFile(), file);

        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), preset.kind == ExportKind::flac ? "FLAC file" : "WAV file");
        EXPECT_EQ ((int) reader->bitsPerSample, preset.bits);
        EXPECT_EQ (reader->lengthInSamples, length - 4800);

        // Reopened, the file gives back the cues, the one at its end included.
        AudioDocument reopened;
        // A second document, so that the cues compared come from the file and not from the one
        // just edited.
        ASSERT_TRUE (openFile (reopened, file));
        if (preset.kind == ExportKind::wav)
        {
            // The cut moved the cue at 6000 to 1200. The new one is the second in the document,
            // hence its name.
            EXPECT_EQ (pairsOf (reopened.getCues()), (CuePairs { { 1200, "Ad break" }, { length - 4800, "Cue 2" } }));
            expectTaggedInfo (file); // the file's own texts were kept
        }
        // Both documents let go of the file, and the host's document, which each row uses again,
        // starts the next one empty.
        reopened.clear();
        doc.clear();
    }
}

TEST_F (Files, FlacAtADepthWithoutAPresetIsSavedAsFlac)
{
    const auto file = folder.getChildFile ("Eight.flac");
    // Half a second of mono at 22050 Hz makes the 11025 samples expected below, at a depth of 8
    // bits.
    ASSERT_FALSE (runProgram ({ "sox", "-n", "-r", "22050", "-c", "1", "-b", "8", file.getFullPathName(),
                                "synth", "0.5", "sine", "440", "vol", "0.5" }).isNotEmpty()); // sox prints nothing
    // Empty output alone does not show that the program ran; the file does.
    ASSERT_TRUE (file.existsAsFile());

    auto& doc = host.document;
    ASSERT_TRUE (openFile (doc, file));
    ASSERT_EQ (doc.getSourceBits(), 8);
    // Marks the document as changed without touching its audio, so the length must stay the same
    // through the save.
    doc.setModified (true);

    Outcome outcome;
    flow.save (outcome.saver());
    ASSERT_TRUE (outcome.saved);

    EXPECT_TRUE (startsWith (file, "fLaC"));
    auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "FLAC file");
    // No preset has 8 bits, so the save goes up to 16, which holds every 8-bit value, and keeps
    // the kind of file.
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->lengthInSamples, 11025);
    EXPECT_TRUE (host.statuses[host.statuses.size() - 1].startsWith ("Saved Eight.flac  (FLAC - 16-bit, "));
    doc.clear();
}

TEST_F (Files, SaveSelectionAsWritesOnlyTheSelection)
{
    auto& doc = addCall ("Call.wav");
    doc.setSelectionStart (12000);
    doc.setSelectionEnd (36000);

    Outcome outcome;
    // The panel is given the selection's length, 36000 - 12000 = 24000, not that of the document.
    // The last argument asks for the selection only.
    saveAsThrough (flow, ui, chosenInPanel (exportPresets()[2], rate, 2, 24000), folder.getChildFile ("Part.wav"), outcome, true);
    ASSERT_TRUE (outcome.saved);
    // The name offered is the document's own with a suffix, so accepting it would not write over
    // Call.wav.
    EXPECT_EQ (ui.lastInitialFile.getFileName(), "Call (selection).wav");

    const auto file = folder.getChildFile ("Part.wav");
    auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 24000);

    // 32-bit float: the selected samples, exactly.
    juce::AudioBuffer<float> written (2, 24000);
    reader->read (&written, 0, 24000, 0, true, true);
    std::vector<float> selected (24000);
    for (int c = 0; c < 2; ++c)
    {
        doc.read (c, 12000, 24000, selected.data());
        for (int i = 0; i < 24000; ++i)
            ASSERT_EQ (written.getSample (c, i), selected[(size_t) i]) << c << " " << i;
    }

    // Of the cues at 0, 24000 and 72000 only the middle one lies in the selection, and it moves
    // back by the selection's start: 24000 - 12000 = 12000.
    EXPECT_EQ (pairsOf (cuesIn (file)), (CuePairs { { 12000, "Caller" } }));

    // The document is still its own file, unsaved.
    EXPECT_EQ (doc.getFile().getFileName(), "Call.wav");
    EXPECT_TRUE (doc.isModified());
    // Cut at the bracket, so the check does not depend on the format details that follow the name.
    EXPECT_EQ (host.statuses[host.statuses.size() - 1].upToFirstOccurrenceOf ("(", false, false), "Saved Part.wav  ");
}

TEST_F (Files, A16BitFileSavedBackAt16BitsKeepsWhatTheEditDidNotTouch)
{
    // A 16-bit WAV of every kind of value, the extremes included.
    constexpr int frames = 48000;
    // The file's bytes are kept so that both passes below start from the same audio.
    juce::MemoryBlock original;
    {
        const auto made = folder.getChildFile ("Made16.wav");
        juce::AudioBuffer<float> audio (2, frames);
        // The fixed seed gives the same samples on every run.
        juce::Random random (38);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, (float) (random.nextInt (65536) - 32768) / 32768.0f);
        // Set by hand, as random values need not hit them: these become -32768, 32767 and 0 as
        // 16-bit values.
        audio.setSample (0, 10, -1.0f);
        audio.setSample (1, 11, 32767.0f / 32768.0f);
        audio.setSample (0, 12, 0.0f);
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (made);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it has been made, so the pointer gives it up only after
        // the check above. Had that failed, the stream would still be freed here.
        stream.release();
        // Written as integers: the framework's float path is not exact either.
        std::vector<std::vector<int>> ints (2, std::vector<int> (frames));
        // The writer takes 32-bit integers with the sample in the top bits, so a 16-bit value is
        // multiplied by 65536. For example 0.5 becomes 16384 and then 1073741824, and the lowest
        // value, -32768, just fits as -2147483648.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                ints[(size_t) c][(size_t) i] = juce::roundToInt (audio.getSample (c, i) * 32768.0f) * 65536;
        // The writer finds the end of the channel list by its null entry.
        const int* channels[] = { ints[0].data(), ints[1].data(), nullptr };
        ASSERT_TRUE (writer->write (channels, frames));
        // Destroying the writer finishes the header and closes the file, which has to happen
        // before its bytes are loaded.
        writer.reset();
        ASSERT_TRUE (made.loadFileAsData (original));
    }

    const auto samplesOf = [] (const juce::File& file)
    {
        std::vector<std::vector<int>> channels (2, std::vector<int> (frames));
        auto reader = readerFor (file);
        EXPECT_NE (reader, nullptr);
        EXPECT_EQ (reader != nullptr ? reader->bitsPerSample : 0u, 16u);
        int* destinations[] = { channels[0].data(), channels[1].data() };
        // Without a reader the samples stay zero; the failure is already recorded, and the lambda
        // still has to return something.
        if (reader != nullptr)
            reader->read (destinations, 2, 0, frames, false);
        return channels;
    };

    // Save As with the format it proposes (16-bit WAV, dither on), and Save
    // in place (the same without dither).
    for (const bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "Save in place" : "Save As");
        const auto source = folder.getChildFile (inPlace ? "InPlace16.wav" : "Source16.wav");
        ASSERT_TRUE (source.replaceWithData (original.getData(), original.getSize()));
        const auto before = samplesOf (source);

        // The 100 frames are only a filler to get a document into the host; opening the source
        // replaces them.
        auto& doc = host.addFile (makeTones (2, 100, rate), rate, 16, source, false);
        ASSERT_TRUE (openFile (doc, source));
        ASSERT_EQ (doc.getSourceBits(), 16);

        // Half the level over the middle third: values off the 16-bit grid.
        constexpr int editFrom = frames / 3, editTo = 2 * frames / 3;
        doc.setSelection (editFrom, editTo);
        juce::String error;
        // Halving an odd value leaves the 16-bit grid, 101 becoming 50.5, so the save has to round
        // there. Samples 16000 to 31999 are changed, and the rest must not be.
        ASSERT_TRUE (doc.processSelection ([] (juce::AudioBuffer<float>& b, double) { b.applyGain (0.5f); return true; }, error, "Half"))
            << error;

        Outcome outcome;
        // For a save in place the file read back is the source itself; the other branch puts the
        // new file here.
        auto saved = source;
        if (inPlace)
        {
            flow.save (outcome.saver());
        }
        else
        {
            flow.saveAs (false, outcome.saver());
            ASSERT_TRUE (ui.optionsWaiting());
            const auto proposed = ui.optionsRequests.back().startFormat;
            ASSERT_EQ (proposed.kind, ExportKind::wav);
            ASSERT_EQ (proposed.bits, 16);
            ASSERT_TRUE (proposed.dither);
            // The proposed format is accepted as it stands, so this pass tests what a user gets
            // without changing anything.
            ui.chooseFormat (chosenInPanel (proposed, rate, 2, frames));
            // The chooser comes up through the message loop after the panel's answer, so messages
            // must run before a file is chosen.
            pumpMessages();
            saved = folder.getChildFile ("Saved16.wav");
            ui.chooseFile (saved);
        }
        ASSERT_TRUE (outcome.saved);
        const auto after = samplesOf (saved);

        int changedOutside = 0, inside = 0, offInside = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
            {
                // Takes back the factor of 65536. The low 16 bits are zero, so the division is
                // exact for negative values too.
                const auto was = before[(size_t) c][(size_t) i] / 65536, is = after[(size_t) c][(size_t) i] / 65536;
                if (i < editFrom || i >= editTo)
                {
                    changedOutside += was != is ? 1 : 0;
                    continue;
                }
                // The halved value, within a step (and the dither's step).
                ++inside;
                // For a value of 101 the target is 50.5: a save in place may give 50 or 51, and a
                // dithered one 49 to 52.
                EXPECT_LE (std::abs (is - was / 2.0), inPlace ? 1.0 : 2.0) << c << " " << i;
                // Counts the samples that are not simply the half rounded down. Two channels of
                // 16000 make 32000 edited samples, so more than 3200 must differ in the Save As
                // pass.
                offInside += is != (int) std::floor (was / 2.0) ? 1 : 0;
            }
        EXPECT_EQ (changedOutside, 0) << "untouched samples must come back bit for bit";
        if (! inPlace)
        {
            EXPECT_GT (offInside, inside / 10) << "the edited stretch is still dithered";
        }
    }
}

TEST_F (Files, SavedFilesOpenUnchangedInSoxAndFfprobe)
{
    // scripts/install-deps.sh installs both; a missing one fails rather than skips.
    ASSERT_FALSE (runProgram ({ "sox", "--version" }).isEmpty()) << "sox is not installed";
    ASSERT_FALSE (runProgram ({ "ffprobe", "-version" }).isEmpty()) << "ffprobe is not installed";

    struct Case { int row; const char* name; };
    // One WAV, one FLAC and two MP3 rows, each given by its row in the preset list.
    for (auto c : { Case { 0, "Show.wav" }, Case { 10, "Show.flac" }, Case { 8, "Show.mp3" }, Case { 7, "Speech.mp3" } })
    {
        const auto& preset = exportPresets()[(size_t) c.row];
        SCOPED_TRACE (preset.label);
        addCall ("Call.m4a");

        Outcome outcome;
        saveAsThrough (flow, ui, chosenInPanel (withTags (preset), rate, 2, length), folder.getChildFile (c.name), outcome);
        ASSERT_TRUE (outcome.saved);
        const auto path = folder.getChildFile (c.name).getFullPathName();

        EXPECT_EQ (runProgram ({ "sox", "--i", "-r", path }).trim(), "48000");
        EXPECT_EQ (runProgram ({ "sox", "--i", "-c", path }).trim(), "2");

        // The output is plain key=value lines without section headers, which the searches below
        // rely on.
        const auto probe = runProgram ({ "ffprobe", "-v", "error", "-show_entries",
                                         "stream=sample_rate,channels:format=duration:format_tags",
                                         "-of", "default=noprint_wrappers=1", path });
        EXPECT_TRUE (probe.contains ("sample_rate=48000")) << probe;
        EXPECT_TRUE (probe.contains ("channels=2")) << probe;

        // Keeps only the number between "duration=" and the end of its line, such as 1.500000.
        const auto duration = probe.fromFirstOccurrenceOf ("duration=", false, false).upToFirstOccurrenceOf ("\n", false, false);
        if (preset.kind == ExportKind::mp3)
        {
            // Frame-based readings run a few frames long (the encoder's delay,
            // the last frame's padding, sox also counts the info frame); a
            // decoder that reads the info frame gives back exactly what was saved.
            EXPECT_GE (duration.getDoubleValue(), 1.5) << probe;
            // Two frames of 1152 samples at 48000 Hz are 0.048 s, so at most 1.548 s passes.
            EXPECT_LE (duration.getDoubleValue(), 1.5 + 2 * 1152 / rate) << probe;
            const auto soxSamples = runProgram ({ "sox", "--i", "-s", path }).getLargeIntValue();
            EXPECT_GE (soxSamples, length);
            // Three frames here, one more than for the duration above: at most 72000 + 3456 =
            // 75456 samples.
            EXPECT_LE (soxSamples, length + 3 * 1152);

            juce::ChildProcess decoder;
            // Decodes to raw 16-bit samples on the standard output, with no header, so the byte
            // count gives the length directly. The output is binary and is collected in blocks,
            // not as text.
            ASSERT_TRUE (decoder.start (juce::StringArray { "ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-" }));
            juce::MemoryOutputStream decoded;
            char buffer[65536];
            for (int got; (got = decoder.readProcessOutput (buffer, sizeof (buffer))) > 0;)
                decoded.write (buffer, (size_t) got);
            // 72000 samples of two channels with two bytes each are 288000 bytes.
            EXPECT_EQ ((juce::int64) decoded.getDataSize(), (juce::int64) length * 2 * 2);

            EXPECT_TRUE (probe.contains ("TAG:title=Morning Show")) << probe;
            EXPECT_TRUE (probe.contains ("TAG:artist=Ada Presenter")) << probe;
            EXPECT_TRUE (probe.contains ("TAG:album=Phone-ins")) << probe;
            EXPECT_TRUE (probe.contains ("TAG:date=2024")) << probe;
            EXPECT_TRUE (probe.contains ("TAG:comment=Caller from Leeds")) << probe;
        }
        else
        {
            // WAV and FLAC store the exact sample count, so no tolerance is given.
            EXPECT_EQ (runProgram ({ "sox", "--i", "-s", path }).trim(), juce::String (length));
            EXPECT_EQ (duration, "1.500000") << probe;
        }

        if (preset.kind == ExportKind::wav)
        {
            // Only the tags' key names may differ in case here. FLAC has no such check, because
            // its files are saved without texts.
            EXPECT_TRUE (probe.containsIgnoreCase ("TAG:title=Morning Show")) << probe;
            EXPECT_TRUE (probe.containsIgnoreCase ("TAG:artist=Ada Presenter")) << probe;
        }
    }
}
