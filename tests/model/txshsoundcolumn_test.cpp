/*
 * Tests sound columns: editing by rows, mixing, loading from files and playing through an output
 * device. A column holds one track and the row where it starts, and at 12 fps a row is Spf
 * samples. rowsTrack and rowValues turn lists of one value per row into tracks and back, so most
 * tests state sounds as short lists. The playback tests install a maker for a device that writes
 * what it is asked to do into a log; the maker belongs to the class and not to one column, so it
 * is taken out again after each test.
 */
#include <gtest/gtest.h>

#include "texception.h"
#include "tobserverregistry.h"
#include "testpaths.h"
#include "tsoundtrack.h"
#include "tsoundtrackwriter.h"
#include "txshchildcolumn.h"
#include "txsheet.h"
#include "txshsoundcolumn.h"

namespace {

// The division drops the fraction of 918.75, so 12 rows take 11016 samples and one second of sound
// leaves 9 over for a thirteenth row.
constexpr int Spf = 918;  // 11025 / 12

// A track of `rows` rows at 12 fps whose row k holds the value values[k]
// (0 is silence) in every sample.
TSoundTrackP rowsTrack(const std::vector<int> &values, int extraSamples = 0) {
  int count = int(values.size()) * Spf + extraSamples;
  TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), count);
  for (int s = 0; s < count; ++s) {
    int row = s / Spf;
    // Extra samples after the last full row repeat the last value: {1, 2} with 100 extra gives
    // 1936 samples, the last 1018 of them 2. This needs at least one value in the list.
    track->setSample(s, 0, row < int(values.size()) ? values[size_t(row)] : values.back());
  }
  return track;
}

// Row values of a track (the first sample of each row).
std::vector<int> rowValues(const TSoundTrackP &track) {
  // A null track and a track without samples both give an empty list; a partly filled last row
  // still gives one value.
  std::vector<int> out;
  if (!track) return out;
  for (int s = 0; s < track->getSampleCount(); s += Spf) out.push_back(track->getSample(s, 0));
  return out;
}

TXshColumnP soundColumn(int firstRow, const std::vector<int> &values, double volume = 0.4) {
  auto *column = new TXshSoundColumn();
  column->setSoundTrack(firstRow, rowsTrack(values), volume);
  return TXshColumnP(column);
}

}  // namespace

TEST(TXshSoundColumn, WaveformOfOneSecond) {
  TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 11025);
  track->setSample(100, 0, -2000);
  track->setSample(5000, 0, 1000);
  TXshSoundColumn column;
  column.setSoundTrack(0, track, 0.4);
  EXPECT_EQ(column.getSamplesPerFrame(), 918);
  EXPECT_EQ(column.getRowCount(), 13);  // 12 full rows and 9 samples
  // 156 is 12 points for each of the 13 rows, and 918 / 12 is 76 whole samples to a point, which
  // puts sample 100 in point 1.
  EXPECT_EQ(column.getWaveformPointCount(), 156);
  // The start value 7 appears in no expected result, so a call that writes nothing would be
  // noticed.
  std::pair<double, double> point{7, 7};
  column.getWaveformPoint(1, point);  // samples 76..151 hold the loudest
  // The pair holds the lowest and the highest value of the point's samples. The loudest sample of
  // the track, -2000, comes out as -10, and with no positive sample near it the upper value stays
  // 0.
  EXPECT_DOUBLE_EQ(point.first, -10.0);
  EXPECT_DOUBLE_EQ(point.second, 0.0);
  column.getWaveformPoint(999, point);
  EXPECT_DOUBLE_EQ(point.first, -10.0);  // left alone
  EXPECT_EQ(column.getName(), L"sound");

  TXshSoundColumn silent;
  silent.setSoundTrack(0, TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 2000), 0.4);
  // Silence has no loudest sample to scale by and gives no points, yet it still takes up rows:
  // 2000 samples are two rows of 918 and 164 more.
  EXPECT_EQ(silent.getWaveformPointCount(), 0);
  EXPECT_EQ(silent.getRowCount(), 3);
}

TEST(TXshSoundColumn, RowsVolumeAndShift) {
  TXshColumnP column = soundColumn(5, {1, 2, 3});
  TXshSoundColumn *sound = column->getSoundColumn();
  for (int r : {5, 6, 7}) EXPECT_FALSE(sound->isCellEmpty(r)) << r;
  for (int r : {4, 8}) EXPECT_TRUE(sound->isCellEmpty(r)) << r;
  EXPECT_EQ(sound->getMaxFrame(), 7);
  EXPECT_FALSE(sound->isEmpty());
  int r0, r1;
  // Outside the sound the result is false and both ends are set to the row asked for; inside it,
  // the range is the whole sound.
  EXPECT_FALSE(sound->getLevelRange(8, r0, r1));
  EXPECT_EQ(r0, 8);
  EXPECT_EQ(r1, 8);
  EXPECT_TRUE(sound->getLevelRange(6, r0, r1));
  EXPECT_EQ(r0, 5);
  EXPECT_EQ(r1, 7);
  sound->shiftFirstRow(-10);
  // Shifting row 5 by -10 stops at row 0, so the first row does not become negative.
  EXPECT_EQ(sound->getFirstRow(), 0);
  struct Case {
    double in, out;
  } volumes[] = {{1.5, 1.0}, {-0.2, 0}, {0.25, 0.25}, {0, 0}};
  for (const Case &c : volumes) {
    // Volumes are held within 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
    sound->setVolume(c.in);
    EXPECT_EQ(sound->getVolume(), c.out);
  }
  // A clone shares the samples.
  sound->setName(L"drums");
  TXshColumnP copy(sound->clone());
  EXPECT_EQ(copy->getSoundColumn()->getSoundTrack().getPointer(), sound->getSoundTrack().getPointer());
  EXPECT_EQ(copy->getName(), L"drums");
  // The clone shares the track and the name but has an id of its own.
  EXPECT_NE(copy->getSoundColumn()->getId(), sound->getId());
}

// One prefix made of s, optional digits and an underscore is dropped, so s_x gives x and
// s1_s3_drums gives s3_drums. In sound no underscore follows the s, and bass_x does not start with
// it, so both stay whole.
TEST(TXshSoundColumn, NamesFromFileNames) {
  struct Case {
    const wchar_t *file, *name;
  } cases[] = {{L"s3_drums", L"drums"}, {L"s12_my_song", L"my_song"}, {L"sound", L"sound"},
               {L"my_song", L"my_song"}, {L"bass_x", L"bass_x"}, {L"s_x", L"x"},
               {L"s1_s3_drums", L"s3_drums"}, {L"drums", L"drums"}};
  for (const Case &c : cases) EXPECT_EQ(TXshSoundColumn::nameFromFileName(c.file), c.name) << c.file;
}

// Clearing puts silence in place of rows and cutting moves later rows up, but clearing the head
// moves the first row instead. Pasting pushes the sound down: with sound from row 5, one row
// pasted at row 2 leaves rows 3 to 5 silent and the old sound starts at row 6. Clearing everything
// keeps one silent sample, so one row remains.
TEST(TXshSoundColumn, RowEditing) {
  struct Case {
    const char *name;
    int firstRow;
    std::vector<int> start;
    void (*op)(TXshSoundColumn &);
    int wantFirstRow;
    std::vector<int> want;
  } cases[] = {
      {"clear middle keeps later rows", 0, {1, 2, 3, 4}, [](TXshSoundColumn &c) { c.removeRows(1, 2); }, 0, {1, 0, 0, 4}},
      {"cut middle moves later rows up", 0, {1, 2, 3, 4}, [](TXshSoundColumn &c) { c.cutSoundTrack(1, 2); }, 0, {1, 4}},
      {"clear everything leaves one sample", 2, {1, 2}, [](TXshSoundColumn &c) { c.removeRows(2, 2); }, 2, {0}},
      {"clear the head moves the first row", 3, {1, 2, 3}, [](TXshSoundColumn &c) { c.removeRows(3, 2); }, 5, {3}},
      {"insert blank rows", 0, {1, 2}, [](TXshSoundColumn &c) { c.insertBlankRows(1, 2); }, 0, {1, 0, 0, 2}},
      {"insert blank rows at the start moves the sound", 4, {1, 2}, [](TXshSoundColumn &c) { c.insertBlankRows(4, 3); }, 7, {1, 2}},
      {"paste inside", 0, {1, 2, 3},
       [](TXshSoundColumn &c) { c.insertSoundTrack(1, rowsTrack({7, 8}), 2); }, 0, {1, 7, 8, 2, 3}},
      {"paste empty cells inside inserts silence", 0, {1, 2, 3},
       [](TXshSoundColumn &c) { c.insertSoundTrack(2, TSoundTrackP(), 3); }, 0, {1, 2, 0, 0, 0, 3}},
      {"paste before the start", 5, {1, 2},
       [](TXshSoundColumn &c) { c.insertSoundTrack(2, rowsTrack({7}), 1); }, 2, {7, 0, 0, 0, 1, 2}},
      {"paste on a locked column drops it", 0, {1},
       [](TXshSoundColumn &c) {
         // While the column is locked all four edits must do nothing, so the row holds its 1
         // afterwards.
         c.setStatus(TXshColumn::Locked);
         c.insertSoundTrack(0, rowsTrack({7}), 1);
         c.removeRows(0, 1);
         c.insertBlankRows(0, 1);
         c.cutSoundTrack(0, 1);
       },
       0, {1}},
  };
  for (const Case &c : cases) {
    TXshColumnP column = soundColumn(c.firstRow, c.start);
    TXshSoundColumn *sound = column->getSoundColumn();
    c.op(*sound);
    EXPECT_EQ(sound->getFirstRow(), c.wantFirstRow) << c.name;
    EXPECT_EQ(rowValues(sound->getSoundTrack()), c.want) << c.name;
    // The count comes from the column and the list from the track, so both have to agree on the
    // length.
    EXPECT_EQ(sound->getRowCount(), int(c.want.size())) << c.name;
  }
}

TEST(TXshSoundColumn, PasteAfterAPartlyFilledLastRow) {
  auto *sound = new TXshSoundColumn();
  TXshColumnP held(sound);
  sound->setSoundTrack(0, rowsTrack({1, 2}, 100), 0.4);  // the last row holds 100 samples
  EXPECT_EQ(sound->getRowCount(), 3);
  // The sound ends in row 2 and the paste goes to row 5, so rows 3 and 4 become silence.
  sound->insertSoundTrack(5, rowsTrack({7}), 1);  // row count + 2
  EXPECT_EQ(rowValues(sound->getSoundTrack()), (std::vector<int>{1, 2, 2, 0, 0, 7}));
  // The partial row was completed with silence.
  EXPECT_EQ(sound->getSoundTrack()->getSample(2 * Spf + 100, 0), 0);
  // Samples up to 1935 keep their value and silence starts at 1936. Without filling up row 2
  // first, the pasted sound would start 818 samples too early.
  EXPECT_EQ(sound->getSoundTrack()->getSample(2 * Spf + 99, 0), 2);
}

TEST(TXshSoundColumn, CopyPadsWithSilence) {
  TXshColumnP column = soundColumn(4, {1, 2, 3});
  TXshSoundColumn *sound = column->getSoundColumn();
  TSoundTrackP copy = sound->extractSoundTrack(0, 10);
  EXPECT_EQ(copy->getSampleCount(), 10 * Spf);
  // The sound covers rows 4 to 6 of the ten asked for; the other rows come back as silence, so the
  // copy has the full length.
  EXPECT_EQ(rowValues(copy), (std::vector<int>{0, 0, 0, 0, 1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(rowValues(sound->extractSoundTrack(5, 2)), (std::vector<int>{2, 3}));
  // A range wholly beside the sound gives a track without samples, not silence and not a null
  // pointer. Row 8 lies after the last row 6, and rows 0 to 3 end just before the first row 4.
  EXPECT_EQ(sound->extractSoundTrack(8, 3)->getSampleCount(), 0);
  EXPECT_EQ(sound->extractSoundTrack(0, 4)->getSampleCount(), 0);
  // Cut of the whole sound leaves a track without samples and no row.
  TSoundTrackP cut = sound->cutSoundTrack(4, 3);
  EXPECT_EQ(rowValues(cut), (std::vector<int>{1, 2, 3}));
  // Cutting everything leaves no samples at all, unlike clearing everything, which keeps one and
  // so still counts a row.
  EXPECT_EQ(sound->getSoundTrack()->getSampleCount(), 0);
  EXPECT_EQ(sound->getRowCount(), 0);
  EXPECT_TRUE(sound->isCellEmpty(4));
}

TEST(TXshSoundColumn, MixPlacesColumnsFromRowZero) {
  TXshColumnP first = soundColumn(2, {1000, 1000});
  TXshColumnP second = soundColumn(5, {100}, 0.5);
  first->getSoundColumn()->setVolume(1.0);
  TSoundTrackP mix = TXshSoundColumn::mix({{first->getSoundColumn(), 0}, {second->getSoundColumn(), 0}});
  ASSERT_TRUE(mix);
  EXPECT_EQ(mix->getFormat(), TXshSoundColumn::getSoundFormat());
  // The first column sounds on rows 2 and 3 and the second on row 5, with silence between. Each is
  // scaled by its volume: 100 at 0.5 gives 50.
  EXPECT_EQ(rowValues(mix), (std::vector<int>{0, 0, 1000, 1000, 0, 50}));
  // With no columns to mix the result is a null track.
  EXPECT_FALSE(TXshSoundColumn::mix({}));
  // Offsets of child sheets add to the first row; loud sums saturate.
  TXshColumnP loud = soundColumn(0, {30000});
  loud->getSoundColumn()->setVolume(1);
  TXshColumnP louder = soundColumn(0, {30000});
  louder->getSoundColumn()->setVolume(1);
  mix = TXshSoundColumn::mix({{loud->getSoundColumn(), 1}, {louder->getSoundColumn(), 1}});
  // The offset 1 leaves row 0 silent. The sum of 60000 does not fit 16 bits and is held at 32767
  // instead of wrapping round to a negative value.
  EXPECT_EQ(rowValues(mix), (std::vector<int>{0, 32767}));
}

TEST(TXsheetSound, MixGathersSoundOfChildSheetsAndSkipsOffColumns) {
  TXsheetP sheet(new TXsheet());
  TXshColumnP a = soundColumn(0, {1000});
  a->getSoundColumn()->setVolume(1);
  sheet->insertColumn(0, a.getPointer());
  sheet->insertChildColumn(1);
  auto *child = sheet->getColumn(1)->getChildColumn();
  child->setOffset(3);
  TXshColumnP b = soundColumn(1, {200});
  b->getSoundColumn()->setVolume(1);
  child->getXsheet()->insertColumn(0, b.getPointer());
  TXsheet::SoundColumnList list;
  EXPECT_EQ(TXsheet::gatherSoundColumns(sheet.getPointer(), 0, list), 2);
  ASSERT_EQ(list.size(), 2u);
  // The list carries the child column's offset of 3 apart from the sound's own first row of 1; the
  // mix adds them, which puts 200 on row 4.
  EXPECT_EQ(list[1].second, 3);
  TSoundTrackP mix = sheet->mixSoundtrack(12);
  EXPECT_EQ(rowValues(mix), (std::vector<int>{1000, 0, 0, 0, 200}));
  sheet->setColumnStatus(0, TXshColumn::Off);
  child->getXsheet()->setColumnStatus(0, TXshColumn::Off);
  // With the sound columns of both sheets off nothing is gathered, and the mix is a null track
  // instead of silence.
  EXPECT_FALSE(sheet->mixSoundtrack(12));
}

TEST(TXshSoundColumn, EmptyFileNameIsRefused) {
  TXshSoundColumn column;
  try {
    column.loadSoundTrack(0, TFilePath(), 0.4);
    // Reached when the load does not throw, so that a missing exception fails the test.
    FAIL();
  } catch (const TException &e) {
    EXPECT_EQ(e.getMessage(), L"This is a empty filename");
  }
}

TEST(TXshSoundColumn, PlayCompletedRedrawsTheHeaderWithoutMarkingTheScene) {
  struct Heads final : TChangeObserver, TChangeObserverT<TColumnHeadChange> {
    std::vector<int> columns;
    void onChange(const TColumnHeadChange &c) override { columns.push_back(c.m_column); }
  } heads;
  TXsheetP sheet(new TXsheet());
  // The empty column puts the sound column at index 1, so a message that gave 0 by default would
  // be noticed.
  sheet->insertEmptyColumn(0);
  sheet->insertColumn(1, new TXshSoundColumn());
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->attach(&heads);
  // Cleared after the columns are in, so that building the sheet cannot count as the change looked
  // for below.
  registry->setSceneModified(false);
  sheet->getColumn(1)->getSoundColumn()->onPlayCompleted();
  EXPECT_EQ(heads.columns, (std::vector<int>{1}));
  EXPECT_FALSE(registry->isSceneModified());
  // heads is a local object and must leave the registry before it is destroyed.
  registry->detach(&heads);
}

TEST(TXshSoundColumn, LoadsAnyFormatInTheProgramFormat) {
  TFilePath dir(kovtest::makeTempDir("soundload"));
  TSoundTrackP stereo = TSoundTrack::create(TSoundTrackFormat(44100, 24, 2, true), 44100);
  for (int s = 0; s < 44100; ++s) {
    stereo->setSample(s, 0, 1 << 20);
    stereo->setSample(s, 1, 1 << 20);
  }
  TFilePath path = dir + "s3_drums.wav";
  TSoundTrackWriter::save(path, stereo);
  TXshSoundColumn column;
  // Row -4 and volume 2.0 are out of range on purpose and end up as 0 and 1.0.
  column.loadSoundTrack(-4, path, 2.0);
  EXPECT_EQ(column.getName(), L"drums");
  EXPECT_EQ(column.getSoundTrack()->getFormat(), TXshSoundColumn::getSoundFormat());
  // One second stays one second: 44100 stereo samples of 24 bits become 11025 in the program's
  // format.
  EXPECT_EQ(column.getSoundTrack()->getSampleCount(), 11025);
  EXPECT_EQ(column.getFirstRow(), 0);
  EXPECT_EQ(column.getVolume(), 1.0);
  EXPECT_EQ(column.getRowCount(), 13);
  EXPECT_THROW(column.loadSoundTrack(0, dir + "missing.wav", 0.4), TException);
}

TEST(TXshSoundColumn, ClearingRowsLeavesClonesAlone) {
  TXshColumnP column = soundColumn(0, {1, 2, 3});
  TXshColumnP copy(column->clone());
  // A clone shares the samples, so writing silence straight into the track would change the clone
  // too; the column has to edit a track of its own.
  column->getSoundColumn()->removeRows(1, 1);
  EXPECT_EQ(rowValues(column->getSoundColumn()->getSoundTrack()), (std::vector<int>{1, 0, 3}));
  EXPECT_EQ(rowValues(copy->getSoundColumn()->getSoundTrack()), (std::vector<int>{1, 2, 3}));
}

namespace {

// What the stand-in output device was asked to do.
struct DeviceLog {
  // accepted is what play takes and preferred is what the device proposes; they are separate so
  // that a test can have a device refuse its own proposal.
  TSoundTrackFormat accepted = TXshSoundColumn::getSoundFormat();  // others are refused
  TSoundTrackFormat preferred = TXshSoundColumn::getSoundFormat();
  struct Play {
    TSoundTrackFormat format;
    std::vector<int> samples;  // channel 0 of the range played
    bool loop;
  };
  std::vector<Play> plays;
  int refusals = 0, closes = 0;
  // Stays true until the device is closed, since no sound really plays and nothing ends by itself.
  bool playing = false;
  double volume = 0.8;  // the device's volume before the program plays
};

// Records each request in a log that belongs to the test and not to the device, so the results can
// still be read after the column has closed or dropped its device.
class RecordingDevice final : public TSoundOutputDevice {
public:
  explicit RecordingDevice(DeviceLog &log) : TSoundOutputDevice("null"), m_log(log) {}
  void play(const TSoundTrackP &track, int s0, int s1, bool loop, bool) override {
    if (track->getFormat() != m_log.accepted) {
      // A refusal is counted and then thrown before anything is recorded, so plays holds accepted
      // calls alone.
      ++m_log.refusals;
      throw TSoundDeviceException("format refused");
    }
    DeviceLog::Play play{track->getFormat(), {}, loop};
    // Both ends are included and clipped to the track, so samples 918..2753 make 1836 entries, two
    // rows.
    for (int s = std::max(s0, 0); s <= std::min(s1, track->getSampleCount() - 1); ++s)
      play.samples.push_back(track->getSample(s, 0));
    m_log.plays.push_back(play);
    m_log.playing = true;
  }
  void close() override {
    ++m_log.closes;
    m_log.playing = false;
  }
  bool isPlaying() const override { return m_log.playing; }
  double getVolume() const override { return m_log.volume; }
  void setVolume(double volume) override { m_log.volume = volume; }
  TSoundTrackFormat getPreferredFormat(const TSoundTrackFormat &) const override { return m_log.preferred; }

private:
  DeviceLog &m_log;
};

class SoundPlayback : public ::testing::Test {
protected:
  void SetUp() override {
    TXshSoundColumn::setOutputDeviceMaker([this] { return std::make_unique<RecordingDevice>(log); });
  }
  // The maker captures this fixture, so it has to go before the fixture does.
  void TearDown() override { TXshSoundColumn::setOutputDeviceMaker(nullptr); }
  DeviceLog log;
};

// Rows 3..6 hold 100, 200, 300, 400; the column's volume is 0.25.
TEST_F(SoundPlayback, PlaysTheRowsAskedAtTheColumnVolumeAndRestoresTheDeviceVolume) {
  TXshColumnP column = soundColumn(3, {100, 200, 300, 400}, 0.25);
  TXshSoundColumn *sound = column->getSoundColumn();
  EXPECT_FALSE(sound->isPlaying());

  sound->playRange(4, 5, true);
  ASSERT_EQ(log.plays.size(), 1u);
  // Both rows are included: the sound starts at row 3, so rows 4 and 5 are its second and third,
  // holding 200 and 300.
  EXPECT_EQ(log.plays[0].samples.size(), size_t(2 * Spf));
  EXPECT_EQ(log.plays[0].samples.front(), 200);
  EXPECT_EQ(log.plays[0].samples.back(), 300);
  EXPECT_TRUE(log.plays[0].loop);
  EXPECT_EQ(log.refusals, 0);
  EXPECT_TRUE(sound->isPlaying());
  EXPECT_EQ(log.volume, 0.25) << "played at the column's volume";
  sound->onPlayCompleted();
  EXPECT_EQ(log.volume, 0.8) << "the device's volume comes back when the play ends";

  // Ranges are clipped to the track; a range beside it plays nothing.
  sound->playRange(0, 100);
  ASSERT_EQ(log.plays.size(), 2u);
  EXPECT_EQ(log.plays[1].samples.size(), size_t(4 * Spf));
  EXPECT_FALSE(log.plays[1].loop);
  // Rows 7 to 9 start after the last row 6 and rows 0 to 2 end before the first row 3, so neither
  // call reaches the device.
  sound->playRange(7, 9);
  sound->playRange(0, 2);
  EXPECT_EQ(log.plays.size(), 2u);

  sound->play();
  ASSERT_EQ(log.plays.size(), 3u);
  EXPECT_EQ(log.plays[2].samples, log.plays[1].samples) << "play is the whole track";
  sound->stop();
  // A count of 1 also shows that starting a new range and completing a play did not close the
  // device.
  EXPECT_EQ(log.closes, 1);
  EXPECT_FALSE(sound->isPlaying());
  sound->stop();  // harmless when stopped
  EXPECT_EQ(log.closes, 1);
}

TEST_F(SoundPlayback, ARefusedFormatIsPlayedOnceConvertedToTheDevicesChoice) {
  const TSoundTrackFormat stereo(22050, 16, 2, true);
  log.accepted = log.preferred = stereo;
  TXshColumnP column = soundColumn(0, {100, 200}, 0.5);
  TXshSoundColumn *sound = column->getSoundColumn();
  // The first attempt in the program's format is refused; the range is then converted to the
  // format the device prefers and played again.
  sound->playRange(1, 1);
  EXPECT_EQ(log.refusals, 1);
  ASSERT_EQ(log.plays.size(), 1u);
  EXPECT_EQ(log.plays[0].format, stereo);
  ASSERT_FALSE(log.plays[0].samples.empty());
  // 22050 is twice 11025, so the 918 samples of row 1 become 1836.
  EXPECT_EQ(log.plays[0].samples.size(), size_t(2 * Spf)) << "one row at twice the rate";
  EXPECT_EQ(log.plays[0].samples.front(), 200) << "the samples of row 1, converted";
  EXPECT_EQ(log.plays[0].samples.back(), 200);
  EXPECT_EQ(log.volume, 0.5);

  // A device that refuses its own choice too: a clear error.
  log.preferred = TSoundTrackFormat(44100, 16, 1, true);
  sound->stop();
  EXPECT_THROW(sound->playRange(0, 1), TException);
  // Two more refusals: one for the program's format and one for the converted track. After the
  // second the column gives up with an exception and tries no further format.
  EXPECT_EQ(log.refusals, 3);
}

}  // namespace

// A sound's rows at the sheet's frame rate, whatever rate its file has: the
// samples per row are the program rate's samples per second divided by the
// frame rate, whole, and a last row partly filled counts; the sheet's frame
// count (and so a movie's) follows.
TEST(TXshSoundColumn, RowsOfSoundsOfEachLengthAndRate) {
  struct Case {
    // The expected rows follow from the length after conversion to 11025 samples per second,
    // rounded to a whole sample: 5512.5 becomes 5513 and 2756.25 becomes 2756. The ten second case
    // has 110250 samples; at 459 to a row, 240 rows take 110160, and the 90 left over make row
    // 241.
    int fileRate, fileSamples, fps, rows;
  };
  const Case cases[] = {
      {22050, 44100, 8, 17},   // 2 s: 16 rows of 1378 samples and 2 more
      {44100, 88200, 12, 25},  // 2 s: 24 rows of 918 and 18 more
      {48000, 96000, 24, 49},  // 2 s: 48 rows of 459 and 18 more
      {8000, 16000, 25, 50},   // 2 s: 50 rows of 441, whole
      {32000, 64000, 30, 61},  // 2 s: 60 rows of 367 and 30 more
      {11025, 11025, 12, 13},  // 1 s
      {16000, 8000, 25, 13},   // 0.5 s: 5513 samples, 12 rows and 221
      {11025, 22048, 8, 16},   // 16 whole rows
      {48000, 12000, 8, 2},    // 0.25 s: 2756 samples, 2 whole rows
      {8000, 800, 30, 4},      // 0.1 s: 1103 samples, 3 rows and 2
      {22050, 66150, 25, 75},  // 3 s, whole
      {44100, 441000, 24, 241},
  };
  TFilePath dir(kovtest::makeTempDir("soundrows"));
  for (const Case &c : cases) {
    TSoundTrackP file = TSoundTrack::create(TSoundTrackFormat(c.fileRate, 16, 1, true), c.fileSamples);
    for (int s = 0; s < c.fileSamples; ++s) file->setSample(s, 0, 1000);
    // The cases share one directory, so rate and length together give each file its own name.
    const TFilePath path = dir + (std::to_string(c.fileRate) + "_" + std::to_string(c.fileSamples) + ".wav");
    TSoundTrackWriter::save(path, file);
    auto *column = new TXshSoundColumn();
    TXshColumnP keep(column);
    column->loadSoundTrack(0, path, 0.4);
    // The rate is set after loading, so the row count has to follow the rate and not stay as it
    // was when the file was read.
    column->setFrameRate(c.fps);
    const std::string what = std::to_string(c.fileSamples) + " samples at " + std::to_string(c.fileRate) + " Hz, " +
                             std::to_string(c.fps) + " fps";
    EXPECT_EQ(column->getRowCount(), c.rows) << what;
    TXsheetP sheet(new TXsheet());
    sheet->insertColumn(0, column);
    // The sheet's frame count is brought up to date by this call before it is compared with the
    // column's rows.
    sheet->updateFrameCount();
    EXPECT_EQ(sheet->getFrameCount(), c.rows) << what;
  }
}
