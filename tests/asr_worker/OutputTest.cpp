// The worker's command line and the lines it prints.
#include "asr_worker/Options.h"
#include "asr_worker/Output.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace asr
{
namespace
{
// Pins down the exact bytes the worker prints and how it reads its arguments. Words and errors
// become single JSON lines, whose text goes through the same escaping, while progress is plain
// text written to a stream. The expected strings fix field order and the three decimals as well as
// the values, so a reordered or newly added field fails here. The command line cases cover
// defaults, repeated options and missing values.
TEST (AsrOutput, EscapeJsonBytes)
{
    // Bytes below 0x20 must be escaped in JSON, while 0x7f, UTF-8 sequences and the slash pass
    // unchanged. The string with a zero byte is given its length, as it would otherwise end at
    // that byte.
    const std::pair<std::string, std::string> cases[] = {
        { "say \"hi\"", "say \\\"hi\\\"" },
        { "back\\slash", "back\\\\slash" },
        { "a\nb\rc\td", "a\\nb\\rc\\td" },
        { std::string ("\x01\x1f\x00", 3), "\\u0001\\u001f\\u0000" },
        { "\x7f", "\x7f" },
        { "caf\xc3\xa9 \xe2\x80\x94", "caf\xc3\xa9 \xe2\x80\x94" },
        { "/", "/" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (escapeJson (text), expected);
}

TEST (AsrOutput, WordListLine)
{
    EXPECT_EQ (formatWordList ({}), "{\"words\":[]}\n");

    // The fields after the times are added, who and untimed. A flag is printed when true, and who
    // when it is P or C: 0 and X leave it out.
    std::vector<OutputWord> words {
        { "So,", 0.5, 0.9, false, 0, false },
        { "um", 1.0004, 1.2, true, 'P', false },
        { "\"x\"\x01", 2.0, 2.0, false, 'C', true },
        { "end", 3.0, 3.5, true, 'X', true },
    };
    EXPECT_EQ (formatWordList (words),
               "{\"words\":["
               "{\"text\":\"So,\",\"start\":0.500,\"end\":0.900},"
               "{\"text\":\"um\",\"start\":1.000,\"end\":1.200,\"added\":true,\"who\":\"P\"},"
               "{\"text\":\"\\\"x\\\"\\u0001\",\"start\":2.000,\"end\":2.000,\"untimed\":true,\"who\":\"C\"},"
               "{\"text\":\"end\",\"start\":3.000,\"end\":3.500,\"added\":true,\"untimed\":true}"
               "]}\n");

    // The confidence, when there is one, comes before the who field.
    std::vector<OutputWord> sure { { "yes", 1.0, 1.5, false, 'C', false, 0.8765f }, { "no", 2.0, 2.5, true, 0, false, 0.0f } };
    // A confidence of 0 is a real score and is printed; the words above that were given none have
    // no such field.
    EXPECT_EQ (formatWordList (sure),
               "{\"words\":["
               "{\"text\":\"yes\",\"start\":1.000,\"end\":1.500,\"confidence\":0.877,\"who\":\"C\"},"
               "{\"text\":\"no\",\"start\":2.000,\"end\":2.500,\"added\":true,\"confidence\":0.000}"
               "]}\n");

    // A filler the worker found in the recogniser's place names what it
    // replaced, and how sure the recogniser was of that when it said.
    OutputWord over { "uh", 1.0, 1.6, true, 'P' };
    over.replaced = "\"are\"";
    over.replacedConfidence = 0.9504f;
    OutputWord overUnscored { "um", 2.0, 2.5, true, 0 };
    // With no replacedConfidence set, the replaced words are printed without a score.
    overUnscored.replaced = "are the";
    EXPECT_EQ (formatWordList ({ over, overUnscored }),
               "{\"words\":["
               "{\"text\":\"uh\",\"start\":1.000,\"end\":1.600,\"added\":true,\"replaced\":\"\\\"are\\\"\","
               "\"replacedConfidence\":0.950,\"who\":\"P\"},"
               "{\"text\":\"um\",\"start\":2.000,\"end\":2.500,\"added\":true,\"replaced\":\"are the\"}"
               "]}\n");
}

TEST (AsrOutput, ErrorLineAndProgress)
{
    // The newline in the message is escaped, so the error still fills exactly one line.
    EXPECT_EQ (formatError ("bad \"file\"\n"), "{\"error\":\"bad \\\"file\\\"\\n\"}\n");

    char buffer[256] = {};
    auto* stream = fmemopen (buffer, sizeof (buffer), "w");
    ASSERT_NE (stream, nullptr);
    reportProgress (stream, 0.0, "loading");
    reportProgress (stream, 1.0 / 3.0, "transcribing");
    // Fractions outside 0 to 1 are clamped, so 1.7 prints as 1.000 and -0.2 as 0.000.
    reportProgress (stream, 1.7, "aligning");
    reportProgress (stream, -0.2, "x");
    // Closing flushes what the stream still holds, so the buffer is compared only afterwards.
    std::fclose (stream);
    EXPECT_STREQ (buffer, "progress 0.000 loading\nprogress 0.333 transcribing\nprogress 1.000 aligning\nprogress 0.000 x\n");
}

TEST (AsrOptions, CommandLine)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string asr, aligner, audio;
        int threads;
        bool complete;
    };
    // Without the option there are 4 threads, and values under 1 are raised to 1. Leading digits
    // count, so "6x" is 6, while "abc" ends up as 1. An option at the end with no value leaves a
    // path empty but sets threads to 1. The last of a repeated option wins, and names are
    // case-sensitive: "--ASR" and its "m" are both skipped.
    const Case cases[] = {
        { {}, "", "", "", 4, false },
        { { "--asr", "m", "--aligner", "a", "--audio", "x.wav" }, "m", "a", "x.wav", 4, true },
        { { "--audio", "x.wav", "stray", "--aligner", "a", "--asr", "m" }, "m", "a", "x.wav", 4, true },
        // An option takes the next argument whatever it looks like; the path after it is skipped.
        { { "--asr", "--audio", "x" }, "--audio", "", "", 4, false },
        { { "--asr", "m", "--aligner", "a", "--audio" }, "m", "a", "", 4, false },
        { { "--asr", "one", "--asr", "two", "--aligner", "a", "--audio", "x" }, "two", "a", "x", 4, true },
        { { "--ASR", "m", "--aligner", "a", "--audio", "x" }, "", "a", "x", 4, false },
        { { "--threads", "8" }, "", "", "", 8, false },
        { { "--threads", "0" }, "", "", "", 1, false },
        { { "--threads", "-3" }, "", "", "", 1, false },
        { { "--threads", "abc" }, "", "", "", 1, false },
        { { "--threads", "6x" }, "", "", "", 6, false },
        { { "--asr", "m", "--threads" }, "m", "", "", 1, false },
    };
    for (const auto& c : cases)
    {
        const auto options = parseCommandLine (c.arguments);
        // The joined arguments label a failure, since the cases share the same checks.
        std::string described;
        for (const auto& a : c.arguments)
            described += a + " ";
        EXPECT_EQ (options.asrPath, c.asr) << described;
        EXPECT_EQ (options.alignerPath, c.aligner) << described;
        EXPECT_EQ (options.audioPath, c.audio) << described;
        EXPECT_EQ (options.threads, c.threads) << described;
        EXPECT_EQ (options.isComplete(), c.complete) << described;
    }

    const auto options = parseCommandLine ({ "--language", "en", "--extra-words", "w.txt", "--turns", "t.txt" });
    EXPECT_EQ (options.language, "en");
    EXPECT_EQ (options.extraWordsPath, "w.txt");
    EXPECT_EQ (options.turnsPath, "t.txt");
}
} // namespace
} // namespace asr
