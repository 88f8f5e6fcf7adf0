// The cell area's zones and their tooltip keys, the sound scrub and the
// playback of the scrubbed rows on a stepped clock, autopanning while a
// selection is dragged beyond the area, and the one timer they share.
#include <tuple>

#include "sceneproperties.h"
#include "tpegbar.h"
#include "tstringtable.h"
#include "tpegbarid.h"
#include "tsoundoutputdevice.h"
#include "xshcellselection.h"
#include "xshtestutil.h"

namespace {

using namespace xshtest;

// Records the sample ranges played; fails every play when told to.
class TestDevice final : public TSoundOutputDevice {
public:
  TestDevice(std::vector<std::pair<int, int>> *plays, bool broken) : m_plays(plays), m_broken(broken) {}
  void play(const TSoundTrackP &, int s0, int s1, bool, bool) override {
    if (m_broken) throw TSoundDeviceException(L"no device");
    m_plays->push_back({s0, s1});
  }
  void close() override {}
  bool isPlaying() const override { return false; }
  double getVolume() const override { return 1; }
  void setVolume(double) override {}

private:
  std::vector<std::pair<int, int>> *m_plays;
  bool m_broken;
};

class CellSound : public Fixture {
protected:
  void SetUp() override {
    Fixture::SetUp();
    cells = pane->getCellArea();
    app->getScene().getProperties()->setFps(12);
    sound = sheet->getColumn(2)->getSoundColumn();
    // About 43 rows at 12 frames a second.
    sound->setSoundTrack(0, TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 40000), 0.5);
    sound->setFrameRate(12);
    cells->setPlaybackClock(std::make_unique<SteppedClock>(&ms));
    TXshSoundColumn::setOutputDeviceMaker([this] { return std::make_unique<TestDevice>(&plays, broken); });
    apptest::takeMessages();
  }
  void TearDown() override {
    TXshSoundColumn::setOutputDeviceMaker(nullptr);
    Fixture::TearDown();
  }
  // A point of a cell, xin from the column's grid line, in widget coordinates.
  TPoint at(int row, int col, int xin) const {
    int left = col < 0 ? 0 : TXshCellViewer::columnX(col);
    return TPoint(left + xin, cells->rowBottom(row) + 6) + cells->getScrollPosition();
  }
  static TMouseEvent event(const TPoint &p) { return TMouseEvent(p, 255, TMouseEvent::LeftButton); }
  std::string scrubbed(int col, int n = 8) {
    std::string s;
    for (int r = 0; r < n; ++r) s += cells->isScrubbed(r, col) ? 'x' : '.';
    return s;
  }

  TXshCellViewer22 *cells = nullptr;
  TXshSoundColumn *sound = nullptr;
  long long ms = 0;
  std::vector<std::pair<int, int>> plays;
  bool broken = false;
};

TEST_F(CellSound, TooltipAndHelpKeysByZone) {
  TPegbar *pegbar = sheet->getPegbar(TPegbarId::getColumnId(3));
  for (int k : {0, 12, 15}) pegbar->setKeyframe(k, PegbarKeyframe());
  TPegbar *camera = sheet->getPegbar(TPegbarId::CameraId);
  for (int k : {2, 7}) camera->setKeyframe(k, PegbarKeyframe());
  cells->getCellSelection().selectCells(0, 1, 0, 1);
  struct Case {
    int row, col, xin;
    const char *key;
  };
  const Case cases[] = {
      {0, 2, 55, "W_Sound_Scrub"},
      {0, 2, 53, "W_Sound_Scrub"},
      {0, 2, 52, ""},  // the scrub strip's press zone is wider than its tooltip
      {60, 2, 55, ""}, // below the sound
      {0, 3, 55, "W_Keyframe_Select"},
      {1, 3, 55, "W_Keyframe_AccelerationLength"},
      {11, 3, 55, "W_Keyframe_DecelerationLength"},
      {5, 3, 55, ""},
      {13, 3, 55, ""},  // keys 12 and 15 are too close for handles
      {16, 3, 55, "W_Keyframe_Cycle"},
      {17, 3, 55, ""},
      {3, 3, 3, ""},  // an empty cell's band
      {2, -1, 10, "W_Keyframe_Select"},
      {3, -1, 10, "W_Keyframe_AccelerationLength"},
      {6, -1, 10, "W_Keyframe_DecelerationLength"},
      {8, -1, 10, "W_Keyframe_Cycle"},
      {0, -1, 10, ""},
      {0, 1, 3, "W_Level_Move"},
      {1, 1, 10, "W_Level_CellsRepeat"},
      {5, 1, 55, ""},  // no keys in column 1
  };
  const std::string parentHelp = pane->getContextHelpReference(TPoint(0, 0));
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.col << " x " << c.xin);
    const TPoint p = at(c.row, c.col, c.xin);
    EXPECT_EQ(cells->zoneKey(p), c.key);
    const std::string key = c.key;
    EXPECT_EQ(cells->getTooltipString(p).empty(), key.empty());
    // The scrub strip has no help page of its own.
    EXPECT_EQ(cells->getContextHelpReference(p), key.empty() || key == "W_Sound_Scrub" ? parentHelp : key);
  }
  for (const char *key : {"W_Sound_Scrub", "W_Keyframe_Select", "W_Keyframe_AccelerationLength",
                          "W_Keyframe_DecelerationLength", "W_Keyframe_Cycle"})
    EXPECT_NE(TStringTable::instance()->getItem(key), nullptr) << key;
}

TEST_F(CellSound, AScrubPlaysItsRowsAndTheFrameFollowsUntilTheLastRow) {
  cells->getCellSelection().selectCells(0, 1, 2, 1);
  cells->leftButtonDown(event(at(1, 2, 55)));
  EXPECT_TRUE(cells->getCellSelection().isEmpty());
  EXPECT_EQ(scrubbed(2), ".x......");
  cells->leftButtonDrag(event(at(3, 2, 30)));
  cells->leftButtonDrag(event(at(4, 2, 58)));
  EXPECT_EQ(scrubbed(2), ".xxxx...");
  EXPECT_EQ(scrubbed(1), "........");
  cells->leftButtonUp(event(at(4, 2, 58)));
  EXPECT_EQ(scrubbed(2), "........");
  const int spf = sound->getSamplesPerFrame();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0], std::make_pair(1 * spf, 5 * spf - 1));
  EXPECT_TRUE(cells->isPlaying());
  EXPECT_EQ(app->getCurrentRow(), 1);
  // 12 frames a second: a step after about 42 ms, then one every 83 ms,
  // ending exactly on the last scrubbed row.
  struct Tick {
    long long ms;
    int row;
    bool playing;
  };
  const Tick ticks[] = {{10, 1, true},  {41, 1, true},  {42, 2, true},  {124, 2, true},
                        {125, 3, true}, {208, 3, true}, {209, 4, false}, {5000, 4, false}};
  for (const Tick &t : ticks) {
    ms = t.ms;
    cells->onTimer(0);
    EXPECT_EQ(app->getCurrentRow(), t.row) << t.ms << " ms";
    EXPECT_EQ(cells->isPlaying(), t.playing) << t.ms << " ms";
  }
  // A late tick lands on the last row, not past it.
  cells->playRows(3, 6);
  ms = 2000;
  cells->onTimer(0);
  EXPECT_EQ(app->getCurrentRow(), 6);
  EXPECT_FALSE(cells->isPlaying());
}

TEST_F(CellSound, AScrubReleasedAboveTheSheetPlaysFromRowZero) {
  sound->shiftFirstRow(2);
  cells->leftButtonDown(event(at(5, 2, 55)));
  cells->leftButtonDrag(event(at(3, 2, 55)));
  EXPECT_EQ(scrubbed(2), "...xxx..");
  // Above the area: the row under the pointer is negative.
  cells->leftButtonUp(event(TPoint(TXshCellViewer::columnX(2) + 55, cells->getLy() + 40)));
  const int spf = sound->getSamplesPerFrame();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0], std::make_pair(0, 4 * spf - 1)) << "clipped to the sound, which starts on row 2";
  EXPECT_EQ(app->getCurrentRow(), 0);
  ms = 42;
  cells->onTimer(0);
  EXPECT_EQ(app->getCurrentRow(), 1);
}

TEST_F(CellSound, WithoutASoundDeviceTheFrameStillFollows) {
  broken = true;
  cells->leftButtonDown(event(at(0, 2, 55)));
  cells->leftButtonDrag(event(at(2, 2, 55)));
  cells->leftButtonUp(event(at(2, 2, 55)));
  EXPECT_EQ(apptest::takeMessageKeys(), std::vector<std::string>{"E_CanNotPlaySound_%1"});
  EXPECT_TRUE(cells->isPlaying());
  ms = 200;
  cells->onTimer(0);
  EXPECT_EQ(app->getCurrentRow(), 2);
  EXPECT_FALSE(cells->isPlaying());
}

// Dragging a selection below the area scrolls the sheet down while the
// selection follows the pointer; coming back in stops the scrolling.
TEST_F(CellSound, AutopanningWhileDraggingASelection) {
  const TPoint below(TXshCellViewer::columnX(1) + 30, -20);
  cells->leftButtonDown(event(at(2, 1, 30)));
  cells->leftButtonDrag(event(below));
  ASSERT_TRUE(cells->isAutopanning());
  // A second at 20 pixels beyond the edge: 405 pixels.
  cells->autopanTick(below, 1000);
  EXPECT_EQ(cells->getScrollPosition().y, 405);
  EXPECT_EQ(pane->getRowArea()->getScrollPosition().y, 405);
  int r0, c0, r1, c1;
  cells->getCellSelection().getSelectedCells(r0, c0, r1, c1);
  EXPECT_EQ(std::make_tuple(r0, c0, c1), std::make_tuple(2, 1, 1));
  EXPECT_EQ(r1, cells->rowAt(below.y - 405));
  EXPECT_GT(r1, 2 + cells->getLy() / TXshCellViewer::rowHeight);
  cells->leftButtonDrag(event(at(40, 1, 30)));
  EXPECT_FALSE(cells->isAutopanning());
  cells->getCellSelection().getSelectedCells(r0, c0, r1, c1);
  EXPECT_EQ(r1, 40);
  cells->leftButtonUp(event(at(40, 1, 30)));
  EXPECT_FALSE(cells->isAutopanning());
  // A release outside ends autopanning too.
  cells->leftButtonDown(event(at(40, 1, 30)));
  cells->leftButtonDrag(event(below));
  EXPECT_TRUE(cells->isAutopanning());
  cells->leftButtonUp(event(below));
  EXPECT_FALSE(cells->isAutopanning());
}

// While files are dropped and loading, a drag beyond the edge does not
// autopan; the loads, one a tick, come before the scrub's playback.
TEST_F(CellSound, TheTimerServesAutopanningThenLoadingThenPlayback) {
  cells->playRows(0, 10);
  TDataP files(new TFilePathListData({TFilePath("/nowhere/a.pli"), TFilePath("/nowhere/b.pli")}));
  TDragDropListener::Event drop{files.getPointer(), at(0, 5, 30)};
  ASSERT_TRUE(cells->onDragDrop(drop));
  EXPECT_TRUE(cells->isLoadingFiles());
  ms = 1000;
  cells->leftButtonDown(event(at(2, 1, 30)));
  cells->leftButtonDrag(event(TPoint(TXshCellViewer::columnX(1) + 30, -20)));
  EXPECT_FALSE(cells->isAutopanning());
  cells->leftButtonUp(event(at(2, 1, 30)));
  const int row = app->getCurrentRow();
  cells->onTimer(0);
  EXPECT_EQ(cells->getPendingFiles().size(), 1u);
  EXPECT_EQ(app->getCurrentRow(), row) << "a loading tick does not play";
  cells->onTimer(0);
  EXPECT_TRUE(cells->getPendingFiles().empty());
  cells->onTimer(0);
  EXPECT_FALSE(cells->isLoadingFiles());
  cells->onTimer(0);
  EXPECT_EQ(app->getCurrentRow(), 10);
  EXPECT_FALSE(cells->isPlaying());
}

}  // namespace
