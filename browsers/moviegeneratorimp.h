/*
 * Declares the base class MovieGenerator forwards to; its setters and generate write straight into
 * the public fields. For each clip generate sets the rows, calls begin once and then addFrame in
 * row order, while addSoundtrack is called before the first clip's frames and close after the
 * last.
 */
#pragma once
// The kinds of movie generator behind MovieGenerator (private to the
// generators' sources).
#include "moviegenerator.h"

class TXsheet;

class MovieGenerator::Imp {
public:
  Imp(const TFilePath &path, const TDimension &cameraSize, int frameRate, bool soundFollowsRange,
      const TPixelRGBM32 &background)
      : m_path(path), m_cameraSize(cameraSize), m_backgroundColor(background), m_frameRate(frameRate),
        m_soundFollowsRange(soundFollowsRange) {}
  virtual ~Imp() = default;

  virtual void begin(TSceneModel *scene, int firstRow) = 0;
  virtual void addSoundtrack(TSceneModel *scene, int firstRow, int lastRow) = 0;
  virtual bool addFrame(TSceneModel *scene, int row, bool isLast) = 0;
  virtual void close() = 0;
  virtual bool askOptions(bool show) { (void)show; return true; }
  virtual bool isFlash() const = 0;
  virtual bool isImageSequence() const { return false; }

  TFilePath m_path;
  // Not owned; may be null, and must outlive the generate calls that report to it.
  MovieGenerator::Listener *m_listener = nullptr;
  TDimension m_cameraSize;
  TPixelRGBM32 m_backgroundColor;
  int m_frameRate;
  // Both rows are included; generate sets them before begin.
  int m_firstRow = 0, m_lastRow = 0;
  bool m_soundFollowsRange;
  int m_clipCount = 1;
  int m_currentColumn = -1;
  OnionSkinMask m_onionSkinMask;
};

namespace moviegenerator {
// Ownership of the returned object passes to the caller, which keeps it in a unique_ptr.
MovieGenerator::Imp *makeFlashGenerator(const TFilePath &path, const TDimension &cameraSize,
                                        int frameRate, bool soundFollowsRange);
MovieGenerator::Imp *makeRasterGenerator(const TFilePath &path, const TDimension &cameraSize,
                                         int frameRate);
}  // namespace moviegenerator
