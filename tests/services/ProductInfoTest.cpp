#include "services/ProductInfo.h"

#include <gtest/gtest.h>

#include <regex>

TEST (ProductInfo, VersionIsADottedNumberFollowedByTheBuildId)
{
    // The update check compares the bare number part by part.
    EXPECT_TRUE (std::regex_match (versionNumber().toStdString(), std::regex (R"(\d+\.\d+\.\d+)"))) << versionNumber();
    // The build id follows in brackets: letters and digits, never empty.
    const auto text = versionText();
    ASSERT_TRUE (text.startsWith (versionNumber() + " (")) << text;
    ASSERT_TRUE (text.endsWith (")")) << text;
    const auto buildId = text.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
    EXPECT_TRUE (std::regex_match (buildId.toStdString(), std::regex (R"([0-9A-Za-z]+)"))) << text;
    EXPECT_EQ (text, wavelot::detail::versionTextFor (buildId));
    EXPECT_EQ (wavelot::detail::versionTextFor ({}), versionNumber());
    EXPECT_EQ (wavelot::detail::versionTextFor ("b1"), versionNumber() + " (b1)");
}

TEST (ProductInfo, CreditsNameWhatIsBuiltInAndNothingElse)
{
    const auto credits = creditsText();
    EXPECT_EQ (juce::StringArray::fromLines (credits).size(), 4) << credits;

    // The libraries the editor links and the speech engine its worker runs.
    for (const char* builtIn : { "JUCE", "LAME", "FFmpeg", "FLAC", "Ogg Vorbis", "PocketSphinx" })
        EXPECT_TRUE (credits.contains (builtIn)) << builtIn << " is built in:\n" << credits;

    // Speech engines and tools that are no part of this build.
    for (const char* absent : { "Qwen", "Whisper", "whisper.cpp", "sherpa", "ONNX", "DeepFilterNet" })
        EXPECT_FALSE (credits.containsIgnoreCase (absent)) << absent << " is not built in:\n" << credits;

    // No font is built in: the wordmark and the windows draw in the
    // system's DejaVu Sans.
    EXPECT_FALSE (credits.containsIgnoreCase ("font")) << credits;
}
