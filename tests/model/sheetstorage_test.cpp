/*
 * Saves sheets to small scene-like files, reads them back and compares the two field by field,
 * then feeds the reader hand-written and damaged text. The fixture makes a set of two levels;
 * buildSheet fills a sheet from it, save writes levels and sheet through TOStream, and load
 * rebuilds both through TIStream. The expectSame helpers walk two sheets in parallel, descending
 * into child sheets. A built sheet needs updateFrameCounts before it is compared with a loaded
 * one, because building it leaves the counts behind. Faulty input has to surface as a TException.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "levelset.h"
#include "testpaths.h"
#include "texception.h"
#include "tistream.h"
#include "tostream.h"
#include "tpegbar.h"
#include "tpegbarimp.h"
#include "tpegbartree.h"
#include "trasterimage.h"
#include "tsoundtrack.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"
#include "txshsoundcolumn.h"

namespace fs = std::filesystem;

namespace {

// The shade must lie in 0..255, since it sets red directly and green as its complement: 200 gives
// the pixel (200, 55, 7, 255). The two dpi values differ, so a reader that swapped the axes would
// be noticed.
TImageP makeRasterImage(int lx, int ly, int shade) {
  TRaster32P raster(lx, ly);
  raster->fill(TPixelRGBM32(shade, 255 - shade, 7, 255));
  auto *image = new TRasterImage(raster);
  image->setDpi(72, 144);
  return TImageP(image);
}

// A sawtooth in the range -10000..9999 as long as the product is not negative: with seed 7, sample
// 3000 is 21000 % 20000 - 10000 = -9000. Different seeds give different sounds, so a track that
// ends up in the wrong column shows in the comparison.
TSoundTrackP makeTrack(int samples, int seed) {
  TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), samples);
  for (int s = 0; s < samples; ++s) track->setSample(s, 0, (s * seed) % 20000 - 10000);
  return track;
}

// A scene-like file: "levels" (every level as a stored object) and the
// sheet in place, as the scene file stores them.
struct Stored {
  // In file order, which for the fixture's set means walk at 0 and bg at 1.
  std::vector<TXshLevelP> levels;
  // Stays null when the file has no xsheet element, so callers test it before use.
  TXsheetP sheet;
};

// The levels go out before the sheet, so the cells of the sheet can refer to them by number
// instead of storing them again. The data folder takes its name from the stream, so it can be
// created only once the stream exists, and it must be there before the sheet writes its sound
// files into it.
void save(const TFilePath &path, LevelSet &set, TXsheet &sheet) {
  fs::create_directories(path.getParentDir().getString());
  TOStream os(path);
  fs::create_directories(os.getRepositoryPath().getString());
  os.openChild("scene");
  os.openChild("levels");
  // Writing through the base pointer stores the level as a numbered object; a cell that uses it
  // later is written as a reference such as <level ref="1"/>.
  for (int i = 0; i < set.getLevelCount(); ++i) os << static_cast<TPersist *>(set.getLevel(i));
  os.closeChild();
  os.openChild("xsheet");
  os << sheet;
  os.closeChild();
  os.closeChild();
  os.close();
}

// Throws a TException when the file does not open, the root is not a scene, a child tag is unknown
// or an end tag is missing. Exceptions of the level and sheet readers pass through to the caller,
// which is what the tests of faulty input rely on.
Stored load(const TFilePath &path) {
  Stored result;
  TIStream is(path);
  if (!is) throw TException("cannot open");
  std::string tag;
  if (!is.matchTag(tag) || tag != "scene") throw TException("not a scene");
  while (is.matchTag(tag)) {
    if (tag == "levels") {
      while (!is.eos()) {
        TPersist *object = nullptr;
        is >> object;
        // An object of another class is passed over without an error, so a test that depends on
        // the list checks its size.
        if (auto *level = dynamic_cast<TXshLevel *>(object)) result.levels.push_back(TXshLevelP(level));
      }
    } else if (tag == "xsheet") {
      // The new sheet is owned by the result before it is read, so it is released if reading
      // throws halfway.
      result.sheet = TXsheetP(new TXsheet());
      is >> *result.sheet;
    } else {
      throw TException("unexpected " + tag);
    }
    if (!is.matchEndTag()) throw TException("end tag");
  }
  return result;
}

// Gives "walk3" for frame 3 of walk. Names are compared instead of pointers because the loaded
// levels are other objects than the saved ones. A frame letter is not part of the text, so letters
// need a check of their own.
std::string cellText(const TXshCell &cell) {
  if (cell.isEmpty()) return ".";
  return toUtf8String(cell.getLevel()->getName()) + std::to_string(cell.getFrameId().getNumber());
}

// Pairs the pegbars by the order in which forEach visits them, so both trees must hold the same
// pegbars in the same order; the id check reports a mismatch. A failed ASSERT leaves only this
// function, and the calling test goes on.
void expectSamePegbars(TXsheet &a, TXsheet &b, const std::string &where) {
  std::vector<TPegbarImp *> pa, pb;
  a.getPegbarTree()->forEach([&](TPegbarImp *p) { pa.push_back(p); });
  b.getPegbarTree()->forEach([&](TPegbarImp *p) { pb.push_back(p); });
  ASSERT_EQ(pa.size(), pb.size()) << where;
  for (size_t i = 0; i < pa.size(); ++i) {
    TPegbarImp *x = pa[i], *y = pb[i];
    std::string at = where + " " + x->getId().getName();
    EXPECT_EQ(x->getId(), y->getId()) << at;
    EXPECT_EQ(x->getParent(), y->getParent()) << at;
    EXPECT_EQ(x->getCenter(), y->getCenter()) << at;
    EXPECT_EQ(x->getOffset(), y->getOffset()) << at;
    EXPECT_EQ(x->getMovementType(), y->getMovementType()) << at;
    EXPECT_EQ(x->isCycleEnabled(), y->isCycleEnabled()) << at;
    std::map<int, PegbarKeyframe> kx, ky;
    x->getKeyframes(kx);
    y->getKeyframes(ky);
    // Frames, channel values and eases must all be equal without tolerance, so the text form has
    // to keep enough digits for each double to come back as it was.
    EXPECT_TRUE(kx == ky) << at;
    // Both or neither must have a spline; going on after a mismatch would dereference a null
    // pointer below.
    ASSERT_EQ(x->getSpline() != nullptr, y->getSpline() != nullptr) << at;
    if (x->getSpline()) {
      EXPECT_EQ(x->getSpline()->getControlPoints(), y->getSpline()->getControlPoints()) << at;
    }
    // Goes well past the last key that buildSheet sets, at frame 9, so the frames where the camera
    // cycles are compared as well as those between keys.
    for (int f = 0; f <= 30; ++f) {
      EXPECT_EQ(x->getPlacement(f), y->getPlacement(f)) << at << " frame " << f;
      EXPECT_EQ(x->getZ(f), y->getZ(f)) << at << " frame " << f;
    }
  }
}

// Column inserts leave the frame count to their caller: recount, child
// sheets first.
void updateFrameCounts(TXsheet &sheet) {
  // Children come first because the rows of a child sheet count towards its parent. A sheet shared
  // by two child columns is visited once for each of them. Each column must exist, as its pointer
  // is used unchecked.
  for (int c = 0; c < sheet.getColumnCount(); ++c)
    if (TXshChildColumn *child = sheet.getColumn(c)->getChildColumn()) updateFrameCounts(*child->getXsheet());
  sheet.updateFrameCount();
}

// The first sheet decides which kind each column has and the second must agree; a column that is
// neither level nor child is taken to be a sound column. Child sheets are compared by recursion,
// and the place text grows along the way, as in "root column 3 > column 1".
void expectSameSheets(TXsheet &a, TXsheet &b, const std::string &where) {
  ASSERT_EQ(a.getColumnCount(), b.getColumnCount()) << where;
  EXPECT_EQ(a.getFrameCount(), b.getFrameCount()) << where;
  for (int c = 0; c < a.getColumnCount(); ++c) {
    TXshColumn *x = a.getColumn(c), *y = b.getColumn(c);
    std::string at = where + " column " + std::to_string(c);
    EXPECT_EQ(x->getStatus(), y->getStatus()) << at;
    // Only the loaded column is checked here: its stored index must match its position in the
    // sheet.
    EXPECT_EQ(y->getIndex(), c) << at;
    if (x->getLevelColumn()) {
      ASSERT_TRUE(y->getLevelColumn()) << at;
      EXPECT_EQ(x->getMaxFrame(), y->getMaxFrame()) << at;
      // Runs over the rows of the first sheet; further rows in the second are caught by the check
      // of the last frame above.
      for (int r = 0; r <= x->getMaxFrame(); ++r)
        EXPECT_EQ(cellText(a.getCell(r, c)), cellText(b.getCell(r, c))) << at << " row " << r;
    } else if (TXshChildColumn *cx = x->getChildColumn()) {
      TXshChildColumn *cy = y->getChildColumn();
      ASSERT_TRUE(cy) << at;
      EXPECT_EQ(cx->getOffset(), cy->getOffset()) << at;
      expectSameSheets(*cx->getXsheet(), *cy->getXsheet(), at + " >");
    } else {
      TXshSoundColumn *sx = x->getSoundColumn(), *sy = y->getSoundColumn();
      ASSERT_TRUE(sx && sy) << at;
      EXPECT_EQ(sx->getName(), sy->getName()) << at;
      EXPECT_EQ(sx->getFirstRow(), sy->getFirstRow()) << at;
      EXPECT_EQ(sx->getVolume(), sy->getVolume()) << at;
      TSoundTrackP tx = sx->getSoundTrack(), ty = sy->getSoundTrack();
      // Must stop on a difference, because the comparison below reads as many samples from the
      // second track as the first one has.
      ASSERT_EQ(tx->getSampleCount(), ty->getSampleCount()) << at;
      EXPECT_TRUE(std::equal(tx->getSamples(), tx->getSamples() + tx->getSampleCount(), ty->getSamples())) << at;
    }
  }
  expectSamePegbars(a, b, where);
}

// Sets all the channels the comparison needs from a few arguments. Z is x / 7, which for x = 10
// has no finite decimal form and so tests the precision of the stored text. The two scales differ
// so that they cannot be mixed up unnoticed.
PegbarKeyframe key(double rot, double x, double y, double easeIn, double easeOut) {
  PegbarKeyframe k;
  k.m_values[PegbarKeyframe::Rot] = rot;
  k.m_values[PegbarKeyframe::X] = x;
  k.m_values[PegbarKeyframe::Y] = y;
  k.m_values[PegbarKeyframe::Z] = x / 7;
  k.m_values[PegbarKeyframe::SX] = 1.25;
  k.m_values[PegbarKeyframe::SY] = 0.75;
  k.m_values[PegbarKeyframe::Pos] = 0.1;
  k.m_easeIn = easeIn;
  k.m_easeOut = easeOut;
  return k;
}

// Fills a sheet with level, child and sound columns and animated pegbars;
// `depth` more levels of child sheets below it.
void buildSheet(TXsheet &sheet, LevelSet &set, int depth, int seed) {
  // The set must already hold levels with these two names.
  TXshLevel *vector = set.getLevelByName(L"walk");
  TXshLevel *raster = set.getLevelByName(L"bg");
  // Six cells from row `seed` show frames 1, 2, 3, 1, 2, 3. With seed 0 they fill rows 0 to 5 and
  // leave a gap before the cell in row 9, so a column has to store several runs and empty rows
  // between them.
  for (int r = 0; r < 6; ++r) sheet.setCell(r + seed, 0, TXshCell(vector, TFrameId(1 + r % 3)));
  sheet.setCell(9, 0, TXshCell(raster, TFrameId(2)));
  sheet.setCell(0, 1, TXshCell(raster, TFrameId(1)));
  sheet.setCell(1, 1, TXshCell(raster, TFrameId(1)));
  // Row 2 stays empty, and the frame number is negative, which the file must also keep.
  sheet.setCell(3, 1, TXshCell(vector, TFrameId(-4)));
  // Three flags at once, so losing one of them changes the compared value.
  sheet.setColumnStatus(1, TXshColumn::Off | TXshColumn::Locked | TXshColumn::MaskMode);

  auto *sound = new TXshSoundColumn();
  sheet.insertColumn(2, sound);
  // First row, length and waveform all depend on the seed, so the sound of each nested sheet can
  // be told from the others.
  sound->setSoundTrack(3 + seed, makeTrack(5000 + seed, 7 + seed), 0.25);
  // The root has one name and the deeper sheets share the other, which is not plain ASCII. With
  // depth 2 there are thus two sound columns with equal name and equal index, whose files must
  // still be kept apart.
  sound->setName(seed ? L"é voice" : L"drums");

  if (depth > 0) {
    sheet.insertChildColumn(3);
    auto *child = sheet.getColumn(3)->getChildColumn();
    child->setOffset(4 + seed);
    sheet.setColumnStatus(3, TXshColumn::FirstMark);
    // The same levels are used at each depth, while the higher seed shifts rows, offset and sound.
    // Starting from depth 2 and seed 0, this makes three sheets with seeds 0, 1 and 2.
    buildSheet(*child->getXsheet(), set, depth - 1, seed + 1);
    // A second child column sharing the same sheet.
    TXshColumnP shared(child->clone());
    sheet.insertColumn(4, shared.getPointer());
  }
  sheet.insertEmptyColumn(sheet.getColumnCount());  // an empty level column

  TPegbar *camera = sheet.getPegbar(TPegbarId::CameraId);
  // Keys at 0 and 9 with cycling on, so frames beyond 9 depend on the cycle flag being restored.
  camera->setKeyframe(0, key(0, 0, 0, 0, 2));
  camera->setKeyframe(9, key(45.5, 10, -3, 1.5, 0));
  camera->enableCycle(true);
  TPegbar *peg = sheet.getPegbar(TPegbarId::getPegbarId(0));
  // A third has no exact decimal form, and the key below holds 1e-7; both would change if numbers
  // were written with too few digits.
  peg->setCenter(0, TPointD(3.25, -1.0 / 3));
  peg->setKeyframe(2, key(90, 1e-7, 2, 5, 2.5));
  TPegbar *col0 = sheet.getPegbar(TPegbarId::getColumnId(0));
  // Hangs column 0 from a pegbar instead of its default parent, so the stored parent matters.
  col0->setParent(TPegbarId::getPegbarId(0));
  TStroke path(std::vector<TThickPoint>{{0, 0, 1}, {5, 5, 0}, {10, 0, 0}, {15, -5, 2}, {20, 0, 0}});
  // Column 1 gets a spline, a movement type that uses it and a key whose Pos is 0.1, so the
  // placement comparison covers movement along a path.
  sheet.setPegbarSpline(TPegbarId::getColumnId(1), &path);
  sheet.getPegbar(TPegbarId::getColumnId(1))->setMovementType(TPegbar::AimAlongPath);
  sheet.getPegbar(TPegbarId::getColumnId(1))->setKeyframe(0, key(0, 0, 0, 0, 0));
}

struct StorageTest : ::testing::Test {
  TFilePath dir{kovtest::makeTempDir("sheetstorage")};
  LevelSet set;
  // The order of creation matters: walk becomes object 1 and bg object 2 in the saved text, and
  // the tests search for those references and index the loaded levels accordingly.
  void SetUp() override {
    TLevelP strokes(new TLevel());
    for (int f : {1, 2, 3}) {
      auto *image = new TVectorImage();
      // The middle point lies at x = 3f, so each drawing is recognisable: frame 3 has it at 9.
      image->addStroke(new TStroke(std::vector<TThickPoint>{{0, 0, 1}, {f * 3.0, 4, 0.5}, {9, -1, 2}}));
      strokes->setFrame(TFrameId(f), TImageP(image));
    }
    TXshLevel *walk = set.createLevelNamed(L"walk", strokes);  // vector
    TLevelP frames(new TLevel());
    frames->setFrame(TFrameId(1), makeRasterImage(8, 6, 10));
    frames->setFrame(TFrameId(2), makeRasterImage(8, 6, 200));
    TXshLevel *bg = set.createLevelNamed(L"bg", frames);
    bg->setRaster(true);
    // The path points outside the test folder, while the frames themselves exist only in memory.
    bg->setPath(TFilePath("/elsewhere/bg.png"));
    (void)walk;
  }
  // A file that cannot be opened gives an empty string, not an error.
  std::string fileText(const TFilePath &path) {
    std::ifstream in(path.getString());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace

TEST_F(StorageTest, SheetWithEveryColumnKindRoundTripsFieldByField) {
  TXsheetP sheet(new TXsheet());
  // Depth 2 gives a root, a child and a grandchild sheet, and each sheet with a child shows it in
  // two columns.
  buildSheet(*sheet, set, 2, 0);
  TFilePath path = dir + "scene.kov";
  save(path, set, *sheet);
  Stored back = load(path);
  ASSERT_TRUE(back.sheet);
  // The loaded sheet arrives with its frame counts set, while the built one still has those from
  // before the column inserts; without this the counts would differ.
  updateFrameCounts(*sheet);
  expectSameSheets(*sheet, *back.sheet, "root");

  // The two child columns still share one sheet, and levels are shared
  // with the "levels" list.
  TXsheet *loaded = back.sheet.getPointer();
  EXPECT_EQ(loaded->getColumn(3)->getChildColumn()->getXsheet(),
            loaded->getColumn(4)->getChildColumn()->getXsheet());
  ASSERT_EQ(back.levels.size(), 2u);
  // Compares pointers: the cell must use the very level object from the list, not an equal copy.
  EXPECT_EQ(loaded->getCell(0, 1).getLevel(), back.levels[1].getPointer());
  TXshLevel *bg = back.levels[1].getPointer();
  EXPECT_TRUE(bg->isRaster());
  ASSERT_EQ(bg->getLevel()->getFrameCount(), 2);
  TRasterImageP image(bg->getLevel()->frame(TFrameId(2)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->getDpi(), TPointD(72, 144));
  TRaster32P raster(image->getRaster());
  ASSERT_TRUE(raster);
  // Frame 2 was filled with shade 200, hence green 255 - 200 = 55.
  EXPECT_EQ(raster->pixels(0)[0], TPixelRGBM32(200, 55, 7, 255));
  TLevelP walk = back.levels[0]->getLevel();
  ASSERT_EQ(walk->getFrameCount(), 3);
  TVectorImageP strokes(walk->frame(TFrameId(3)));
  ASSERT_TRUE(strokes);
  ASSERT_EQ(strokes->getStrokeCount(), 1);
  EXPECT_EQ(strokes->getStroke(0)->getControlPoint(1).x, 9.0);

  // The sound files of the three sheets (same index, two names) do not
  // overwrite each other.
  std::set<std::string> wavs;
  for (auto &entry : fs::directory_iterator((dir + "scene_files").getString()))
    if (entry.path().extension() == ".wav") wavs.insert(entry.path().filename().string());
  // One file for each sheet, although the child sheets are reachable through two columns each.
  EXPECT_EQ(wavs.size(), 3u);
  // The number in the file name is the column index counted from one, so index 2 gives s3.
  EXPECT_TRUE(wavs.count("s3_drums.wav"));

  // Saving what was read gives the same text.
  LevelSet again;
  // Inserted in file order, so the levels get the same object numbers again and the two texts can
  // be equal.
  for (auto &level : back.levels) again.insertLevel(level.getPointer());
  // Another folder but the same file name, which keeps the second data folder apart from the
  // first. The folder does not exist yet; save creates it.
  TFilePath second = dir + "copy" + "scene.kov";
  save(second, again, *back.sheet);
  std::string first = fileText(path), copy = fileText(second);
  EXPECT_TRUE(first == copy) << first << "\n----\n" << copy;
}

TEST_F(StorageTest, LevelColumnStoresRunsWithoutNames) {
  TXsheetP sheet(new TXsheet());
  TXshLevel *walk = set.getLevelByName(L"walk");
  TXshLevel *bg = set.getLevelByName(L"bg");
  // A run covers consecutive rows of one level whose frame numbers grow by a fixed step. Frames 1,
  // 2, 3 form one run with step 1; the repeated 3 breaks the step, -5 belongs to another level,
  // and the last cell carries a letter, so each of these starts a run of its own.
  int frames[] = {1, 2, 3, 3, -5};
  for (int r = 0; r < 5; ++r) sheet->setCell(3 + r, 0, TXshCell(r < 4 ? walk : bg, TFrameId(frames[r])));
  sheet->setCell(8, 0, TXshCell(walk, TFrameId(2, 'b')));
  sheet->getColumn(0)->setName(L"not stored");
  TFilePath path = dir + "runs.kov";
  save(path, set, *sheet);
  std::string text;
  // Squeezes each stretch of white space into one blank, so the searches below do not depend on
  // how the writer breaks and indents lines. The cast is needed because isspace is undefined for
  // negative char values.
  for (char ch : fileText(path)) {
    if (std::isspace((unsigned char)ch)) {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else {
      text += ch;
    }
  }
  // Runs: (3, 3, walk, 1, 1), (6, 1, walk, 3, 0), (7, 1, bg, -5, 0), (8, 1, walk, 2, 0, b).
  EXPECT_NE(text.find("<cell>3 3 <level ref=\"1\"/> 1 1 </cell>"), std::string::npos) << text;
  EXPECT_NE(text.find("<cell>6 1 <level ref=\"1\"/> 3 0 </cell>"), std::string::npos) << text;
  EXPECT_NE(text.find("<cell>7 1 <level ref=\"2\"/> -5 0 </cell>"), std::string::npos) << text;
  EXPECT_EQ(text.find("not stored"), std::string::npos);
  Stored back = load(path);
  EXPECT_NE(text.find("<cell>8 1 <level ref=\"1\"/> 2 0 b </cell>"), std::string::npos) << text;
  EXPECT_EQ(back.sheet->getCell(8, 0).getFrameId(), TFrameId(2, 'b'));
  EXPECT_EQ(back.sheet->getColumn(0)->getName(), L"");
}

TEST_F(StorageTest, DefaultPegbarStoresOnlyParentCenterAndStatus) {
  TXsheetP sheet(new TXsheet());
  // Asking for the pegbar is enough to create it, so the result is not kept.
  sheet->getPegbar(TPegbarId::getPegbarId(4));
  TFilePath path = dir + "pegbars.kov";
  save(path, set, *sheet);
  std::string text = fileText(path);
  size_t at = text.find("<pegbar>1342177284");  // 0x50000004
  ASSERT_NE(at, std::string::npos) << text;
  // Cuts out this one element, since other pegbars in the file may well store the tags that must
  // be absent here.
  std::string element = text.substr(at, text.find("</pegbar>", at) - at);
  EXPECT_NE(element.find("<parent>"), std::string::npos);
  EXPECT_NE(element.find("<center>"), std::string::npos);
  EXPECT_NE(element.find("<status>"), std::string::npos);
  for (const char *tag : {"<x>", "<y>", "<rot>", "<sx>", "<pos>", "<cycle>", "<spline>"})
    EXPECT_EQ(element.find(tag), std::string::npos) << tag;
}

namespace {

// A sheet element read from text; the data folder is beside the file.
void loadSheetText(const TFilePath &dir, const std::string &body) {
  // The file name matters: it makes bad_files the data folder and appears in the messages as
  // "bad.kov:1: ", the whole text being a single line.
  TFilePath path = dir + "bad.kov";
  {
    // The block closes the stream, so the text is on disk before load opens it.
    std::ofstream out(path.getString());
    out << "<scene><xsheet>" << body << "</xsheet></scene>";
  }
  load(path);
}

}  // namespace

TEST_F(StorageTest, BadInputThrowsWithoutCrashing) {
  fs::create_directories((dir + "bad_files").getString());
  // Lies outside the data folder; a sound name that contains a path must be refused as badly
  // formed, whatever files exist around that folder.
  std::ofstream((dir + "secret.wav").getString()) << "not a sound";
  // Each body is the inside of one xsheet element. A cell run reads first row, count, level, first
  // frame, step and an optional letter. In "frame overflow", three frames from 2147483000 in steps
  // of 1000 pass the largest int, 2147483647, at the second frame. Pegbar ids are decimal:
  // 1342177280 is 0x50000000, pegbar 0, and 1879048191 is 0x6fffffff, a column pegbar with the
  // largest index its low 28 bits can hold.
  struct Case {
    const char *name;
    std::string body;
    const char *message;  // part of the message, or "" for any
  } cases[] = {
      {"unknown sheet child", "<frob/>", "xsheet, unknown tag: frob"},
      {"non-column in columns", "<columns><pegbarId id=\"1\">5</pegbarId></columns>", "expected xsheet column"},
      {"unknown column child", "<columns><levelColumn id=\"1\"><zoom/></levelColumn></columns>",
       "TXshLevelColumn, unknown tag: zoom"},
      {"unknown cells child", "<columns><levelColumn id=\"1\"><cells><run/></cells></levelColumn></columns>",
       "TXshLevelColumn, unknown tag(2): run"},
      {"huge run", "<columns><levelColumn id=\"1\"><cells><cell>0 2147483647 <level id=\"2\">__empty a</level> 1 0</cell></cells></levelColumn></columns>",
       "bad cell run"},
      {"negative row", "<columns><levelColumn id=\"1\"><cells><cell>-5 2 <level id=\"2\">__empty a</level> 1 0</cell></cells></levelColumn></columns>",
       "bad cell run"},
      {"frame overflow", "<columns><levelColumn id=\"1\"><cells><cell>0 3 <level id=\"2\">__empty a</level> 2147483000 1000</cell></cells></levelColumn></columns>",
       "bad cell run"},
      {"level name with a slash", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">\"../../etc/x\"</level> 1 0</cell></cells></levelColumn></columns>",
       "Bad file format"},
      {"level extension escaping", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">__raster 100 100 a \"_png/../../x\"</level> 1 0</cell></cells></levelColumn></columns>",
       "Bad file format"},
      {"level named like a keyword", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">__empty __empty</level> 1 0</cell></cells></levelColumn></columns>",
       "Bad file format"},
      {"missing level file", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">__raster 100 100 gone png</level> 1 0</cell></cells></levelColumn></columns>",
       "File not found"},
      {"sound name escaping", "<columns><soundColumn id=\"1\">\"s1_../secret\" 0 0.5</soundColumn></columns>", "Bad file format"},
      {"sound absolute name", "<columns><soundColumn id=\"1\">\"/etc/passwd\" 0 0.5</soundColumn></columns>", "Bad file format"},
      {"missing sound file", "<columns><soundColumn id=\"1\">s1_none 0 0.5</soundColumn></columns>", ""},
      {"child column without sheet", "<columns><childColumn id=\"1\"><_null/><offset>1</offset></childColumn></columns>",
       "expected xsheet"},
      {"child column bad tag", "<columns><childColumn id=\"1\"><xsheet id=\"2\"/><zoom>1</zoom></childColumn></columns>",
       "expected <offset> or <status>"},
      {"child column inside itself",
       "<columns><childColumn id=\"1\"><xsheet id=\"2\"><columns><childColumn id=\"3\"><xsheet ref=\"2\"/></childColumn></columns></xsheet></childColumn></columns>",
       "contains its own parent"},
      {"pegbar tree tag", "<pegbars><peg/></pegbars>", "pegbartree: unexpected tag : peg"},
      {"pegbar tag", "<pegbars><pegbar>1342177280 <zoom>1</zoom></pegbar></pegbars>",
       "TPegbarImp::loadData. unexpected tag: zoom"},
      {"huge column pegbar index", "<pegbars><pegbar>1879048191 <status>0</status></pegbar></pegbars>", "index"},
      {"huge parent index", "<pegbars><pegbar>1342177280 <parent>1879048191</parent></pegbar></pegbars>", "index"},
      {"text for a number", "<columns><levelColumn id=\"1\"><status>12abc</status></levelColumn></columns>", ""},
      {"extra value after a pegbar channel", "<pegbars><pegbar>1342177280 <status>1 7</status></pegbar></pegbars>",
       "expected end tag"},
      {"a number for a frame letter", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">__empty a</level> 1 0 9</cell></cells></levelColumn></columns>",
       "bad frame letter"},
      {"two letters", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">__empty a</level> 1 0 bc</cell></cells></levelColumn></columns>",
       "bad frame letter"},
      {"extra value in a cell run", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">__empty a</level> 1 0 b 9</cell></cells></levelColumn></columns>",
       "expected end tag"},
      {"sheet in a cell run", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <xsheet id=\"2\"/> 1 0</cell></cells></levelColumn></columns>",
       "expected a level"},
      {"child column inside its own child",
       "<columns><childColumn id=\"1\"><xsheet id=\"2\"><columns><childColumn id=\"3\"><xsheet id=\"4\"><columns><childColumn id=\"5\"><xsheet ref=\"2\"/></childColumn></columns></xsheet></childColumn></columns></xsheet></childColumn></columns>",
       "contains its own parent"},
      {"truncated", "<columns><levelColumn id=\"1\"><cells><cell>0 1", ""},
  };
  for (const Case &c : cases) {
    // Only TException is caught; an exception of another type leaves the loop and fails the whole
    // test.
    try {
      loadSheetText(dir, c.body);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const TException &e) {
      std::string message = toUtf8String(e.getMessage());
      EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
      // Readers name the place of the fault.
      if (std::string(c.message).find("unexpected tag") != std::string::npos ||
          std::string(c.message).find("unknown tag") != std::string::npos) {
        EXPECT_NE(message.find("bad.kov:1: "), std::string::npos) << c.name << ": " << message;
      }
    }
  }
}

TEST_F(StorageTest, OddButValidInputReads) {
  struct Case {
    const char *name;
    std::string body;
    // A plain function pointer, so the lambdas in the table cannot capture anything. A failed
    // ASSERT inside one ends only that check, and the next case still runs.
    void (*check)(TXsheet &);
  } cases[] = {
      {"empty columns", "<columns/>", [](TXsheet &s) { EXPECT_EQ(s.getColumnCount(), 0); }},
      {"status after offset", "<columns><childColumn id=\"1\"><xsheet id=\"2\"/><status>5</status><offset>3</offset></childColumn></columns>",
       [](TXsheet &s) {
         // The two tags stand in the opposite order to the usual one, and both values must still
         // arrive.
         EXPECT_EQ(s.getColumnStatus(0), 5);
         EXPECT_EQ(s.getColumn(0)->getChildColumn()->getOffset(), 3);
       }},
      {"negative offset", "<columns><childColumn id=\"1\"><xsheet id=\"2\"/><offset>-9</offset></childColumn></columns>",
       [](TXsheet &s) { EXPECT_EQ(s.getColumn(0)->getChildColumn()->getOffset(), 0); }},
      {"old pegbar kinds", "<pegbars><pegbar>805306373 </pegbar><pegbar>1073741824 </pegbar></pegbars>",
       [](TXsheet &s) {
         // The ids in the text are 0x30000005 and 0x40000000, two older kinds; they must turn up
         // as pegbars 50 and 51.
         EXPECT_NE(s.getPegbarTree()->findPegbar(TPegbarId::getPegbarId(50)), nullptr);
         EXPECT_NE(s.getPegbarTree()->findPegbar(TPegbarId::getPegbarId(51)), nullptr);
         EXPECT_EQ(s.getPegbarTree()->findPegbar(TPegbarId::getPegbarId(50))->getName(), "");
         // Default names count from one, so pegbar 50 is called Peg51, while its stored name stays
         // empty.
         EXPECT_EQ(TPegbarId::getPegbarId(50).getName(), "Peg51");
       }},
      {"pegbar parent none keeps the table", "<pegbars><pegbar>1342177280 <parent>0</parent></pegbar></pegbars>",
       [](TXsheet &s) { EXPECT_EQ(s.getPegbarParent(TPegbarId::getPegbarId(0)), TPegbarId::TableId); }},
      {"self parent ignored", "<pegbars><pegbar>1342177280 <parent>1342177280</parent></pegbar></pegbars>",
       [](TXsheet &s) { EXPECT_EQ(s.getPegbarParent(TPegbarId::getPegbarId(0)), TPegbarId::TableId); }},
      {"odd movement type", "<pegbars><pegbar>1342177280 <status>99</status><spline>1 2 0</spline></pegbar></pegbars>",
       [](TXsheet &s) {
         TPegbar *p = s.getPegbar(TPegbarId::getPegbarId(0));
         // A type outside the known ones is kept as read, so computing a placement has to cope
         // with it.
         EXPECT_EQ(p->getMovementType(), 99);
         p->getPlacement(3);  // no crash
       }},
      {"spline with no points", "<pegbars><pegbar>1342177280 <status>1</status><spline/></pegbar></pegbars>",
       [](TXsheet &s) {
         TPegbar *p = s.getPegbar(TPegbarId::getPegbarId(0));
         // An empty spline element still makes a spline object, and the placement must work
         // without any points to follow.
         ASSERT_NE(p->getSpline(), nullptr);
         EXPECT_EQ(p->getPlacement(0).a13, 0);
       }},
      {"old raster form", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">__empty _raster 100 100 old</level> 1 0</cell></cells></levelColumn></columns>",
       [](TXsheet &s) {
         TXshLevel *level = s.getCell(0, 0).getLevel();
         ASSERT_NE(level, nullptr);
         EXPECT_TRUE(level->isRaster());
         // The old form names no extension, and the level then takes bmp.
         EXPECT_EQ(level->getPath().getType(), "bmp");
       }},
      {"multi-frame movie keeps its plain path", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">__empty __raster 100 100 clip _mov</level> 1 0</cell></cells></levelColumn></columns>",
       [](TXsheet &s) { EXPECT_EQ(s.getCell(0, 0).getLevel()->getPath().getFrame(), TFrameId(TFrameId::NO_FRAME)); }},
      {"multi-frame sequence", "<columns><levelColumn id=\"1\"><cells><cell>0 1 <level id=\"2\">__empty __raster 100 100 seq _png</level> 1 0</cell></cells></levelColumn></columns>",
       [](TXsheet &s) { EXPECT_EQ(s.getCell(0, 0).getLevel()->getPath().getDots(), ".."); }},
  };
  for (const Case &c : cases) {
    TFilePath path = dir + "ok.kov";
    {
      std::ofstream out(path.getString());
      out << "<scene><xsheet>" << c.body << "</xsheet></scene>";
    }
    try {
      Stored back = load(path);
      // The check runs inside the try block, so an exception thrown while the sheet is being used
      // is reported under the name of its case too.
      c.check(*back.sheet);
    } catch (const TException &e) {
      ADD_FAILURE() << c.name << ": " << toUtf8String(e.getMessage());
    }
  }
}

TEST_F(StorageTest, SoundColumnFileNameAndRename) {
  TXsheetP sheet(new TXsheet());
  // Two empty columns push the sound column to index 2, which gives the s3 in its file name.
  sheet->insertEmptyColumn(0);
  sheet->insertEmptyColumn(1);
  auto *sound = new TXshSoundColumn();
  sheet->insertColumn(2, sound);
  sound->setSoundTrack(5, makeTrack(3000, 3), 0.25);
  // A slash cannot stand in a file name, so it is written as an underscore. The name is read back
  // from the file name, which is why the column returns as a_b and not as it was typed.
  sound->setName(L"a/b");  // a name the user typed
  TFilePath path = dir + "sound.kov";
  save(path, set, *sheet);
  EXPECT_TRUE(fs::exists((dir + "sound_files" + "s3_a_b.wav").getString()));
  Stored back = load(path);
  TXshSoundColumn *loaded = back.sheet->getColumn(2)->getSoundColumn();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getName(), L"a_b");
  EXPECT_EQ(loaded->getFirstRow(), 5);
  EXPECT_EQ(loaded->getVolume(), 0.25);
}

TEST_F(StorageTest, DamagedFilesFailCleanly) {
  TXsheetP sheet(new TXsheet());
  buildSheet(*sheet, set, 2, 0);
  TFilePath path = dir + "scene.kov";
  save(path, set, *sheet);
  // Kept in memory because the scene file itself is overwritten by each attempt below, while its
  // data folder stays in place.
  const std::string text = fileText(path);
  // Every file of the data folder, to see that failed loads leave it alone.
  auto dataFiles = [&] {
    std::map<std::string, std::string> files;
    for (auto &entry : fs::recursive_directory_iterator((dir + "scene_files").getString()))
      if (entry.is_regular_file()) files[entry.path().string()] = fileText(TFilePath(entry.path().string()));
    return files;
  };
  const std::map<std::string, std::string> before = dataFiles();
  // With no files at all, the comparison at the end would hold without proving anything.
  ASSERT_FALSE(before.empty());
  int refused = 0, loaded = 0;
  // Either a sheet or a TException with a message: nothing else gets out.
  auto tryLoad = [&](const std::string &content, const std::string &what) {
    {
      // Binary mode writes the bytes unchanged, the zero character included, and the inner block
      // closes the file before it is loaded.
      std::ofstream out(path.getString(), std::ios::binary | std::ios::trunc);
      out << content;
    }
    try {
      Stored back = load(path);
      ++loaded;
    } catch (const TException &e) {
      ++refused;
      EXPECT_FALSE(e.getMessage().empty()) << what;
    } catch (const std::exception &e) {
      // Standard exceptions count as failures: a reader has to turn its own trouble into a
      // TException.
      ADD_FAILURE() << what << ": " << e.what();
    }
  };
  // Cut short at many places, then single characters replaced.
  for (size_t cut = 0; cut < text.size(); cut += text.size() / 150 + 1)
    tryLoad(text.substr(0, cut), "cut at " + std::to_string(cut));
  // Separates the refusals of the cut files from those of the next loop. The cuts lie size / 150 +
  // 1 characters apart, so a text of 15000 characters is tried at 149 lengths, starting with the
  // empty file.
  const int cutsRefused = refused;
  // A fixed seed makes each run damage the same characters, so a failure can be repeated. Unsigned
  // arithmetic wraps by definition.
  unsigned seed = 12345;
  const char replacements[] = {'<', '>', '/', '"', '-', '9', ' ', 'x', '\0'};
  for (int i = 0; i < 300; ++i) {
    std::string mutated = text;
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    size_t at = (seed >> 8) % mutated.size();
    seed = seed * 1103515245u + 12345u;
    // The array is a list of characters and not a string, so sizeof is exactly the number of
    // replacements, with the zero character as one of them.
    mutated[at] = replacements[(seed >> 8) % sizeof(replacements)];
    tryLoad(mutated, "character " + std::to_string(at));
  }
  EXPECT_GT(cutsRefused, 100) << "most files cut short are refused";
  EXPECT_GT(refused, cutsRefused) << "some damaged characters are refused";
  // Some changed characters leave a readable file, for instance one digit put in place of another;
  // this makes sure that path was taken as well.
  EXPECT_GT(loaded, 0);
  // Compares names and contents, so a file that was added, removed or rewritten by a failed or
  // successful load would show.
  EXPECT_TRUE(dataFiles() == before) << "a damaged scene file changes nothing in the data folder";

  // The whole file still reads back as it was saved.
  tryLoad(text, "the original");
  // The call above has put the intact text back, so this load reads the scene as first saved,
  // together with the data folder that went through all the attempts.
  Stored back = load(path);
  ASSERT_TRUE(back.sheet);
  // Done this late because saving does not need the counts; only the comparison does.
  updateFrameCounts(*sheet);
  expectSameSheets(*sheet, *back.sheet, "after the damaged loads");
}
