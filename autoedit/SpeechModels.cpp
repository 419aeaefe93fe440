/*
 * Knows which speech models exist, where their files belong and whether they are there, and
 * computes the digest of a file. Each model is tied to a helper program, so what is needed depends
 * on the helpers found at the time of the call. The models folder is likewise worked out on every
 * call, from the environment, then the settings file, then a default. The recogniser's own model
 * is kept apart, with a folder that tests can move under a lock.
 */
#include "autoedit/SpeechModels.h"

#include "autoedit/HelperPrograms.h"
#include "autoedit/SpeechModelDigests.h"
#include "platform/UserFolders.h"
#include "services/AppFolders.h"
#include "services/FileReplace.h"
#include "services/ProductInfo.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>

namespace autoedit
{
namespace
{
    // Compares text, not pointers. A name without an entry gives an empty string, which
    // SpeechModel takes as "no digest known".
    juce::String digestOf (const char* fileName)
    {
        for (const auto& entry : digests::speechModelDigests)
            if (juce::String (entry.fileName) == fileName)
                return juce::String (entry.sha256).toLowerCase();
        return {};
    }

    // Guards the override below, where File() means that none is set.
    std::mutex recogniserFolderLock;
    juce::File recogniserFolderOverride;

    // Lets a unique_ptr free the OpenSSL context on every early return of sha256OfFile.
    struct DigestContextDeleter
    {
        void operator() (EVP_MD_CTX* context) const { EVP_MD_CTX_free (context); }
    };
} // namespace

const std::vector<SpeechModel>& speechModels()
{
    // Built on the first call; the language makes that safe when several threads arrive together.
    // The diarization helper appears twice because it uses two models, so both become needed with
    // it.
    static const std::vector<SpeechModel> models {
        { "ggml-base.en.bin", "Filler words (Whisper base)", 147964211, digestOf ("ggml-base.en.bin"), "whisper-cli" },
        { "pyannote-segmentation-3.0.onnx", "Speaker turns (pyannote)", 5992913,
          digestOf ("pyannote-segmentation-3.0.onnx"), "sherpa-onnx-offline-speaker-diarization" },
        { "3dspeaker-campplus-en.onnx", "Speaker voices (3D-Speaker)", 29596978,
          digestOf ("3dspeaker-campplus-en.onnx"), "sherpa-onnx-offline-speaker-diarization" },
    };
    return models;
}

std::vector<SpeechModel> neededSpeechModels()
{
    // Holds copies, and asks for each helper again on every call, so a helper installed meanwhile
    // changes the next answer.
    std::vector<SpeechModel> needed;
    for (const auto& model : speechModels())
        if (helperPresent (model.helper))
            needed.push_back (model);
    return needed;
}

juce::int64 speechModelsBytes()
{
    juce::int64 total = 0;
    for (const auto& model : neededSpeechModels())
        total += model.bytes;
    return total;
}

juce::File recogniserModelFolder()
{
    {
        const std::lock_guard<std::mutex> lock (recogniserFolderLock);
        if (recogniserFolderOverride != juce::File())
            return recogniserFolderOverride;
    }
    return juce::File (WAVELOT_POCKETSPHINX_MODELDIR).getChildFile ("en-us");
}

void setRecogniserModelFolderForTests (const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock (recogniserFolderLock);
    recogniserFolderOverride = folder;
}

bool recogniserModelPresent()
{
    // Laid out as the worker loads it: the acoustic model in a folder named
    // like the model folder, beside "<name>.lm.bin" and "cmudict-<name>.dict".
    const auto folder = recogniserModelFolder();
    if (folder.existsAsFile())
    {
        // Only a test moves the model folder onto a file: the worker's
        // scenario backend, which answers from that file.
        bool moved = false;
        {
            // Takes the lock only after recogniserModelFolder() has released it: a std::mutex
            // locked twice by one thread would hang.
            const std::lock_guard<std::mutex> lock (recogniserFolderLock);
            moved = recogniserFolderOverride != juce::File();
        }
        juce::FileInputStream stream (folder);
        // The marker counts only as the first line, and only for a folder moved by a test; a plain
        // file in the installed place is refused.
        return moved && stream.openedOk() && stream.readNextLine().trimEnd() == "wavelot-asr scenario";
    }
    // For a folder "en-us" this asks for en-us/mdef, en-us.lm.bin and cmudict-en-us.dict inside
    // it.
    const auto name = folder.getFileName();
    return name.isNotEmpty()
        && folder.getChildFile (name).getChildFile ("mdef").existsAsFile()
        && folder.getChildFile (name + ".lm.bin").existsAsFile()
        && folder.getChildFile ("cmudict-" + name + ".dict").existsAsFile();
}

juce::File settingsFile()
{
    return settingsFolder().getChildFile ("autoedit.json");
}

juce::File speechModelsFolder()
{
    // A relative value is taken from the current working directory; an absolute one is used as it
    // stands.
    const auto variable = wavelot::detail::environmentValue ("WAVELOT_MODELS_DIR");
    if (variable.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (variable);

    // A relative path would name a different folder from each working folder,
    // so it counts as no choice.
    const auto file = settingsFile();
    if (file.existsAsFile())
    {
        // Text that doesn't parse yields no object, so a damaged file falls through to the default
        // folder.
        const auto json = juce::JSON::parse (file.loadFileAsString());
        if (auto* object = json.getDynamicObject())
        {
            const auto chosen = object->getProperty ("modelsFolder");
            if (chosen.isString() && juce::File::isAbsolutePath (chosen.toString()))
                return juce::File (chosen.toString());
        }
    }

    return platform::userDataFolder().getChildFile ("Wavelot").getChildFile ("Models");
}

juce::File modelFile (const SpeechModel& model)
{
    return speechModelsFolder().getChildFile (model.fileName);
}

namespace
{
    // The exact size is a quick test that reads no content: a download cut short fails it, while a
    // changed file of the same size passes.
    bool inPlace (const juce::File& folder, const SpeechModel& model)
    {
        const auto file = folder.getChildFile (model.fileName);
        return file.existsAsFile() && file.getSize() == model.bytes;
    }
} // namespace

bool speechModelsPresent()
{
    // Needed whatever helpers exist. With no helper present, this alone decides the answer.
    if (! recogniserModelPresent())
        return false;
    const auto folder = speechModelsFolder();
    for (const auto& model : neededSpeechModels())
        if (! inPlace (folder, model))
            return false;
    return true;
}

bool helperModelsPresent (const juce::String& helper)
{
    // Goes through the full list, whether or not the helper is installed. A helper name that no
    // model carries gives true.
    const auto folder = speechModelsFolder();
    for (const auto& model : speechModels())
        if (model.helper == helper && ! inPlace (folder, model))
            return false;
    return true;
}

void saveSpeechModelsFolder (const juce::File& folder)
{
    auto* object = new juce::DynamicObject();
    // The var takes shared ownership of the new object, so it is freed at the end of the function
    // and the raw pointer stays valid until then.
    const juce::var json (object);
    object->setProperty ("modelsFolder", folder.getFullPathName());
    replaceFileText (settingsFile(), jsonFileText (json));
}

juce::String modelsBaseUrl()
{
    const auto variable = wavelot::detail::environmentValue ("WAVELOT_MODELS_URL");
    if (variable.isNotEmpty())
        return variable;
    return makerWebSite() + "downloads/wavelot/models/";
}

juce::String sha256OfFile (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context (EVP_MD_CTX_new());
    if (context == nullptr || EVP_DigestInit_ex (context.get(), EVP_sha256(), nullptr) != 1)
        return {};

    // Reading in 4 MiB blocks keeps memory use level: the largest model, 147,964,211 bytes, takes
    // 36 full-sized reads instead of one allocation of that size.
    constexpr int blockBytes = 4 * 1024 * 1024;
    juce::HeapBlock<char> block (blockBytes);
    for (;;)
    {
        const int read = stream.read (block.get(), blockBytes);
        if (read < 0)
            return {};
        if (read == 0)
            break;
        // Asked once for each block, so a stop request waits for one block at most.
        if (juce::Thread::currentThreadShouldExit())
            return {};
        if (EVP_DigestUpdate (context.get(), block.get(), (size_t) read) != 1)
            return {};
    }
    // A read of 0 ends the loop whatever its cause. Comparing the position with the length keeps
    // the digest of a partly read file from being returned.
    if (stream.getPosition() != stream.getTotalLength())
        return {};

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex (context.get(), digest, &digestLength) != 1)
        return {};
    // Group size 0 means no spaces, so the 32 bytes become 64 characters in a row.
    return juce::String::toHexString (digest, (int) digestLength, 0);
}
} // namespace autoedit
