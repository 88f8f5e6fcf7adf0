/*
 * Keeps a list of days, each with the set of scene paths recorded on it, and mirrors it in a text
 * file. The single instance loads the file when it is made; after that addScene changes the list
 * in memory and has save write the whole file again. Failures to find or open the file are silent:
 * load leaves the list empty and save returns.
 */
#include "scenehistory.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

#include "tenv.h"
#include "tsystem.h"

namespace {

std::function<TTime()> &historyClock() {
  static std::function<TTime()> c;
  return c;
}

// An empty function tests false, so without a replacement the system's time is used.
TTime now() { return historyClock() ? historyClock()() : TSystem::getCurrentTime(); }

bool sameDay(const TTime &a, const TTime &b) {
  return a.getYear() == b.getYear() && a.getMonth() == b.getMonth() && a.getDay() == b.getDay();
}

}  // namespace

void SceneHistory::setClock(std::function<TTime()> c) { historyClock() = std::move(c); }

SceneHistory &SceneHistory::instance() {
  static SceneHistory history;
  return history;
}

SceneHistory::SceneHistory() { load(); }

TFilePath SceneHistory::getHistoryFile() {
  return TEnv::getRootDir() + "env" + (TSystem::getUserName() + "_history.txt");
}

void SceneHistory::addScene(const TFilePath &path) {
  TTime today = now();
  Day *day = nullptr;
  for (auto &d : m_days)
    if (sameDay(d->date, today)) {
      day = d.get();
      break;
    }
  bool changed = false;
  if (!day) {
    m_days.push_back(std::make_unique<Day>(Day{today, {}}));
    day = m_days.back().get();
    // An eighth day pushes out the first, leaving seven. The pointer in day stays valid, since it
    // points to the Day on the heap and not into the vector.
    if (m_days.size() >= 8) m_days.erase(m_days.begin());
    changed = true;
  }
  // The insertion reports false for a path already recorded today, which spares rewriting the
  // file.
  if (day->scenes.insert(path).second) changed = true;
  if (changed) save();
}

std::string SceneHistory::getDayLabel(const TTime &date) {
  TTime today = now();
  if (sameDay(date, today)) return "today";
  if (sameDay(date, today - TDeltaTime::day)) return "yesterday";
  return date.getFormattedString("%b %d");
}

void SceneHistory::save() const {
  TFilePath file;
  try {
    file = getHistoryFile();
  } catch (...) {
    return;
  }
  std::ofstream out(file.getString(), std::ios::trunc);
  if (!out) return;
  for (auto &d : m_days)
    for (const TFilePath &p : d->scenes)
      out << d->date.getDay() << ' ' << d->date.getMonth() << ' ' << d->date.getYear() << ' '
          << p.getString() << '\n';
}

void SceneHistory::load() {
  m_days.clear();
  std::ifstream in;
  try {
    in.open(getHistoryFile().getString());
  } catch (...) {
    return;
  }
  if (!in) return;
  std::vector<std::unique_ptr<Day>> days;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int day = 0, month = 0, year = 0;
    if (!(fields >> day >> month >> year)) continue;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 9999) continue;
    std::string rest;
    // The path is the rest of the line, so it may contain spaces; only whitespace around it is
    // trimmed, including the '\r' of a CRLF line end.
    std::getline(fields, rest);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r' || rest.back() == '\n'))
      rest.pop_back();
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    rest = rest.substr(start);
    // Paths longer than the reader's buffer are skipped, not cut.
    if (rest.size() > 2047) continue;
    TTime date(year, month, day);
    Day *target = nullptr;
    // Lines of one date need not be adjacent: they are gathered into one Day.
    for (auto &d : days)
      if (sameDay(d->date, date)) target = d.get();
    if (!target) {
      days.push_back(std::make_unique<Day>(Day{date, {}}));
      target = days.back().get();
    }
    target->scenes.insert(TFilePath(rest));
  }
  // Year weighs first, then month, then day, so 31 12 2023 comes before 1 1 2024. getItem and the
  // removal in addScene count on the oldest day being first.
  std::stable_sort(days.begin(), days.end(), [](const auto &a, const auto &b) {
    return std::make_tuple(a->date.getYear(), a->date.getMonth(), a->date.getDay()) <
           std::make_tuple(b->date.getYear(), b->date.getMonth(), b->date.getDay());
  });
  m_days = std::move(days);
}
