/*
 * Places one sound track on the rows of a sheet, with a fixed number of samples per row derived
 * from the sample rate and the frame rate. Editing methods turn rows into sample positions
 * relative to the first row, replace or blank samples, then call rebuildWaveform, which recomputes
 * samples per row, row count and drawing points. Edits that can leave silent ends also call
 * trimSilence, which may move the first row. Playing opens an output device on demand and keeps it
 * until stop or destruction, and saving puts the samples in a separate wav file beside the stored
 * name, row and volume.
 */
#include "txshsoundcolumn.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>

#include "modelpaths.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tistream.h"
#include "tobserverregistry.h"
#include "tostream.h"
#include "tsop.h"
#include "tsoundtrackreader.h"
#include "tsoundtrackwriter.h"

namespace {

TPersistDeclarationT<TXshSoundColumn> soundColumnDeclaration("soundColumn");

// Gives each column its own id for the run of the program; a clone gets a new one because it makes
// a new Imp.
std::atomic<int> nextSerial{0};
// The output volume before the program first played, -1 until then.
double savedOutputVolume = -1;
// 0 not asked yet, 1 installed, 2 not installed.
int outputInstalled = 0;
// Held in a function so it is constructed on first use, whatever the order in which other statics
// are set up.
std::function<std::unique_ptr<TSoundOutputDevice>()> &deviceMaker() {
  static std::function<std::unique_ptr<TSoundOutputDevice>()> maker;
  return maker;
}

constexpr int P = TXshSoundColumn::PointsPerFrame;

TSoundTrackP emptyTrack(const TSoundTrackFormat &format) { return TSoundTrack::create(format, 0); }

int sampleCount(const TSoundTrackP &track) { return track ? track->getSampleCount() : 0; }

}  // namespace

const TSoundTrackFormat &TXshSoundColumn::getSoundFormat() {
  static const TSoundTrackFormat format(11025, 16, 1, true);
  return format;
}

// The track and fps are the source; spf, rowCount and waveform are derived from them by
// rebuildWaveform and go stale if the track is replaced without it. spf is 0 until the first
// rebuild, which is why the editing code takes at least 1.
struct TXshSoundColumn::Imp {
  int serial = nextSerial++;
  TSoundTrackP track;
  // Keyed by row within the track times P plus the point's place in the row; the values are the
  // lowest and highest pressure, scaled.
  std::map<int, std::pair<double, double>> waveform;
  int spf = 0;
  int firstRow = 0;
  int rowCount = 0;
  double waveformScale = 10.0;
  double volume = 0.4;
  int fps = 12;
  std::unique_ptr<TSoundOutputDevice> device;

  // Equals firstRow - 1 when there are no rows, so isCellEmpty is then true for every row.
  int lastRow() const { return firstRow + rowCount - 1; }
  TSoundTrackFormat format() const { return track ? track->getFormat() : getSoundFormat(); }
};

TXshSoundColumn::TXshSoundColumn() : m_imp(std::make_unique<Imp>()) {}

TXshSoundColumn::~TXshSoundColumn() {
  if (m_imp->device) {
    // Detached first, so the device no longer refers to this column while it is being destroyed.
    m_imp->device->detach(this);
    m_imp->device.reset();
  }
}

TSoundTrackP TXshSoundColumn::getSoundTrack() const { return m_imp->track; }
int TXshSoundColumn::getFirstRow() const { return m_imp->firstRow; }
int TXshSoundColumn::getRowCount() const { return m_imp->rowCount; }
int TXshSoundColumn::getSamplesPerFrame() const { return m_imp->spf; }
int TXshSoundColumn::getId() const { return m_imp->serial; }
double TXshSoundColumn::getVolume() const { return m_imp->volume; }
int TXshSoundColumn::getFrameRate() const { return m_imp->fps; }

// A rate below 1 keeps the current one. The samples per row are set before the early returns, so
// they are valid even for an empty or silent track.
void TXshSoundColumn::rebuildWaveform(int fps) {
  Imp &m = *m_imp;
  m.waveform.clear();
  if (fps >= 1) m.fps = fps;
  int rate = m.format().m_sampleRate;
  // Whole division: 11025 samples a second at 12 frames gives 918 per row.
  m.spf = std::max(1, rate / m.fps);
  int w = m.spf / P;
  int count = sampleCount(m.track);
  if (count == 0) {
    // A track without samples covers no row.
    m.rowCount = 0;
    return;
  }
  // A partly filled last row counts as a row: 2000 samples at 918 per row make 3 rows.
  int n = count / m.spf + (count % m.spf ? 1 : 0);
  m.rowCount = n;
  double peak = std::max(std::fabs(m.track->getMinPressure(0)), std::fabs(m.track->getMaxPressure(0)));
  // A silent track keeps its rows but gets no points, which also avoids dividing by zero; the
  // negated test catches NaN too.
  if (!(peak > 0)) return;
  // Scales to the track's own peak, so the loudest point reaches waveformScale however quiet the
  // recording is.
  double factor = m.waveformScale / peak;
  for (int h = 0; h < n; ++h) {
    int rowStart = h * m.spf;
    for (int i = 0; i < P; ++i) {
      int s0 = rowStart + i * w;
      // The last point of a row also takes the samples left over when spf is not a multiple of P.
      int s1 = i < P - 1 ? s0 + w - 1 : rowStart + m.spf - 1;
      double lo = 0, hi = 0;
      m.track->getMinMaxPressure(s0, s1, 0, lo, hi);
      m.waveform[h * P + i] = {lo * factor, hi * factor};
    }
  }
}

// Shares the given track rather than copying its samples, and replaces a null one with an empty
// track. An existing name is kept. The rebuild comes last because it reads the new track's format.
void TXshSoundColumn::setSoundTrack(int firstRow, const TSoundTrackP &track, double volume) {
  m_imp->track = track ? track : emptyTrack(getSoundFormat());
  m_imp->waveform.clear();
  if (m_name.empty()) m_name = L"sound";
  m_imp->firstRow = firstRow;
  setVolume(volume);
  rebuildWaveform(m_imp->fps);
}

// Strips the prefix that saveData adds: "s3_voice" gives "voice". If anything but digits stands
// between the first 's' and the next underscore, as in "song_1", the whole name is returned.
std::wstring TXshSoundColumn::nameFromFileName(const std::wstring &name) {
  size_t s = name.find(L's');
  if (s == std::wstring::npos) return name;
  size_t underscore = name.find(L'_', s + 1);
  if (underscore == std::wstring::npos) return name;
  for (size_t i = s + 1; i < underscore; ++i)
    if (name[i] < L'0' || name[i] > L'9') return name;
  return name.substr(underscore + 1);
}

void TXshSoundColumn::loadSoundTrack(int firstRow, const TFilePath &path, double volume) {
  if (path.isEmpty()) throw TException("This is a empty filename");
  // Loading and conversion come before any member is changed, so an exception here leaves the
  // column as it was.
  TSoundTrackP track = TSoundTrackReader::load(path);
  if (!track) throw TException(path.getWideString() + L": Loading error.");
  if (track->getFormat() != getSoundFormat()) track = TSop::convert(track, getSoundFormat());
  m_imp->track = track;
  m_imp->waveform.clear();
  m_name = nameFromFileName(path.getWideName());
  m_imp->firstRow = std::max(0, firstRow);
  setVolume(volume);
  // A loaded sound starts at 12 frames a second, whatever rate the column had.
  rebuildWaveform(12);
}

void TXshSoundColumn::shiftFirstRow(int delta) {
  long long row = (long long)m_imp->firstRow + delta;
  m_imp->firstRow = row < 0 ? 0 : row > 1000000 ? 1000000 : int(row);
}

void TXshSoundColumn::shift(int delta) { shiftFirstRow(delta); }

void TXshSoundColumn::setVolume(double volume) {
  // Written as a negated test so that NaN becomes 0 as well.
  m_imp->volume = !(volume > 0) ? 0 : volume > 1 ? 1 : volume;
}

void TXshSoundColumn::setFrameRate(int fps) {
  // The first row stays while the row count changes: going from 12 to 24 frames a second halves
  // 918 samples per row to 459, so the sound covers about twice the rows.
  if (fps >= 1 && fps != m_imp->fps) rebuildWaveform(fps);
}

int TXshSoundColumn::getWaveformPointCount() const { return int(m_imp->waveform.size()); }

void TXshSoundColumn::getWaveformPoint(int index, std::pair<double, double> &point) const {
  // An index without a point leaves the caller's pair unchanged, as happens throughout a silent
  // track.
  auto it = m_imp->waveform.find(index);
  if (it != m_imp->waveform.end()) point = it->second;
}

int TXshSoundColumn::getMaxFrame() const { return m_imp->lastRow(); }

bool TXshSoundColumn::isCellEmpty(int row) const {
  return row < m_imp->firstRow || row > m_imp->lastRow();
}

bool TXshSoundColumn::getLevelRange(int row, int &r0, int &r1) const {
  if (isCellEmpty(row)) {
    r0 = r1 = row;
    return false;
  }
  r0 = m_imp->firstRow;
  r1 = m_imp->lastRow();
  return true;
}

TXshColumn *TXshSoundColumn::clone() const {
  auto *column = new TXshSoundColumn();
  column->m_name = m_name;
  column->m_status = m_status;
  // Must precede setSoundTrack, which rebuilds the waveform at the column's current rate. The
  // clone shares the samples, so removeRows copies them before blanking.
  column->m_imp->fps = m_imp->fps;
  column->setSoundTrack(m_imp->firstRow, m_imp->track, m_imp->volume);
  return column;
}

// ---------------------------------------------------------------- playing

void TXshSoundColumn::setOutputDeviceMaker(std::function<std::unique_ptr<TSoundOutputDevice>()> maker) {
  deviceMaker() = std::move(maker);
}

void TXshSoundColumn::play(bool loop) { playRange(m_imp->firstRow, m_imp->lastRow(), loop); }

void TXshSoundColumn::playRange(int r0, int r1, bool loop) {
  Imp &m = *m_imp;
  if (r1 < m.firstRow || r0 > m.lastRow() || !m.track) return;
  const auto &maker = deviceMaker();
  // The system is asked only once and the answer serves all columns; a custom maker skips the
  // question.
  if (!maker && outputInstalled == 0) outputInstalled = TSoundOutputDevice::installed() ? 1 : 2;
  if (!maker && outputInstalled != 1) return;
  if (!m.device) {
    m.device = maker ? maker() : std::make_unique<TSoundOutputDevice>();
    m.device->attach(this);
    // Taken once, before any column changes the output volume, so onPlayCompleted can put it back.
    if (savedOutputVolume == -1) savedOutputVolume = m.device->getVolume();
  }
  // Clips the rows to the track, then converts them: with first row 10 and 918 samples per row,
  // rows 12 to 13 play samples 1836 to 3671.
  int s0 = (std::max(r0, m.firstRow) - m.firstRow) * m.spf;
  int s1 = (std::min(r1, m.lastRow()) - m.firstRow + 1) * m.spf - 1;
  try {
    m.device->play(m.track, s0, s1, loop, false);
  } catch (const TSoundDeviceException &) {
    // The device refused the format, so the track is converted to the one it prefers and tried
    // once more; a second refusal is passed on as a TException.
    TSoundTrackP converted = TSop::convert(m.track, m.device->getPreferredFormat(m.track->getFormat()));
    // The same rows at the converted rate.
    const double k = double(converted->getFormat().m_sampleRate) / m.track->getFormat().m_sampleRate;
    // The end is scaled as an exclusive bound, then reduced by one: from 11025 to 44100, samples
    // 1836 to 3671 become 7344 to 14687.
    const int c0 = int(std::lround(s0 * k)), c1 = int(std::lround((s1 + 1) * k)) - 1;
    try {
      m.device->play(converted, c0, c1, loop, false);
    } catch (const TSoundDeviceException &e) {
      throw TException(e.getMessage());
    }
  }
  if (m.device->isPlaying()) m.device->setVolume(m.volume);
}

void TXshSoundColumn::stop() {
  if (!m_imp->device) return;
  // Detached before closing, so the column is no longer listening when the device shuts down.
  m_imp->device->detach(this);
  m_imp->device->close();
  m_imp->device.reset();
}

bool TXshSoundColumn::isPlaying() const { return m_imp->device && m_imp->device->isPlaying(); }

void TXshSoundColumn::onPlayCompleted() {
  // Playing is no edit: the header is redrawn without marking the scene.
  TObserverRegistry *registry = TObserverRegistry::instance();
  bool modified = registry->isSceneModified();
  registry->notify(TColumnHeadChange(getIndex()));
  registry->setSceneModified(modified);
  // Undoes the column volume that playRange set on the output.
  if (m_imp->device && savedOutputVolume != -1) m_imp->device->setVolume(savedOutputVolume);
}

// ---------------------------------------------------------------- editing

TSoundTrackP TXshSoundColumn::extractSoundTrack(int row, int count) const {
  const Imp &m = *m_imp;
  // Rows wholly inside the track are extracted directly; rows that miss it give an empty track.
  TSoundTrackFormat format = m.format();
  int c = m.firstRow, n = m.rowCount, spf = std::max(1, m.spf);
  if (count <= 0 || !m.track || row + count - 1 < c || row > c + n - 1) return emptyTrack(format);
  if (row >= c && row + count - 1 <= c + n - 1)
    return m.track->extract((row - c) * spf, (row + count - c) * spf - 1);
  // A partial overlap still returns count full rows with the sound at its place: first row 5, rows
  // 3 to 6 asked, puts rows 5 and 6 at sample 2 * spf.
  TSoundTrackP result = TSoundTrack::create(format, count * spf);
  int a = std::max(row, c), b = std::min(row + count - 1, c + n - 1);
  TSoundTrackP part = m.track->extract((a - c) * spf, (b - c + 1) * spf - 1);
  if (part) result->copy(part, (a - row) * spf);
  return result;
}

TSoundTrackP TXshSoundColumn::cutSoundTrack(int row, int count) {
  // A locked column is left unchanged, so cutting acts as a copy.
  if (isLocked()) return extractSoundTrack(row, count);
  Imp &m = *m_imp;
  int c = m.firstRow, n = m.rowCount, spf = std::max(1, m.spf);
  if (count <= 0 || !m.track || row + count - 1 < c || row > c + n - 1) return emptyTrack(m.format());
  int s0 = (std::max(row, c) - c) * spf;
  // Unlike extractSoundTrack, only rows that overlap the sound are returned, without padding. The
  // sound after them closes up, and the first row stays.
  int s1 = (std::min(row + count, c + n) - c) * spf - 1;
  TSoundTrackP removed;
  TSoundTrackP rest = TSop::remove(m.track, s0, s1, removed);
  m.track = rest;
  rebuildWaveform(m.fps);
  return removed ? removed : emptyTrack(m.format());
}

void TXshSoundColumn::removeRows(int row, int count) {
  Imp &m = *m_imp;
  if (isLocked() || !m.track || count <= 0) return;
  int spf = std::max(1, m.spf);
  // Clones of the column share the samples: blank a copy of its own.
  if (m.track->getRefCount() > 1) m.track = m.track->clone();
  // Blanking keeps later sound on its rows; trimSilence then drops silent rows left at either end.
  m.track->blank((row - m.firstRow) * spf, (row - m.firstRow + count) * spf - 1);
  rebuildWaveform(m.fps);
  trimSilence();
}

void TXshSoundColumn::insertBlankRows(int row, int count) {
  Imp &m = *m_imp;
  if (isLocked() || !m.track || count <= 0) return;
  int spf = std::max(1, m.spf);
  m.track = TSop::insertBlank(m.track, (row - m.firstRow) * spf, count * spf);
  rebuildWaveform(m.fps);
  // Blank rows put at the very start are trimmed again, but the first row advances by as many, so
  // the sound still ends up lower.
  trimSilence();
}

void TXshSoundColumn::insertSoundTrack(int row, const TSoundTrackP &pasted, int rowCount) {
  if (isLocked()) return;
  Imp &m = *m_imp;
  if (!m.track) {
    m.track = emptyTrack(pasted ? pasted->getFormat() : getSoundFormat());
    // Needed to set samples per row from the new track's format before spf is read below.
    rebuildWaveform(m.fps);
  }
  int c = m.firstRow, n = m.rowCount, spf = std::max(1, m.spf);
  int pastedCount = sampleCount(pasted);
  // With nothing pasted, rowCount rows of blank are inserted instead.
  int insertCount = pastedCount ? pastedCount : std::max(0, rowCount) * spf;
  TSoundTrackFormat format = m.track->getFormat();
  TSoundTrackP result;
  int first = c;
  // Strictly inside the sound: a gap is opened and the pasted samples fill it, pushing the rest
  // down.
  if (c < row && row < c + n) {
    int at = (row - c) * spf;
    result = TSop::insertBlank(m.track, at, insertCount);
    if (pastedCount) result->copy(pasted, at);
  } else if (row >= c + n) {
    int whole = n * spf;
    // Measured in whole rows, so the pasted sound starts exactly at row even if the last old row
    // is only partly filled.
    int at = (row - c) * spf;
    result = TSoundTrack::create(format, pastedCount ? at + pastedCount : whole);
    result->copy(m.track, 0);
    if (pastedCount) result->copy(pasted, at);
  } else {
    // At or above the first row: the new track starts at row with the pasted part, then the old
    // distance, then the old sound. First row 5, row 3 and one pasted row move the old sound to
    // row 6.
    int gap = (c - row) * spf;
    result = TSoundTrack::create(format, insertCount + gap + m.track->getSampleCount());
    if (pastedCount) result->copy(pasted, 0);
    result->copy(m.track, insertCount + gap);
    first = row;
  }
  m.track = result;
  m.firstRow = first;
  rebuildWaveform(m.fps);
  trimSilence();
}

void TXshSoundColumn::trimSilence() {
  Imp &m = *m_imp;
  int count = sampleCount(m.track);
  if (count == 0) return;
  int spf = std::max(1, m.spf);
  const int channels = m.track->getChannelCount();
  // Points into the current track, so it must not be read after m.track is replaced. Only the
  // first channel is tested for silence.
  const int32_t *samples = m.track->getSamples();
  int firstLoud = 0;
  while (firstLoud < count && samples[size_t(firstLoud) * channels] == 0) ++firstLoud;
  bool removedAny = false;
  if (firstLoud == count) {
    if (count > 1) {
      // A wholly silent track is cut to one sample, so it keeps its format and one row.
      m.track = m.track->extract(0, 0);
      removedAny = true;
    }
  } else {
    // Only whole rows are dropped in front, so the remaining sound keeps its alignment with the
    // rows.
    int k = firstLoud / spf;
    int lastLoud = count - 1;
    while (lastLoud > 0 && samples[size_t(lastLoud) * channels] == 0) --lastLoud;
    // Rounds the end up to a full row: with spf 918, first loud sample 2000 and last 4000, two
    // rows go in front and samples 1836 to 4589 are kept.
    long long keepEnd = ((long long)(lastLoud + 1 - k * spf) + spf - 1) / spf * spf + (long long)k * spf;
    if (keepEnd < count || k > 0) {
      m.track = m.track->extract(k * spf, int(std::min<long long>(keepEnd, count)) - 1);
      m.firstRow += k;
      removedAny = true;
    }
  }
  if (removedAny) rebuildWaveform(m.fps);
  else m.rowCount = sampleCount(m.track) / spf + (sampleCount(m.track) % spf ? 1 : 0);
}

TSoundTrackP TXshSoundColumn::mix(const std::vector<std::pair<TXshSoundColumn *, int>> &columns) {
  if (columns.empty()) return TSoundTrackP();
  const TSoundTrackFormat &format = getSoundFormat();
  // The first column's samples per row place all the columns, including the blank lead.
  int spf = std::max(1, columns.front().first->m_imp->spf);
  int s0 = INT32_MAX;
  long long end = 0;
  for (auto &[column, offset] : columns) {
    int start = column->m_imp->firstRow + offset;
    s0 = std::min(s0, start);
    end = std::max(end, (long long)start * spf + sampleCount(column->m_imp->track));
  }
  long long length = std::max(0LL, end - (long long)s0 * spf);
  TSoundTrackP result = TSoundTrack::create(format, int(length));
  for (auto &[column, offset] : columns) {
    TSoundTrackP track = column->m_imp->track;
    if (!track) continue;
    if (track->getFormat() != format) track = TSop::convert(track, format);
    int start = column->m_imp->firstRow + offset;
    // Each column is laid into a track of the full length, so both inputs of the mix line up
    // sample for sample; the column's volume is its weight.
    TSoundTrackP placed = TSoundTrack::create(format, int(length));
    placed->copy(track, (start - s0) * spf);
    result = TSop::mix(result, placed, 1.0, column->m_imp->volume);
  }
  // Moves the mix from the earliest start to row 0: with starts at rows 3 and 5, the second sound
  // sits two rows into the mix and three blank rows go in front.
  result = TSop::insertBlank(result, 0, s0 * spf);
  TSoundTrackFormat out = result->getFormat();
  out.m_bitPerSample = 16;
  return TSop::convert(result, out);
}

// ---------------------------------------------------------------- storage

void TXshSoundColumn::saveData(TOStream &os) {
  std::wstring name = safeFileNamePart(m_name);
  TFilePath folder = os.getRepositoryPath();
  // Sound columns of other sheets may share index and name: never write
  // over a sound file this save already wrote.
  std::wstring digits = std::to_wstring(getIndex() + 1);
  std::wstring fileName = L"s" + digits + L"_" + name;
  // If "s1_voice.wav" exists, "s102_voice.wav" and "s103_voice.wav" are tried next. The addition
  // is all digits, so nameFromFileName still recovers "voice".
  for (int k = 2; TFileStatus(folder + (fileName + L".wav")).doesExist(); ++k)
    fileName = L"s" + digits + L"0" + std::to_wstring(k) + L"_" + name;
  os << toUtf8String(fileName);
  os << m_imp->firstRow;
  os << m_imp->volume;
  // Without a track an empty one is written, so the stored name still has a file to go with it.
  TSoundTrackWriter::save(folder + (fileName + L".wav"), m_imp->track ? m_imp->track : emptyTrack(getSoundFormat()));
}

void TXshSoundColumn::loadData(TIStream &is) {
  std::wstring fileName;
  int firstRow = 0;
  double volume = 0.4;
  is >> fileName >> firstRow >> volume;
  // The stored name is checked before it becomes part of a path.
  if (!isSafeFileNamePart(fileName)) throw readError(is, "Bad file format");
  TFilePath path = is.getRepositoryPath() + (fileName + L".wav");
  checkNotLink(path);
  loadSoundTrack(firstRow, path, volume);
  // Replaces the name loadSoundTrack took from the path with one taken from the stored word.
  m_name = nameFromFileName(fileName);
}

const TPersistDeclaration *TXshSoundColumn::getDeclaration() const { return &soundColumnDeclaration; }
