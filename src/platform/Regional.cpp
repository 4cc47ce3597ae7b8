#include "platform/Regional.h"

#include "platform/TextConv.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace kestrin {

namespace {

struct TLocaleHandle {
    locale_t Handle;
    TLocaleHandle() : Handle(::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr))) {
        if (Handle == static_cast<locale_t>(nullptr)) {
            Handle = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        }
    }
    ~TLocaleHandle() {
        if (Handle != static_cast<locale_t>(nullptr)) {
            ::freelocale(Handle);
        }
    }
    TLocaleHandle(const TLocaleHandle&) = delete;
    TLocaleHandle& operator=(const TLocaleHandle&) = delete;

    // Locale texts come in the locale's own character set; the program works in UTF-8.
    std::string Info(nl_item item) const {
        const char* text = ::nl_langinfo_l(item, Handle);
        return text ? EightBitToUtf8(text) : std::string();
    }
};

} // namespace

TRegionalSettings TRegionalSettings::FromEnvironment() {
    TRegionalSettings settings;
    const TLocaleHandle locale;
    if (locale.Handle == static_cast<locale_t>(nullptr)) {
        return settings;
    }
    if (std::string sep = locale.Info(RADIXCHAR); !sep.empty()) {
        settings.DecimalSeparator = sep;
    }
    settings.ThousandSeparator = locale.Info(THOUSEP);
    settings.TimeAMString = locale.Info(AM_STR);
    settings.TimePMString = locale.Info(PM_STR);
    for (int m = 0; m < 12; ++m) {
        settings.ShortMonthNames[m] = locale.Info(static_cast<nl_item>(ABMON_1 + m));
        settings.LongMonthNames[m] = locale.Info(static_cast<nl_item>(MON_1 + m));
    }
    settings.LanguageName = locale.Info(_NL_IDENTIFICATION_LANGUAGE);
    if (settings.LanguageName.empty()) {
        settings.LanguageName = "English"; // the C and POSIX locales speak English but do not say so
    }
    settings.LocaleName = locale.Info(_NL_LOCALE_NAME(LC_CTYPE));
    return settings;
}

} // namespace kestrin
