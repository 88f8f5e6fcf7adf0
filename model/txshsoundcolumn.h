#pragma once
// A column holding a soundtrack from a first row: it covers as many rows as
// its samples fill at the sheet's frame rate. Every track it holds is in
// the program's sound format (11025 Hz, 16 bits, mono, signed). Stored under
// the tag "soundColumn" with its sound in a "wav" file of the scene's data
// folder.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tfilepath.h"
#include "tsoundoutputdevice.h"
#include "tsoundtrack.h"
#include "txshcolumn.h"

class TXshSoundColumn final : public TXshColumn, public TSoundOutputDeviceListener {
public:
  // The program's sound format.
  static const TSoundTrackFormat &getSoundFormat();
  // Waveform points per row.
  static constexpr int PointsPerFrame = 12;

  TXshSoundColumn();
  ~TXshSoundColumn() override;

  // Reads the file (converted to the program's format); the column takes its
  // name from the file's name ("s3_drums" gives "drums"). Throws TException.
  void loadSoundTrack(int firstRow, const TFilePath &path, double volume);
  // Takes the track (shared; none gives an empty track) at the column's
  // frame rate; an empty name becomes "sound".
  void setSoundTrack(int firstRow, const TSoundTrackP &track, double volume);
  TSoundTrackP getSoundTrack() const;
  int getFirstRow() const;
  // Rows the sound covers.
  int getRowCount() const;
  // Samples per row at the column's frame rate.
  int getSamplesPerFrame() const;
  // A serial number, unique in the process.
  int getId() const;
  // The first row moves by delta, never below 0.
  void shiftFirstRow(int delta);
  // Clamped to 0..1.
  void setVolume(double volume);
  double getVolume() const;
  // Rebuilds the waveform when the rate changes; rates below 1 are ignored.
  void setFrameRate(int fps);
  int getFrameRate() const;

  int getWaveformPointCount() const;
  // (minimum, maximum) of the point, scaled so that the loudest sample of
  // the track is 10; `point` is left alone for a missing index.
  void getWaveformPoint(int index, std::pair<double, double> &point) const;

  // Makes the output device of the columns that start playing from now on
  // (none: the user's ALSA output). Tests put a recording stand-in here.
  static void setOutputDeviceMaker(std::function<std::unique_ptr<TSoundOutputDevice>()> maker);
  void play(bool loop = false);
  void playRange(int r0, int r1, bool loop = false);
  void stop();
  bool isPlaying() const;
  void onPlayCompleted() override;

  // Row editing (a locked column is not changed; cut then only copies).
  TSoundTrackP extractSoundTrack(int row, int count) const;
  TSoundTrackP cutSoundTrack(int row, int count);
  void removeRows(int row, int count);
  void insertBlankRows(int row, int count);
  void insertSoundTrack(int row, const TSoundTrackP &track, int rowCount);
  void trimSilence();
  // Mixes the columns, each placed at its first row plus its offset, into
  // one track starting at row 0; null for an empty list.
  static TSoundTrackP mix(const std::vector<std::pair<TXshSoundColumn *, int>> &columns);

  // The file name rule: the text after "s<digits>_", or the whole name.
  static std::wstring nameFromFileName(const std::wstring &fileName);

  TXshSoundColumn *getSoundColumn() override { return this; }
  int getMaxFrame() const override;
  TXshColumn *clone() const override;
  bool isEmpty() const override { return false; }
  bool isCellEmpty(int row) const override;
  void shift(int delta) override;
  bool getLevelRange(int row, int &r0, int &r1) const override;

  // The file name "s<index + 1>_<name>", the first row and the volume; the
  // sound goes to that name with type "wav" in the stream's repository
  // folder. Reading refuses file names that could reach outside it.
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

private:
  void rebuildWaveform(int fps);
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
