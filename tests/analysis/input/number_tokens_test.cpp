// The fast conversion of real tokens against the reference conversion: the
// same status and the same bits for every token.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "input/number_tokens.h"

namespace {

void expectSame(const std::string& token) {
    double a = 12345, b = 12345;
    const TokenStatus sa = parseRealToken(token.data(), token.data() + token.size(), a);
    const TokenStatus sb = parseRealTokenFast(token.data(), token.data() + token.size(), b);
    EXPECT_EQ(static_cast<int>(sb), static_cast<int>(sa)) << token;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << token << ": " << a << " vs " << b;
}

TEST(RealTokens, FastConversionAgreesOnEdgeCases) {
    const char* const tokens[] = {
        "0", "-0", "+0", "0.0", "-0.000e-5", "0e999999999999", "1", "+1", "-1", ".5", "5.", "+.5e+3", "-5.E-3",
        "00000000000000000000000001.5", "0.1000000000000000055511151231257827021181583404541015625",
        "2.2250738585072011e-308", "2.2250738585072012e-308", "2.2250738585072014e-308", "4.9406564584124654e-324",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-320", "-1e-310", "1e-400", "-1e-400",
        "1e-99999999999999999999", "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308",
        "1e308", "1e309", "-1e309", "1e99999999999999999999", "9007199254740993", "123456789012345678901234567890",
        "3.14159265358979323846264338327950288419716939937510582097494459", "1e23", "8.589973e9", "7.038531e-26",
        "", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "+-1", "--1", "inf", "-inf", "nan", "NaN", "0x10", "1 ",
        " 1", "1e5x", "1,5", "١"};
    for (const char* t : tokens) expectSame(t);
    std::string many(800, '7');
    expectSame(many);
    expectSame("0." + many + "e-10");
    expectSame(many + "e-1100");
}

TEST(RealTokens, FastConversionAgreesOnRandomTokens) {
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 40000; ++trial) {
        std::string t;
        if (rng() % 3 == 0) t += (rng() % 2) ? '-' : '+';
        const int whole = static_cast<int>(rng() % 20), fraction = static_cast<int>(rng() % 20);
        for (int i = 0; i < whole; ++i) t += static_cast<char>('0' + rng() % 10);
        if (fraction > 0 || whole == 0) {
            t += '.';
            for (int i = 0; i < fraction + (whole == 0); ++i) t += static_cast<char>('0' + rng() % 10);
        }
        if (rng() % 2) {
            t += (rng() % 2) ? 'e' : 'E';
            const int exponent = static_cast<int>(rng() % 700) - 350;
            t += std::to_string(exponent);
        }
        expectSame(t);
    }
}

// Tokens as dump writers print them: %g and fixed or exponent formats of
// random doubles of every size, the usual input of the reader.
TEST(RealTokens, FastConversionAgreesOnPrintedNumbers) {
    std::mt19937_64 rng(8);
    const char* const formats[] = {"%g", "%.3g", "%.8g", "%.12g", "%.15g", "%.17g", "%.6f", "%.3f", "%.10e", "%e"};
    char text[512];
    for (int trial = 0; trial < 100000; ++trial) {
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-30, 30)(rng));
        const double x = std::uniform_real_distribution<double>(-1, 1)(rng) * magnitude;
        std::snprintf(text, sizeof text, formats[trial % 10], x);
        expectSame(text);
    }
}

void expectSameInteger(const std::string& token) {
    int64_t a = 12345, b = 12345;
    const TokenStatus sa = parseIntegerToken(token.data(), token.data() + token.size(), a);
    const TokenStatus sb = parseIntegerTokenFast(token.data(), token.data() + token.size(), b);
    EXPECT_EQ(static_cast<int>(sb), static_cast<int>(sa)) << token;
    EXPECT_EQ(a, b) << token;
}

TEST(IntegerTokens, FastConversionAgrees) {
    const char* const tokens[] = {"0", "-0", "+0", "7", "-7", "+7", "000000000000000000000000000012",
                                  "999999999999999999", "-999999999999999999", "9223372036854775807",
                                  "-9223372036854775808", "9223372036854775808", "-9223372036854775809",
                                  "99999999999999999999", "", "+", "-", "1.0", "1e3", "12a", "a12", "--1", "+-1", " 1"};
    for (const char* t : tokens) expectSameInteger(t);
    std::mt19937_64 rng(9);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string t = (rng() % 3 == 0) ? "-" : (rng() % 5 == 0) ? "+" : "";
        const int digits = 1 + static_cast<int>(rng() % 21);
        for (int i = 0; i < digits; ++i) t += static_cast<char>('0' + rng() % 10);
        expectSameInteger(t);
    }
}

}  // namespace
