// The Flash kind of movie generator: frames and sounds collect in a TFlash
// and the movie is written by close.
#include "exportpopups.h"
#include "flashstagepainter.h"
#include "moviegeneratorimp.h"
#include "movieoptions.h"
#include "screensaver.h"
#include "tpegbarid.h"
#include "tsafefile.h"
#include "tscenemodel.h"
#include "txsheet.h"

namespace {

// begin runs once for each clip, before that clip's frames, and raises m_clipIndex, which
// therefore equals m_clipCount during the last clip. Frame numbers run on from clip to clip, and
// the movie file is written in close.
class FlashMovieGenerator final : public MovieGenerator::Imp {
public:
  FlashMovieGenerator(const TFilePath &path, const TDimension &cameraSize, int frameRate,
                      bool soundFollowsRange)
      : Imp(path, cameraSize, frameRate, soundFollowsRange, TPixelRGBM32(0, 0, 0, 255)),
        m_flash(cameraSize.lx, cameraSize.ly, 0, frameRate),
        m_isScreenSaver(path.getType() == "scr") {
    m_flash.setProperties(moviegenerator::flashProperties(m_ownOptions));
  }

  bool isFlash() const override { return true; }

  bool askOptions(bool show) override {
    // The record stays the popup's: the generator only reads it.
    FlashMovieOptions *options = m_isScreenSaver ? getScreenSaverOptions(show) : getFlashMovieOptions(show);
    // With no record the call reports false and m_options stays as it was.
    if (!options) return false;
    m_options = options;
    m_flash.setProperties(moviegenerator::flashProperties(*options));
    return true;
  }

  void begin(TSceneModel *scene, int firstRow) override {
    m_flash.cleanCachedImages();
    m_flash.setBackgroundColor(m_backgroundColor);
    TSoundTrackP mix = scene->getXsheet()->mixSoundtrack(m_frameRate);
    if (mix) {
      if (m_soundFollowsRange) {
        // Whole samples per frame, rounded down: 44100 / 24 gives 1837. Rows 10 to 19 then take
        // samples 18370 to 36739, the end being included.
        int e = int(unsigned(mix->getSampleRate()) / unsigned(m_frameRate));
        mix = mix->extract(m_firstRow * e, (m_lastRow + 1) * e - 1);
      }
      if (mix) m_flash.putSound(mix);
    }
    // Only the first clip does this: the pause and the loop target belong to the movie as a whole,
    // and leftovers must go before close writes new files.
    if (m_clipIndex == 0) {
      // What a killed export of these files left goes now.
      TSafeFile::removeLeftovers(m_path);
      if (m_isScreenSaver) TSafeFile::removeLeftovers(m_path.withType("swf"));
      if (moviegenerator::flashPausesAtStart(m_options->flags)) m_flash.addPauseAtStart();
      m_loopTarget = moviegenerator::flashLoopTarget(m_clipCount, firstRow, m_lastRow);
    }
    ++m_clipIndex;
  }

  // Nothing to add, since begin has already put the scene's mixed sound into the movie.
  void addSoundtrack(TSceneModel *, int, int) override {}

  bool addFrame(TSceneModel *scene, int row, bool isLast) override {
    TXsheet *sheet = scene->getXsheet();
    // The inverse of the camera's placement turns stage coordinates into what the camera sees at
    // this row.
    TAffine view = moviegenerator::invertPlacement(sheet->getPlacement(TPegbarId::CameraId, row));
    FlashStagePainter painter(&m_flash, view, scene->getBackgroundColor());
    m_flash.beginFrame(++m_frameCount);
    visitStage(painter, sheet, row, m_currentColumn, m_onionSkinMask, false);
    // endFrame returns the count to go on from, which replaces the number used for beginFrame.
    m_frameCount = m_flash.endFrame(isLast, m_loopTarget, m_clipIndex == m_clipCount);
    return true;
  }

  void close() override {
    if (m_closed) return;
    // Set before writing, so a second close does nothing even if the first one threw.
    m_closed = true;
    TFilePath swf = m_path.withType("swf");
    m_flash.writeMovie(swf);
    // The screen saver is built from the finished swf, so the movie has to be written first.
    if (m_isScreenSaver) makeScreenSaver(m_path, swf);
  }

private:
  TFlash m_flash;
  int m_frameCount = 0;
  FlashMovieOptions m_ownOptions;  // until askOptions points at the popup's
  FlashMovieOptions *m_options = &m_ownOptions;
  int m_clipIndex = 0;
  int m_loopTarget = 0;
  bool m_isScreenSaver;
  bool m_closed = false;
};

}  // namespace

MovieGenerator::Imp *moviegenerator::makeFlashGenerator(const TFilePath &path,
                                                        const TDimension &cameraSize, int frameRate,
                                                        bool soundFollowsRange) {
  return new FlashMovieGenerator(path, cameraSize, frameRate, soundFollowsRange);
}
