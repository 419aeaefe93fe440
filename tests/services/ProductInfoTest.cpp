#include "services/ProductInfo.h"

#include <gtest/gtest.h>

#include <regex>

TEST (ProductInfo, VersionIsADottedNumberFollowedByTheBuildId)
{
    // The update check compares the bare number part by part.
    EXPECT_TRUE (std::regex_match (versionNumber().toStdString(), std::regex (R"(\d+\.\d+\.\d+)"))) << versionNumber();
    EXPECT_EQ (versionText(), versionNumber() + " (2ve0035)");
    EXPECT_EQ (wavelot::detail::versionTextFor ({}), versionNumber());
    EXPECT_EQ (wavelot::detail::versionTextFor ("b1"), versionNumber() + " (b1)");
}
