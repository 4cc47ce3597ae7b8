/*
 * Builds the four trigger-detail pages on one stack, in the fixed order once, daily, weekly,
 * monthly, and moves trigger values to and from them. ShowKind picks the page by that order. Load
 * fills the page of a trigger's kind, and Store reads one page back over a copy of a base trigger,
 * so fields that page doesn't cover keep the base's values. Weekdays and months are checkboxes
 * that each carry their bit in a "mask" property, so loading and storing reduce to AND and OR on
 * the trigger's bit sets. Only those checkboxes raise Changed, and IsComplete checks that at least
 * one of them is ticked.
 */
#include "ui/forms/TriggerPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace kestrin {
namespace {

// Index is the weekday bit: Sunday 0 through Saturday 6, the numbering used by the masks and the
// weekday combo.
const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

// Converts field by field between the trigger's date and Qt's date, with month and day both
// counted from 1.
QDate ToQDate(const TTaskDate& d) {
    return QDate(d.Year, d.Month, d.Day);
}
TTaskDate FromQDate(const QDate& d) {
    return {d.year(), d.month(), d.day()};
}

// New time and date editors start at the current time and today, so an unloaded panel proposes
// now.
QTimeEdit* TimeEdit(QWidget* parent, const char* name) {
    auto* edit = new QTimeEdit(QTime::currentTime(), parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("HH:mm");
    edit->setAccessibleName("Start time");
    return edit;
}

QDateEdit* DateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setAccessibleName("Start date");
    return edit;
}

// Every spin box starts at 1, so an interval or day of month can't be set to 0 through the panel.
QSpinBox* Spin(QWidget* parent, const char* name, int max, const QString& accessible) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(1, max);
    spin->setAccessibleName(accessible);
    return spin;
}

} // namespace

TTriggerPanels::TTriggerPanels(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("pcTriggerDetails");
    // Once.
    auto* once = new QWidget(this);
    once->setObjectName("pnlOnce");
    auto* onceForm = new QFormLayout(once);
    FOnceTime = TimeEdit(once, "dtpOnceTime");
    FOnceDate = DateEdit(once, "dtpOnceDate");
    onceForm->addRow("Start &time:", FOnceTime);
    onceForm->addRow("Start &date:", FOnceDate);
    addWidget(once);

    // Daily.
    auto* daily = new QWidget(this);
    daily->setObjectName("pnlDaily");
    auto* dailyForm = new QFormLayout(daily);
    FDailyTime = TimeEdit(daily, "dtpDailyTime");
    dailyForm->addRow("Start &time:", FDailyTime);
    FEveryDay = new QRadioButton("Every d&ay", daily);
    FEveryDay->setObjectName("rbEveryDay");
    FEveryDay->setChecked(true);
    FEveryN = new QRadioButton("&Every", daily);
    FEveryN->setObjectName("rbEveryNDays");
    // Day intervals go up to 255.
    FDays = Spin(daily, "seDays", 255, "Every n days");
    auto* everyRow = new QHBoxLayout;
    everyRow->addWidget(FEveryN);
    everyRow->addWidget(FDays);
    everyRow->addWidget(new QLabel("days", daily));
    everyRow->addStretch();
    dailyForm->addRow(FEveryDay);
    dailyForm->addRow(everyRow);
    FDailyDate = DateEdit(daily, "dtpDailyDate");
    dailyForm->addRow("Start &date:", FDailyDate);
    addWidget(daily);

    // Weekly.
    auto* weekly = new QWidget(this);
    weekly->setObjectName("pnlWeekly");
    auto* weeklyForm = new QFormLayout(weekly);
    FWeeks = Spin(weekly, "seWeeks", 52, "Every n weeks");
    auto* weeksRow = new QHBoxLayout;
    weeksRow->addWidget(FWeeks);
    weeksRow->addWidget(new QLabel("weeks", weekly));
    weeksRow->addStretch();
    weeklyForm->addRow("Every", weeksRow);
    FWeeklyTime = TimeEdit(weekly, "dtpWeeklyTime");
    weeklyForm->addRow("Start &time:", FWeeklyTime);
    auto* dayGrid = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        auto* box = new QCheckBox(DayNames[i], weekly);
        box->setObjectName(QString("cbWeekDay%1").arg(DayNames[i]));
        // Bit i for day i, for example Sunday 1, Wednesday 8, Saturday 64; the grid puts four per
        // row, so Thursday (i 4) starts row 1.
        box->setProperty("mask", 1u << i);
        // Ticking or unticking a weekday, like a month below, raises Changed so the host can
        // recheck IsComplete.
        connect(box, &QCheckBox::toggled, this, &TTriggerPanels::Changed);
        dayGrid->addWidget(box, i / 4, i % 4);
        FWeekDays.push_back(box);
    }
    weeklyForm->addRow(dayGrid);
    addWidget(weekly);

    // Monthly.
    auto* monthly = new QWidget(this);
    monthly->setObjectName("pnlMonthly");
    auto* monthlyForm = new QFormLayout(monthly);
    FMonthlyTime = TimeEdit(monthly, "dtpMonthlyTime");
    monthlyForm->addRow("Start &time:", FMonthlyTime);
    FByDay = new QRadioButton("&Day", monthly);
    FByDay->setObjectName("rbMonthDay");
    FByDay->setChecked(true);
    FDayOfMonth = Spin(monthly, "seMonthDay", 31, "Day of the month");
    auto* dayRow = new QHBoxLayout;
    dayRow->addWidget(FByDay);
    dayRow->addWidget(FDayOfMonth);
    dayRow->addStretch();
    monthlyForm->addRow(dayRow);
    FByWeekday = new QRadioButton("T&he", monthly);
    FByWeekday->setObjectName("rbMonthWeekday");
    FWhichWeek = new QComboBox(monthly);
    FWhichWeek->setObjectName("cbbWhichWeek");
    // The combo index plus one is the trigger's WhichWeek, from 1 (first) to 5 (last).
    FWhichWeek->addItems({"First", "Second", "Third", "Forth", "Last"});
    FWhichWeek->setAccessibleName("Week of the month");
    FWeekday = new QComboBox(monthly);
    FWeekday->setObjectName("cbbWeekday");
    // Combo index equals the weekday bit number, as with the checkboxes.
    for (const char* day : DayNames) {
        FWeekday->addItem(day);
    }
    FWeekday->setAccessibleName("Day of the week");
    auto* theRow = new QHBoxLayout;
    theRow->addWidget(FByWeekday);
    theRow->addWidget(FWhichWeek);
    theRow->addWidget(FWeekday);
    theRow->addStretch();
    monthlyForm->addRow(theRow);
    auto* monthBox = new QGroupBox("Of the months:", monthly);
    auto* monthGrid = new QGridLayout(monthBox);
    for (int i = 0; i < 12; ++i) {
        auto* box = new QCheckBox(MonthNames[i], monthBox);
        box->setObjectName(QString("cbMonth%1").arg(MonthNames[i]));
        // Months use bit i for month i plus one, for example January 1 and December 2048. Every
        // month starts ticked.
        box->setProperty("mask", 1u << i);
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &TTriggerPanels::Changed);
        monthGrid->addWidget(box, i / 4, i % 4);
        FMonths.push_back(box);
    }
    monthlyForm->addRow(monthBox);
    addWidget(monthly);

    // Qt counts Monday 1 to Sunday 7, so modulo 7 gives Sunday 0 and Monday 1, matching DayNames.
    // Today's weekday is ticked and today's day of month is proposed as defaults.
    const int today = QDate::currentDate().dayOfWeek() % 7; // Sunday 0
    FWeekDays[static_cast<std::size_t>(today)]->setChecked(true);
    FDayOfMonth->setValue(QDate::currentDate().day());
}

// Page indexes follow the addWidget order above. Both monthly kinds share page 3, and any other
// type leaves the current page as it is.
void TTriggerPanels::ShowKind(TTriggerType type) {
    switch (type) {
    case TTriggerType::Once:
        setCurrentIndex(0);
        break;
    case TTriggerType::Daily:
        setCurrentIndex(1);
        break;
    case TTriggerType::Weekly:
        setCurrentIndex(2);
        break;
    case TTriggerType::MonthlyDate:
    case TTriggerType::MonthlyDow:
        setCurrentIndex(3);
        break;
    default:
        break;
    }
}

// Only the page of the trigger's kind is written; the other pages keep what they held.
void TTriggerPanels::Load(const TTaskTrigger& t) {
    const QTime time(t.StartHour, t.StartMinute);
    ShowKind(t.Type);
    switch (t.Type) {
    case TTriggerType::Once:
        FOnceTime->setTime(time);
        FOnceDate->setDate(ToQDate(t.BeginDate));
        break;
    case TTriggerType::Daily:
        FDailyTime->setTime(time);
        (t.Interval <= 1 ? FEveryDay : FEveryN)->setChecked(true);
        FDays->setValue(t.Interval);
        FDailyDate->setDate(ToQDate(t.BeginDate));
        break;
    case TTriggerType::Weekly:
        FWeeklyTime->setTime(time);
        FWeeks->setValue(t.Interval);
        for (auto* box : FWeekDays) {
            box->setChecked((t.DaysOfWeek & box->property("mask").toUInt()) != 0);
        }
        break;
    case TTriggerType::MonthlyDate:
    case TTriggerType::MonthlyDow:
        FMonthlyTime->setTime(time);
        for (auto* box : FMonths) {
            box->setChecked((t.Months & box->property("mask").toUInt()) != 0);
        }
        if (t.Type == TTriggerType::MonthlyDate) {
            FByDay->setChecked(true);
            // The panel shows one day of month, the lowest set bit: with days 5 and 20 set it
            // shows 5.
            for (int d = 1; d <= 31; ++d) {
                if (t.DaysOfMonth & (1u << (d - 1))) {
                    FDayOfMonth->setValue(d);
                    break;
                }
            }
        } else {
            FByWeekday->setChecked(true);
            // WhichWeek outside 1 to 5 is clamped first, so 0 shows "First" (index 0) and 7 shows
            // "Last" (index 4). Then the lowest set weekday bit is shown.
            FWhichWeek->setCurrentIndex(std::clamp(t.WhichWeek, 1, 5) - 1);
            for (int d = 0; d < 7; ++d) {
                if (t.DaysOfWeek & (1u << d)) {
                    FWeekday->setCurrentIndex(d);
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
}

// Weekly and monthly pages have no date editor, so those triggers begin today; once and daily take
// the page's date instead.
TTaskTrigger TTriggerPanels::Store(TTriggerType type, const TTaskTrigger& base) const {
    TTaskTrigger t = base;
    t.Type = type;
    t.BeginDate = FromQDate(QDate::currentDate());
    const auto setTime = [&](const QTimeEdit* edit) {
        t.StartHour = edit->time().hour();
        t.StartMinute = edit->time().minute();
    };
    switch (type) {
    case TTriggerType::Once:
        setTime(FOnceTime);
        t.BeginDate = FromQDate(FOnceDate->date());
        break;
    case TTriggerType::Daily:
        setTime(FDailyTime);
        t.BeginDate = FromQDate(FDailyDate->date());
        // "Every day" stores interval 1 whatever the spin box holds.
        t.Interval = FEveryDay->isChecked() ? 1 : FDays->value();
        break;
    case TTriggerType::Weekly:
        setTime(FWeeklyTime);
        t.Interval = FWeeks->value();
        // The day and month sets are rebuilt from scratch, so unticked boxes clear their bits in
        // the base.
        t.DaysOfWeek = 0;
        for (const auto* box : FWeekDays) {
            t.DaysOfWeek |= box->isChecked() ? box->property("mask").toUInt() : 0u;
        }
        break;
    case TTriggerType::MonthlyDate:
    case TTriggerType::MonthlyDow:
        setTime(FMonthlyTime);
        t.Months = 0;
        for (const auto* box : FMonths) {
            t.Months |= box->isChecked() ? box->property("mask").toUInt() : 0u;
        }
        // For either monthly type the radio buttons decide. Choosing "The" with third and Tuesday
        // gives MonthlyDow, WhichWeek 3 and DaysOfWeek 4. Choosing a day of 15 gives MonthlyDate
        // with DaysOfMonth 1u << 14.
        if (FByWeekday->isChecked()) {
            t.Type = TTriggerType::MonthlyDow;
            t.WhichWeek = FWhichWeek->currentIndex() + 1;
            t.DaysOfWeek = 1u << FWeekday->currentIndex();
        } else {
            t.Type = TTriggerType::MonthlyDate;
            t.DaysOfMonth = 1u << (FDayOfMonth->value() - 1);
        }
        break;
    default:
        break;
    }
    return t;
}

// Once and daily pages always count as complete; weekly needs a ticked day and monthly a ticked
// month.
bool TTriggerPanels::IsComplete(TTriggerType type) const {
    const auto anyTicked = [](const std::vector<QCheckBox*>& boxes) {
        return std::any_of(boxes.begin(), boxes.end(), [](const QCheckBox* b) { return b->isChecked(); });
    };
    switch (type) {
    case TTriggerType::Weekly:
        return anyTicked(FWeekDays);
    case TTriggerType::MonthlyDate:
    case TTriggerType::MonthlyDow:
        return anyTicked(FMonths);
    default:
        return true;
    }
}

} // namespace kestrin
