#pragma once
// Calendar time in the local time zone, to the second.
#include <ctime>
#include <string>

// A span of time; negative spans count backwards.
class TDeltaTime {
public:
  explicit constexpr TDeltaTime(long long seconds = 0) : m_seconds(seconds) {}
  constexpr long long getSeconds() const { return m_seconds; }

  static const TDeltaTime second, minute, hour, day;

private:
  long long m_seconds;
};

class TTime {
public:
  // The start of the epoch.
  TTime() = default;
  // A local date and time; month 1 to 12, day 1 to 31. Values out of range
  // carry over (month 13 is January of the next year).
  TTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  static TTime current();
  static TTime fromTimeT(std::time_t t);

  int getYear() const;
  int getMonth() const;  // 1 to 12
  int getDay() const;    // day of the month, 1 to 31
  int getHour() const;
  int getMinutes() const;
  int getSeconds() const;
  std::time_t toTimeT() const { return m_time; }

  // strftime formatting in the C locale: "%b %d" gives "Dec 14".
  std::string getFormattedString(const std::string &format) const;

  // Shifts by calendar fields, so a day is a calendar day across
  // daylight-saving changes.
  TTime operator+(const TDeltaTime &delta) const;
  TTime operator-(const TDeltaTime &delta) const { return *this + TDeltaTime(-delta.getSeconds()); }

  friend bool operator==(const TTime &a, const TTime &b) { return a.m_time == b.m_time; }
  friend bool operator!=(const TTime &a, const TTime &b) { return a.m_time != b.m_time; }
  friend bool operator<(const TTime &a, const TTime &b) { return a.m_time < b.m_time; }

private:
  std::tm local() const;
  std::time_t m_time = 0;
};
