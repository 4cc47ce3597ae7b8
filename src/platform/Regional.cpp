/*
 * Reads regional settings through a locale object of its own, made with newlocale from the
 * environment and falling back to "C", and queries it with nl_langinfo_l so the process-wide
 * locale is never switched. Each text comes back through EightBitToUtf8. The time separator is
 * taken from the locale's time format by scanning its conversions.
 */
#include "platform/Regional.h"

#include "platform/TextConv.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

namespace kestrin {

namespace {

// Owns a locale_t for its lifetime; Handle stays null only when both the environment locale and
// "C" fail to load, and FromEnvironment then keeps the defaults.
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

/// The text between the hour and the minute conversion of a strftime time format ("%H:%M:%S"
/// gives ":"); the composite conversions %T, %R and %r all use ":".
std::string TimeSeparatorOf(std::string_view format) {
    // Stops one short of the end because a lone '%' in the last byte has no conversion to read.
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        std::size_t c = i + 1;
        // Skips modifier and padding flags, so "%-H" or "%OH" is still seen as an hour conversion.
        while (c < format.size() &&
               (format[c] == 'E' || format[c] == 'O' || format[c] == '-' || format[c] == '_' ||
                format[c] == '0' || format[c] == '^' || format[c] == '#')) {
            ++c;
        }
        if (c >= format.size()) {
            break;
        }
        const char conv = format[c];
        if (conv == 'T' || conv == 'R' || conv == 'r') {
            return ":";
        }
        if (conv == 'H' || conv == 'I' || conv == 'k' || conv == 'l') {
            // The separator is everything up to the next '%', so "%H.%M" gives "."; an hour
            // conversion last in the format, or followed straight by '%', gives ":".
            const std::size_t next = format.find('%', c + 1);
            if (next != std::string_view::npos && next > c + 1) {
                return std::string(format.substr(c + 1, next - c - 1));
            }
            return ":";
        }
        i = c;
    }
    return ":";
}

} // namespace

TRegionalSettings TRegionalSettings::FromEnvironment() {
    TRegionalSettings settings;
    const TLocaleHandle locale;
    if (locale.Handle == static_cast<locale_t>(nullptr)) {
        return settings;
    }
    // An empty radix character keeps the default ".".
    if (std::string sep = locale.Info(RADIXCHAR); !sep.empty()) {
        settings.DecimalSeparator = sep;
    }
    settings.ThousandSeparator = locale.Info(THOUSEP);
    settings.TimeAMString = locale.Info(AM_STR);
    settings.TimePMString = locale.Info(PM_STR);
    settings.TimeSeparator = TimeSeparatorOf(locale.Info(T_FMT));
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
