/*
 * Turns the name of a helper program into the path Auto Edit runs it from. A lookup gives a path
 * whether or not a program was found, so the presence test asks whether that path is executable,
 * and both lists of missing helpers rest on that test. Nothing is kept between calls: the variable
 * and the disk are read afresh each time, so answers can change while the editor runs.
 */
#include "autoedit/HelperPrograms.h"

#include "platform/ExecutableFiles.h"

#include <cstdlib>

namespace autoedit
{
namespace
{
    const char* const helpersVariable = "WAVELOT_AUTOEDIT_HELPERS";

    juce::String helpersVariableValue()
    {
        const char* value = std::getenv (helpersVariable);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    juce::File editorFolder()
    {
        return platform::runningProgramFolder();
    }
} // namespace

juce::File helpersFolder()
{
    const auto variable = helpersVariableValue();
    // A relative value is taken from the current working directory; getChildFile keeps an absolute
    // one as it is.
    if (variable.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (variable);
    return editorFolder().getChildFile ("autoedit");
}

juce::File helperExecutable (const juce::String& name)
{
    const auto folder = helpersFolder();
    const auto inFolder = name == "whisper-cli" ? folder.getChildFile ("whisper").getChildFile (name)
                                                : folder.getChildFile (name);
    if (platform::isExecutableFile (inFolder))
        return inFolder;

    if (name == "wavelot-asr")
    {
        // With the variable set, a worker beside the editor is not considered, so a folder without
        // one reports it missing.
        if (helpersVariableValue().isEmpty())
        {
            const auto besideEditor = editorFolder().getChildFile (name);
            if (platform::isExecutableFile (besideEditor))
                return besideEditor;
        }
        return inFolder;
    }

    const auto onPath = platform::findExecutableOnPath (name);
    return onPath != juce::File() ? onPath : inFolder;
}

bool helperPresent (const juce::String& name)
{
    return platform::isExecutableFile (helperExecutable (name));
}

juce::String missingHelpers()
{
    return helperPresent ("wavelot-asr") ? juce::String() : juce::String ("wavelot-asr");
}

juce::String missingOptionalHelpers()
{
    juce::StringArray missing;
    for (const char* name : { "whisper-cli", "sherpa-onnx-offline-speaker-diarization" })
        if (! helperPresent (name))
            missing.add (name);
    return missing.joinIntoString (", ");
}
} // namespace autoedit
