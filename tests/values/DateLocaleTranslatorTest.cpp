/*
 * Checks that the translator takes its AM/PM designators and short month names from the process
 * locale or from given regional settings, and how it matches, replaces and numbers them.
 * TranslatorFor sets LC_ALL only while a translator is built, so each instance keeps the lists of
 * the locale in force at its construction.
 */
#include "values/DateLocaleTranslator.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::TScopedEnv;

// The scoped variable is restored as the function returns, so the lists must already have been
// captured by the constructor for the later checks to pass.
TDateLocaleTranslator TranslatorFor(const char* locale) {
    const TScopedEnv env("LC_ALL", std::string(locale));
    return TDateLocaleTranslator();
}

TEST(DateLocaleTranslatorTest, ListsComeFromTheLocale) {
    const auto english = TranslatorFor("en_US.UTF-8");
    EXPECT_EQ(english.LocalAmPm()[0], "AM");
    EXPECT_EQ(english.LocalAmPm()[1], "PM");
    EXPECT_EQ(english.LocalMonths()[9], "Oct");

    const auto german = TranslatorFor("de_DE.UTF-8");
    EXPECT_EQ(german.LocalAmPm()[0], "");
    EXPECT_EQ(german.LocalMonths()[2], "M\xC3\xA4r");
    EXPECT_FALSE(german.HasLocalAmPm("10:30 AM")) << "an empty designator never counts";
    EXPECT_TRUE(german.HasLocalMonth("5. Okt 2019"));
    EXPECT_FALSE(german.HasLocalMonth("5 okt 2019")) << "names are compared in exact case";
    // Only local month names become lower-case English abbreviations; other words such as "bis"
    // pass through unchanged.
    EXPECT_EQ(german.TranslateMonth("1. Mai bis 3. Okt"), "1. may bis 3. oct");
    EXPECT_EQ(german.MonthNumber("Dez"), "12");
    EXPECT_EQ(german.MonthNumber("M\xC3\xA4r"), "3");

    const auto french = TranslatorFor("fr_FR.UTF-8");
    EXPECT_EQ(french.TranslateMonth("1 f\xC3\xA9vr. 2019"), "1 feb 2019");
    EXPECT_EQ(french.MonthNumber("ao\xC3\xBBt"), "8");
}

TEST(DateLocaleTranslatorTest, OperationsOnOtherDesignators) {
    TRegionalSettings regional;
    regional.TimeAMString = "vorm.";
    regional.TimePMString = "nachm.";
    regional.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    const TDateLocaleTranslator translator(regional);
    EXPECT_TRUE(translator.HasLocalAmPm("10:00 nachm."));
    EXPECT_FALSE(translator.HasLocalAmPm("10:00 Nachm."));
    // Only the first occurrence of each designator is replaced.
    EXPECT_EQ(translator.TranslateAmPm("vorm. vorm. nachm. nachm."), "AM vorm. PM nachm.");
    EXPECT_EQ(translator.TranslateAmPm("10:00"), "10:00");
    // As with the designators, only the first "Mrz" is replaced and the second keeps its local
    // form.
    EXPECT_EQ(translator.TranslateMonth("3 Mrz - 4 Mrz"), "3 mar - 4 Mrz");
    // MonthNumber accepts the English abbreviation in any case as well as the exact local name,
    // and returns unknown text unchanged.
    EXPECT_EQ(translator.MonthNumber("OCT"), "10");
    EXPECT_EQ(translator.MonthNumber("Okt"), "10");
    EXPECT_EQ(translator.MonthNumber("xyz"), "xyz");
}

} // namespace
} // namespace kestrin
