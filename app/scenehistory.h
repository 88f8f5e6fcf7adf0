#pragma once
// The scenes the user loaded or saved, per day, for the last seven days on
// which anything was recorded; kept in root/"env"/<login>"_history.txt",
// one line "day month year path" per day and scene. GUI thread only.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tfilepath.h"
#include "ttime.h"

class SceneHistory {
public:
  struct Day {
    TTime date;  // only year, month and day are compared
    std::set<TFilePath> scenes;
  };

  // Made on first use (reading the file).
  static SceneHistory &instance();

  // Records the path under today's date; rewrites the file on a change.
  void addScene(const TFilePath &path);
  int getDayCount() const { return int(m_days.size()); }
  // 0 is the oldest day.
  Day *getItem(int index) const { return m_days[size_t(index)].get(); }
  // "today", "yesterday", or the date as "%b %d".
  static std::string getDayLabel(const TTime &date);

  // Reads the file again (malformed lines are skipped).
  void load();
  void save() const;

  // The clock (TSystem::getCurrentTime by default); null restores it.
  static void setClock(std::function<TTime()> clock);
  static TFilePath getHistoryFile();

private:
  SceneHistory();
  std::vector<std::unique_ptr<Day>> m_days;
};
