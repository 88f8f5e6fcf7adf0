// The raster kind of movie generator: rows drawn on the GUI thread into an
// offscreen buffer, read back a couple of frames later (through a ring of
// pixel buffers) into a frame of their own and handed to worker threads
// that encode and write them (a movie container in frame order, the files
// of a sequence in parallel).
#include <algorithm>
#include <thread>

#include "exportpopups.h"
#include "framepipeline.h"
#include "framereadback.h"
#include "levelfiles.h"
#include "moviegeneratorimp.h"
#include "movieoptions.h"
#include "sceneproperties.h"
#include "stagepainter.h"
#include "texception.h"
#include "tlevelwriter.h"
#include "tofflinegl.h"
#include "tpegbarid.h"
#include "tsafefile.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "txsheet.h"

namespace {

bool isMovieType(const std::string &type) { return type == "avi" || type == "mov" || type == "3gp"; }

// Frames waiting for the writers, beyond those being written.
const int kMaxWaitingFrames = 6;
// Frames whose transfer from OpenGL is under way while the next are drawn.
const int kReadbackDepth = 2;

int sequenceThreadCount() {
  unsigned cores = std::thread::hardware_concurrency();
  return int(std::clamp(cores == 0 ? 2u : cores - 1, 1u, 4u));
}

class RasterMovieGenerator final : public MovieGenerator::Imp {
public:
  RasterMovieGenerator(const TFilePath &path, const TDimension &cameraSize, int frameRate)
      : Imp(path, cameraSize, frameRate, false, TPixelRGBM32(255, 255, 255, 0)),
        m_isImageSequence(!isMovieType(path.getType())), m_soundtrack(frameRate) {}

  ~RasterMovieGenerator() override {
    // Frames still queued are dropped with the pipeline; the writer then
    // goes without putting anything in.
    m_readback.reset();
    m_pipeline.reset();
  }

  bool isFlash() const override { return false; }
  bool isImageSequence() const override { return m_isImageSequence; }

  bool askOptions(bool show) override {
    std::string type = m_path.getType();
    if (type == "3gp") return true;
    if (type == "avi" || type == "mov") {
      m_writerInfo = getRasterMovieWriterInfo(type, show);
      m_keepAlpha = true;
      return m_writerInfo != nullptr;
    }
    FramesMovieOptions options;
    if (!getFramesMovieOptions(options, show)) return false;
    m_path = m_path.withType(options.format);
    m_writerProperties = options.properties;
    m_keepAlpha = false;
    if (m_writerProperties) {
      moviegenerator::AlphaChecker checker;
      m_writerProperties->accept(checker);
      m_keepAlpha = checker.getResult();
    }
    return true;
  }

  void begin(TSceneModel *scene, int) override { openWriter(scene); }

  void addSoundtrack(TSceneModel *scene, int firstRow, int lastRow) override {
    TSoundTrackP mix = scene->getXsheet()->mixSoundtrack(m_frameRate);
    if (!mix || m_isImageSequence)
      m_soundtrack.addSilence(lastRow - firstRow + 1);
    else
      m_soundtrack.addClip(mix, firstRow, lastRow);
  }

  bool addFrame(TSceneModel *scene, int row, bool) override {
    openWriter(scene);
    m_pipeline->check();
    TImageWriterP writer = m_writer->getFrameWriter(m_nextFrame);
    if (!writer) {
      // A movie writer that failed on a worker takes no more frames, and the
      // worker may not have handed its failure over yet: wait for its reason.
      m_pipeline->finish();
      return false;
    }
    ++m_nextFrame;
    render(scene, row);
    FramePipeline *pipeline = m_pipeline.get();
    m_readback->push([pipeline, writer](const TRaster32P &frame) {
      TImageP image(new TRasterImage(frame));
      pipeline->push([writer, image] { writer->save(image); });
    });
    return true;
  }

  void close() override {
    if (!m_writerOpen || m_closed) return;
    m_closed = true;
    try {
      if (m_readback) m_readback->flush();
      m_pipeline->finish();
    } catch (...) {
      // The writer keeps the failure: nothing goes under the target name.
      m_readback.reset();
      m_pipeline.reset();
      m_writer = TLevelWriterP();
      throw;
    }
    m_readback.reset();
    m_pipeline.reset();
    TLevelWriterP writer = m_writer;
    m_writer = TLevelWriterP();
    writer->close();
    // The run is in: the frame files a longer earlier export left go.
    int last = m_nextFrame - 1;
    if (m_isImageSequence && last >= 1)
      deleteLevelFilesBut(m_path, [last](const TFilePath &file) {
        TFrameId fid = file.getFrame();
        return fid.getLetter() == 0 && fid.getNumber() >= 1 && fid.getNumber() <= last;
      });
  }

private:
  void openWriter(TSceneModel *scene) {
    if (m_writerOpen) return;
    m_backgroundNotOpaque = scene->getBackgroundColor().m < 255;
    m_writerOpen = true;
    // An earlier export stays until this one is complete: the writers put
    // theirs in place at close. What a killed one left goes now.
    TSafeFile::removeLeftovers(m_path);
    m_writer = TLevelWriterP(m_path, m_writerInfo);
    if (!m_writer) throw TException(L"No writer for " + m_path.getWideString());
    m_writer->setFrameRate(m_frameRate);
    if (m_writer->getProperties() && m_writerProperties)
      m_writer->getProperties()->setProperties(m_writerProperties);
    if (TSoundTrackP track = m_soundtrack.take()) m_writer->saveSoundTrack(track.getPointer());
    m_pipeline = std::make_unique<FramePipeline>(m_isImageSequence ? sequenceThreadCount() : 1,
                                                 kMaxWaitingFrames);
  }

  // Draws the row into the offscreen buffer.
  void render(TSceneModel *scene, int row) {
    TDimension camera = scene->getProperties()->getCameraSize();
    if (camera.lx <= 0 || camera.ly <= 0) camera = m_cameraSize;
    TOfflineGL *gl = TOfflineGL::getStock(m_cameraSize);
    int lx = gl->getLx(), ly = gl->getLy();
    double s = std::min(double(lx) / camera.lx, double(ly) / camera.ly);
    TXsheet *sheet = scene->getXsheet();
    TAffine view = TScale(s) * TTranslation(camera.lx / 2.0, camera.ly / 2.0) *
                   moviegenerator::invertPlacement(sheet->getPlacement(TPegbarId::CameraId, row));
    TPixelRGBM32 bg = m_backgroundColor;
    bool alpha = m_keepAlpha && m_backgroundNotOpaque;
    if (alpha) bg = TPixelRGBM32(bg.r * bg.m / 255, bg.g * bg.m / 255, bg.b * bg.m / 255, bg.m);
    gl->makeCurrent();
    gl->clear(bg);
    gl->initMatrix();
    {
      Stage::OpenGlPainter painter(view, TRect(0, 0, lx - 1, ly - 1));
      painter.enableAntiAliasing(false);
      painter.enableAlphaChannel(alpha);
      visitStage(painter, sheet, row, m_currentColumn, m_onionSkinMask, false);
    }
    if (!m_readback) m_readback = std::make_unique<FrameReadback>(gl, kReadbackDepth);
  }

  bool m_isImageSequence;
  TWriterInfo *m_writerInfo = nullptr;
  bool m_keepAlpha = false, m_backgroundNotOpaque = false;
  TLevelWriterP m_writer;
  bool m_writerOpen = false, m_closed = false;
  int m_nextFrame = 1;
  moviegenerator::MovieSoundtrack m_soundtrack;
  TPropertyGroup *m_writerProperties = nullptr;
  std::unique_ptr<FramePipeline> m_pipeline;
  std::unique_ptr<FrameReadback> m_readback;  // of the stock buffer of the camera size
};

}  // namespace

MovieGenerator::Imp *moviegenerator::makeRasterGenerator(const TFilePath &path,
                                                         const TDimension &cameraSize, int frameRate) {
  return new RasterMovieGenerator(path, cameraSize, frameRate);
}
