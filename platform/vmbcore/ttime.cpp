/*
 * Stores a time_t and turns it into local calendar fields at each query. The way back is mktime,
 * which carries out-of-range fields over and works out daylight saving.
 */
#include "ttime.h"

#include <locale.h>
#include <time.h>

const TDeltaTime TDeltaTime::second(1);
const TDeltaTime TDeltaTime::minute(60);
const TDeltaTime TDeltaTime::hour(3600);
const TDeltaTime TDeltaTime::day(86400);

TTime::TTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  m_time = std::mktime(&fields);
}

TTime TTime::current() { return fromTimeT(std::time(nullptr)); }

TTime TTime::fromTimeT(std::time_t t) {
  TTime time;
  time.m_time = t;
  return time;
}

std::tm TTime::local() const {
  std::tm fields{};
  localtime_r(&m_time, &fields);
  return fields;
}

int TTime::getYear() const { return local().tm_year + 1900; }
int TTime::getMonth() const { return local().tm_mon + 1; }
int TTime::getDay() const { return local().tm_mday; }
int TTime::getHour() const { return local().tm_hour; }
int TTime::getMinutes() const { return local().tm_min; }
int TTime::getSeconds() const { return local().tm_sec; }

std::string TTime::getFormattedString(const std::string &format) const {
  std::tm fields = local();
  // strftime follows the global locale; month names are wanted in English.
  locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  char buffer[256];
  // The result is 0 when the text does not fit in the buffer, which gives an empty string.
  size_t n = c ? strftime_l(buffer, sizeof buffer, format.c_str(), &fields, c)
               : std::strftime(buffer, sizeof buffer, format.c_str(), &fields);
  if (c) freelocale(c);
  return std::string(buffer, n);
}

TTime TTime::operator+(const TDeltaTime &delta) const {
  std::tm fields = local();
  long long seconds = delta.getSeconds();
  // The division rounds towards zero, so both parts keep the sign: 90000 s is 1 day and 3600 s,
  // -90000 s is -1 day and -3600 s.
  long long days = seconds / 86400;
  fields.tm_mday += (int)days;
  fields.tm_sec += (int)(seconds - days * 86400);
  // Makes mktime work out daylight saving for the new date; keeping the old date's flag could
  // shift the hour.
  fields.tm_isdst = -1;
  return fromTimeT(std::mktime(&fields));
}
