#include <gtest/gtest.h>

#include "driver.h"
#include "input/frame_source.h"

namespace {

TEST(ConvertArgument, ReadsLeadingDecimalInteger) {
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        {"42", 42},          {"  \t\n7", 7},  {"+5", 5},         {"-12", -12},
        {"12abc", 12},       {"abc", 0},      {"", 0},           {"-", 0},
        {"1e3", 1},          {"0x10", 0},     {" - 3", 0},       {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},     {"000000000000000000000000009", 9},
    };
    for (const auto& c : cases) {
        int32_t v = -99;
        EXPECT_TRUE(convertArgument(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(ConvertArgument, RefusesValuesBeyondThirtyTwoBits) {
    for (const char* text : {"2147483648", "-2147483649", "99999999999999999999999", " +3000000000x"}) {
        int32_t v = 0;
        EXPECT_FALSE(convertArgument(text, v)) << text;
    }
}

TEST(FrameFileName, FollowsFrameNumberAndStep) {
    struct Case { int32_t f, deltaT; const char* name; };
    const Case cases[] = {
        {0, 1000, "run/dump.0"},    {0, 7, "run/dump.0"},        {2, 1000, "run/dump.2000"},
        {1, 100, "run/dump.100"},   {13, 10000, "run/dump.130000"}, {1, 500, ""},
        {1, 0, ""},                 {-1, 1000, ""},              {2147483647, 100, "run/dump.214748364700"},
    };
    for (const auto& c : cases) EXPECT_EQ(frameFileName("run/dump.", c.f, c.deltaT), c.name) << c.f << " " << c.deltaT;
}

}  // namespace
