#pragma once

#include "autoedit/AnalysisRun.h"
#include "autoedit/SpeechModels.h"
#include "document/TempFolder.h"
#include "support/Scratch.h"

#include <filesystem>
#include <memory>

namespace autoedit::test
{
/** Which program answers to the worker's name in the helpers folder. */
enum class WorkerKind
{
    real,   // the built wavelot-asr
    standIn // the stand-in, misbehaving as WAVELOT_STANDIN_WORKER says
};

/** A scratch helpers folder of links to the real worker and the stand-ins,
    a models folder of sparse files of the exact sizes, an empty PATH, and
    the recogniser's model moved onto a scenario file of the worker (or left
    on Debian's PocketSphinx model). Undone when it goes. */
struct ListeningSetup
{
    ListeningSetup (WorkerKind worker, bool withWhisper, bool withDiarizer)
        : helpers (wavelot::test::makeScratchSubfolder ("helpers")),
          models (wavelot::test::makeScratchSubfolder ("models")),
          emptyPath (wavelot::test::makeScratchSubfolder ("path")),
          record (wavelot::test::makeScratchSubfolder ("record").getChildFile ("arguments.txt")),
          helpersEnv ("WAVELOT_AUTOEDIT_HELPERS", helpers.getFullPathName()),
          modelsEnv ("WAVELOT_MODELS_DIR", models.getFullPathName()),
          pathEnv ("PATH", emptyPath.getFullPathName()),
          recordEnv ("WAVELOT_STANDIN_RECORD", record.getFullPathName())
    {
        link (worker == WorkerKind::real ? WAVELOT_ASR_PROGRAM : WAVELOT_STANDIN_PROGRAM, helpers.getChildFile ("wavelot-asr"));
        if (withWhisper)
            link (WAVELOT_STANDIN_PROGRAM, helpers.getChildFile ("whisper").getChildFile ("whisper-cli"));
        if (withDiarizer)
            link (WAVELOT_STANDIN_PROGRAM, helpers.getChildFile ("sherpa-onnx-offline-speaker-diarization"));
        for (const auto& model : speechModels())
            std::filesystem::resize_file (makeFile (models.getChildFile (model.fileName)), (std::uintmax_t) model.bytes);
    }

    ~ListeningSetup() { setRecogniserModelFolderForTests (juce::File()); }

    /** Points the recogniser's model at a scenario file with these lines. */
    void useScenario (const juce::String& lines)
    {
        const auto file = helpers.getSiblingFile ("scenario-" + helpers.getFileName() + ".txt");
        file.replaceWithText ("wavelot-asr scenario\n" + lines);
        setRecogniserModelFolderForTests (file);
    }

    /** The names of the helpers that ran, in order, from the stand-ins' record. */
    juce::StringArray helpersThatRan() const
    {
        juce::StringArray names;
        bool next = true;
        for (const auto& line : juce::StringArray::fromLines (record.loadFileAsString()))
        {
            if (next && line.isNotEmpty())
                names.add (juce::File::createFileWithoutCheckingPath (line).getFileName());
            next = line == "--";
        }
        return names;
    }

    /** The arguments of the first run of a helper. */
    juce::StringArray argumentsOf (const juce::String& name) const
    {
        juce::StringArray arguments;
        bool inRun = false, first = true;
        for (const auto& line : juce::StringArray::fromLines (record.loadFileAsString()))
        {
            if (line == "--")
            {
                if (inRun)
                    break;
                first = true;
                continue;
            }
            if (first)
                inRun = juce::File::createFileWithoutCheckingPath (line).getFileName() == name;
            first = false;
            if (inRun)
                arguments.add (line);
        }
        return arguments;
    }

    static std::string makeFile (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.create();
        return file.getFullPathName().toStdString();
    }

    static void link (const char* target, const juce::File& at)
    {
        at.getParentDirectory().createDirectory();
        std::filesystem::create_symlink (target, at.getFullPathName().toStdString());
    }

    /** The Auto Edit work folders in the temp audio folder. */
    static juce::Array<juce::File> workFolders()
    {
        return tempAudioFolder().findChildFiles (juce::File::findDirectories, false, "autoedit-*");
    }

    juce::File helpers, models, emptyPath, record;
    wavelot::test::ScopedEnv helpersEnv, modelsEnv, pathEnv, recordEnv;
};
} // namespace autoedit::test
