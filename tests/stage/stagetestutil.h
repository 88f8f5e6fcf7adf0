#pragma once
// Sheets, levels and a recording visitor for the stage tests.
#include <map>
#include <string>
#include <vector>

#include "onionskinmask.h"
#include "stage.h"
#include "tlevel.h"
#include "tpegbar.h"
#include "tvectorimage.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"

namespace stagetest {

// A level whose frames 1..count are distinct empty vector images.
struct Level {
  TLevelP level = new TLevel();
  TXshLevelP xl;
  explicit Level(const std::wstring &name, int count = 0) {
    xl = new TXshLevel(name, level);
    for (int f = 1; f <= count; ++f) add(f, new TVectorImage());
  }
  TImage *add(int frame, TImage *image) {
    level->setFrame(TFrameId(frame), TImageP(image));
    return image;
  }
  TImage *image(int frame) const { return level->frame(TFrameId(frame)).getPointer(); }
  TXshCell cell(int frame) const { return TXshCell(xl, TFrameId(frame)); }
};

// Keys the pegbar at frame 0 (constant over all frames).
inline void place(TXsheet *sheet, const TPegbarId &id, double x, double y, double z = 0,
                  double scale = 1, double rot = 0) {
  PegbarKeyframe k;
  k.m_values[PegbarKeyframe::Rot] = rot;
  k.m_values[PegbarKeyframe::X] = x;
  k.m_values[PegbarKeyframe::Y] = y;
  k.m_values[PegbarKeyframe::Z] = z;
  k.m_values[PegbarKeyframe::SX] = scale;
  k.m_values[PegbarKeyframe::SY] = scale;
  sheet->getPegbar(id)->setKeyframe(0, k);
}

// Records the calls of a walk: the players, and a trace with one word per
// call: the image's name for onImage, "[" "]" "+" "-" for beginMask,
// endMask, enableMask and disableMask.
class Recorder final : public Stage::Visitor {
public:
  std::map<const TImage *, std::string> names;
  std::vector<Stage::Player> players;
  std::string trace;

  void name(const TImage *image, const std::string &n) { names[image] = n; }

  void onImage(const Stage::Player &player) override {
    players.push_back(player);
    auto it = names.find(player.m_image);
    word(it == names.end() ? (player.m_image ? "?" : "null") : it->second);
  }
  void beginMask() override { word("["); }
  void endMask() override { word("]"); }
  void enableMask() override { word("+"); }
  void disableMask() override { word("-"); }

private:
  void word(const std::string &w) { trace += (trace.empty() ? "" : " ") + w; }
};

}  // namespace stagetest
