#pragma once

#include <juce_core/juce_core.h>

/** Writing small files so that a crash or a full disk at any moment leaves
    either the old content or the new one.

    The content goes into a new temporary file beside the target, made with
    permission 0600 (owner read and write), is flushed to the disk, and then
    renamed over the target; the folder is flushed too, so the rename itself
    survives a power cut. When the target is a symbolic link the file it
    points to is replaced and the link stays. On any failure the target is
    untouched and the temporary file is removed. Any thread.

    The program's own files (recovery data, settings) always end up 0600. A
    document the user saves (keepExistingMode) keeps the mode of the file it
    replaces; a new one gets the mode any new file of the user's gets (0666
    less the umask), like the audio files they save, and its temporary file
    is made with that mode. */

/** Replaces the target's content with the bytes; false when it could not.
    The temporary file is locked while it is written, so a cleaner can tell
    it from one a killed write left. With recordWhileWriting its name is
    also recorded (see PartialFileRecord), before the file is made and until
    the write ends, so that the next start finds it again wherever it was
    whenever the write is killed. */
bool replaceFileContent (const juce::File& target, const void* data, size_t size, bool keepExistingMode = false,
                         bool recordWhileWriting = false);

/** Deletes the temporary files that replacements of this target left when
    they were killed mid-write (".<name>.XXXXXX" beside it; links, other
    names and a temporary file a running replacement holds are left alone).
    Returns how many it deleted. */
int removeReplaceLeftovers (const juce::File& target);

/** True when a file name has the form of a replacement's temporary file:
    ".<name>.XXXXXX" with six letters and digits as mkstemp chooses them. */
bool isReplaceTemporaryName (const juce::String& fileName);

/** Deletes one temporary file of a replacement that was killed: a file (not
    a link) of that form whose lock no running replacement holds. True when
    it was deleted. */
bool removeUnheldReplaceTemporary (const juce::File& temporary);

/** Replaces the target's content with the text as UTF-8 without byte-order
    mark; recordWhileWriting as for replaceFileContent. */
bool replaceFileText (const juce::File& target, const juce::String& text, bool keepExistingMode = false,
                      bool recordWhileWriting = false);

/** The text of a small JSON file of the program: JUCE's multi-line layout
    with at most 15 decimal places, every line end CR LF. */
juce::String jsonFileText (const juce::var& value);

/** The deepest nesting of arrays and objects in a JSON text (text inside
    strings skipped). JUCE's parser recurses once per level, so a text from
    outside is measured before it is parsed. */
int jsonNestingDepth (const juce::String& text);

/** The parsed text, or void when it is not JSON or nests deeper than maxDepth. */
juce::var parseJsonWithin (const juce::String& text, int maxDepth);
