// The keys of the root's column pegbars taken before and after a change:
// the columns whose keys the change made, took away or changed, and those
// keys given back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "columnkeys.h"
#include "tapplication.h"
#include "tpegbarimp.h"
#include "tscenemodel.h"
#include "txsheet.h"

namespace {

TXsheet *root() { return TApplication::instance()->getScene().getParentXsheet(); }

PegbarKeyframe keyAt(double x) {
  PegbarKeyframe k;
  k.m_values[PegbarKeyframe::X] = x;
  k.m_values[PegbarKeyframe::SX] = k.m_values[PegbarKeyframe::SY] = 1;
  return k;
}

// Column pegbar `column` keyed at `frame` with x = `x`; no keys for x < 0.
void keyColumn(int column, int frame, double x) {
  TPegbar *pegbar = root()->getPegbar(TPegbarId::getColumnId(column));
  std::map<int, PegbarKeyframe> keys;
  pegbar->getKeyframes(keys);
  for (const auto &key : keys) pegbar->removeKeyframe(key.first);
  if (x >= 0) pegbar->setKeyframe(frame, keyAt(x));
}

// The keys of the column pegbars 1 to 4 as "column:frame=x".
std::string keysText() {
  std::string out;
  for (int c = 1; c <= 4; ++c) {
    TPegbarImp *pegbar = root()->findPegbar(TPegbarId::getColumnId(c));
    std::map<int, PegbarKeyframe> keys;
    if (pegbar) pegbar->getKeyframes(keys);
    for (const auto &[frame, key] : keys)
      out += " " + std::to_string(c) + ":" + std::to_string(frame) + "=" +
             std::to_string(int(key.m_values[PegbarKeyframe::X]));
  }
  return out;
}

}  // namespace

// Columns 1 to 4 keyed before and after a change of column 2's keys: a
// column keyed on one side only, on both with other keys (at the same
// frame or another), on both the same. The changed ones are found either
// way round, and the keys before come back.
TEST(ColumnKeys, FindsAndGivesBackTheColumnsWhoseKeysChanged) {
  struct Case {
    const char *what;
    int frame;
    double before, after;  // x of the key of column 2; -1: no keys
    bool changed;
  };
  const Case cases[] = {{"keyed before only", 3, 5, -1, true},
                        {"keyed after only", 3, -1, 5, true},
                        {"keyed on both sides, other values", 3, 5, 7, true},
                        {"keyed on both sides, another frame", 4, 5, 5, true},
                        {"keyed on both sides the same", 3, 5, 5, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TApplication::instance()->resetScene();
    keyColumn(1, 0, 1);
    keyColumn(2, 3, c.before);
    keyColumn(4, 2, 9);
    const std::string before = keysText();
    const ColumnKeys was = ColumnKeys::read();
    keyColumn(2, c.frame, c.after);
    const ColumnKeys now = ColumnKeys::read();
    EXPECT_EQ(was.changedColumns(now), c.changed ? std::vector<int>{2} : std::vector<int>{});
    EXPECT_EQ(now.changedColumns(was), c.changed ? std::vector<int>{2} : std::vector<int>{});
    was.restore();
    EXPECT_EQ(keysText(), before);
  }
  TApplication::instance()->resetScene();
}
