/*
 * Answers word lookups from in-memory sets of lower-cased words, one per model folder path; the
 * first lookup for a folder fills its set from disk while other callers wait on the lock.
 */
#include "autoedit/RecogniserDictionary.h"

#include "autoedit/SpeechModels.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_set>

namespace autoedit
{
namespace
{
using Dictionary = std::unordered_set<std::string>;

/** The dictionary's words: each line's first token without the "(2)" mark
    of an alternative pronunciation. */
Dictionary readDictionary (const juce::File& folder)
{
    Dictionary words;
    if (! folder.isDirectory())
        return words;
    juce::FileInputStream in (folder.getChildFile ("cmudict-" + folder.getFileName() + ".dict"));
    if (! in.openedOk())
        return words;
    words.reserve (140000);
    while (! in.isExhausted())
    {
        const auto line = in.readNextLine();
        auto word = line.upToFirstOccurrenceOf (" ", false, false);
        // "read(2)" becomes "read", which the set then holds just once.
        if (word.endsWithChar (')'))
            word = word.upToLastOccurrenceOf ("(", false, false);
        if (word.isNotEmpty())
            words.insert (word.toLowerCase().toStdString());
    }
    return words;
}
} // namespace

bool recogniserKnowsWord (const juce::String& word)
{
    static std::mutex lock;
    static std::map<juce::String, Dictionary> byFolder;
    const auto folder = recogniserModelFolder();
    const std::lock_guard<std::mutex> hold (lock);
    auto found = byFolder.find (folder.getFullPathName());
    // An empty set from a failed read is kept too, so a dictionary put in that folder later goes
    // unnoticed while the process runs.
    if (found == byFolder.end())
        found = byFolder.emplace (folder.getFullPathName(), readDictionary (folder)).first;
    // Lower-cased as the stored words are, so "The" finds "the".
    return found->second.count (word.toLowerCase().toStdString()) > 0;
}
} // namespace autoedit
