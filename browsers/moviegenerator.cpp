/*
 * Hands the calls of MovieGenerator to an Imp picked by the output type, and drives the frame loop
 * itself. generate stores the row range, lets the Imp begin, then adds row after row and tells the
 * listener after each. Background, onion skin and clip count are plain fields of the Imp, so they
 * must be set before the step that is to use them. The helpers below hold rules for Flash options,
 * placement inverses, alpha detection and a soundtrack counted in frames.
 */
#include "moviegenerator.h"

#include <cctype>

#include "moviegeneratorimp.h"
#include "movieoptions.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tcolorstyle.h"
#include "texception.h"
#include "tsop.h"

namespace {

// Puts the animated styles back on the application's row however the
// frame loop ends.
struct StyleFrameRestorer {
  ~StyleFrameRestorer() { TColorStyle::m_currentFrame = TApplication::instance()->getCurrentRow(); }
};

}  // namespace

MovieGenerator::MovieGenerator(const TFilePath &path, const SceneProperties &properties,
                               bool soundFollowsRange) {
  std::string type = path.getType();
  TDimension camera(properties.getCameraSize().lx, properties.getCameraSize().ly);
  if (type == "swf" || type == "scr")
    m_imp.reset(moviegenerator::makeFlashGenerator(path, camera, properties.getFps(), soundFollowsRange));
  else
    m_imp.reset(moviegenerator::makeRasterGenerator(path, camera, properties.getFps()));
}

MovieGenerator::~MovieGenerator() = default;

bool MovieGenerator::askOptions(bool show) { return m_imp->askOptions(show); }
TFilePath MovieGenerator::getPath() const { return m_imp->m_path; }
bool MovieGenerator::isFlash() const { return m_imp->isFlash(); }
bool MovieGenerator::isImageSequence() const { return m_imp->isImageSequence(); }
void MovieGenerator::setListener(Listener *listener) { m_imp->m_listener = listener; }
void MovieGenerator::setClipCount(int count) { m_imp->m_clipCount = count; }
void MovieGenerator::setBackgroundColor(const TPixelRGBM32 &color) { m_imp->m_backgroundColor = color; }

void MovieGenerator::setOnionSkin(int column, const OnionSkinMask &mask) {
  m_imp->m_currentColumn = column;
  m_imp->m_onionSkinMask = mask;
}

bool MovieGenerator::addSoundtrack(TSceneModel *scene, int firstRow, int lastRow) {
  m_imp->addSoundtrack(scene, firstRow, lastRow);
  return true;
}

bool MovieGenerator::generate(TSceneModel *scene, int firstRow, int lastRow) {
  m_imp->m_firstRow = firstRow;
  m_imp->m_lastRow = lastRow;
  StyleFrameRestorer restorer;
  m_imp->begin(scene, firstRow);
  for (int row = firstRow; row <= lastRow; ++row) {
    // The current frame is global to the styles, so it is set before the row is drawn.
    TColorStyle::m_currentFrame = row;
    // The last argument marks the end of this clip, not of the whole run.
    if (!m_imp->addFrame(scene, row, row == lastRow)) return false;
    if (m_imp->m_listener && !m_imp->m_listener->onFrameCompleted(row))
      throw TException("Execution canceled by user");
  }
  return true;
}

void MovieGenerator::close() { m_imp->close(); }

namespace moviegenerator {

int flashLoopTarget(int clipCount, int firstRow, int lastRow) {
  // A single clip of rows 0 to 9 gives 1, a single row gives 0; with several clips, rows 0 to 9
  // give 10.
  if (clipCount == 1) return firstRow == lastRow ? 0 : 1;
  return lastRow - firstRow + 1;
}

bool flashPausesAtStart(unsigned char flags) {
  return !(flags & FlashMovieOptions::AutoPlay) && !(flags & FlashMovieOptions::InsertPreloader);
}

std::string normalizeUrl(const std::string &url) {
  if (url.empty()) return url;
  size_t i = 0;
  while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '_')) ++i;
  if (i < url.size() && url[i] == ':') return url;
  return "http://" + url;
}

TFlash::Properties flashProperties(const FlashMovieOptions &options) {
  TFlash::Properties p;
  int quality = options.flags & FlashMovieOptions::CurveQualityMask;
  p.curveQuality = quality == 1 ? 1 : quality == 2 ? 2 : 0;
  p.compressed = options.flags & FlashMovieOptions::FileCompression;
  p.noAutoPlay = !(options.flags & FlashMovieOptions::AutoPlay);
  p.looping = options.flags & FlashMovieOptions::Looping;
  p.preloader = options.flags & FlashMovieOptions::InsertPreloader;
  p.jpegQuality = options.jpegQuality;
  p.url = normalizeUrl(options.url);
  return p;
}

TAffine invertPlacement(const TAffine &a) {
  // Without shear each axis is inverted alone: a scale of 2 with a shift of 10 gives 0.5 and -5,
  // so 2 goes to 14 and back to 2.
  if (a.a12 == 0 && a.a21 == 0 && a.a11 != 0 && a.a22 != 0) {
    double i11 = 1 / a.a11, i22 = 1 / a.a22;
    return TAffine(i11, 0, -a.a13 * i11, 0, i22, -a.a23 * i22);
  }
  if (a.a11 == 0 && a.a22 == 0 && a.a12 != 0 && a.a21 != 0) {
    // Here x' depends only on y and y' only on x, so the reciprocals change places: x comes back
    // from y' through 1 / a21.
    double i12 = 1 / a.a21, i21 = 1 / a.a12;
    return TAffine(0, i12, -a.a23 * i12, i21, 0, -a.a13 * i21);
  }
  return a.inv();
}

void AlphaChecker::visit(TBoolProperty *property) {
  if (property->getName() == "Alpha Channel") m_result = property->getValue();
}

void AlphaChecker::visit(TEnumProperty *property) {
  if (property->getName() == "Resolution") m_result = property->getValue() == L"32 bits";
}

int MovieSoundtrack::getSamplesPerFrame(int sampleRate) const {
  // Whole samples only: 44100 at 25 frames a second gives 1764. A rate of 0 gives 0 instead of a
  // division by zero.
  return m_frameRate > 0 ? int(unsigned(sampleRate) / unsigned(m_frameRate)) : 0;
}

// Silence is kept as a frame count, because the sample rate is unknown until a clip brings a mix.
void MovieSoundtrack::addSilence(int frameCount) { m_pendingFrames += std::max(0, frameCount); }

void MovieSoundtrack::addClip(const TSoundTrackP &mix, int firstRow, int lastRow) {
  int n = lastRow - firstRow + 1;
  if (n <= 0) return;
  if (!mix) {
    addSilence(n);
    return;
  }
  int e = getSamplesPerFrame(mix->getSampleRate());
  // The end sample is inclusive: with 1764 samples a frame, rows 10 to 19 are samples 17640 to
  // 35279.
  TSoundTrackP clip = mix->extract(firstRow * e, (lastRow + 1) * e - 1);
  int pending = m_pendingFrames * e;
  m_pendingFrames = 0;
  // The first clip with sound sets the format of the whole track.
  if (!m_track) m_track = TSoundTrack::create(mix->getFormat(), 0);
  int at = m_track->getSampleCount();
  // A mix that ends early may yield fewer samples; the clip still takes n * e, and the rest stays
  // blank.
  int length = std::max(n * e, clip ? clip->getSampleCount() : 0);
  m_track = TSop::insertBlank(m_track, at, pending + length);
  if (clip) m_track->copy(clip, at + pending);
}

TSoundTrackP MovieSoundtrack::take() {
  TSoundTrackP track = m_track;
  m_track = TSoundTrackP();
  return track;
}

}  // namespace moviegenerator
