#pragma once
// The settings of the open scene: camera size, frame rate, paths, play range
// and the viewer's guides. A plain record.
#include <vector>

#include "tfilepath.h"
#include "tgeometry.h"

class SceneProperties {
public:
  // A new record holds the defaults of reset().
  SceneProperties();

  // Camera 640 x 480, 12 frames per second, scene path "noname.kov", play
  // range 0..10 with the flag off, no guides. The saved path keeps its value.
  void reset();

  // Camera size in pixels. The setter does not test the range: readers of
  // outside input check it first.
  TDimensionT<int> getCameraSize() const { return {m_cameraWidth, m_cameraHeight}; }
  void setCameraSize(const TDimensionT<int> &size) {
    m_cameraWidth = size.lx;
    m_cameraHeight = size.ly;
  }

  // Frames per second; not range-tested either.
  int getFps() const { return m_fps; }
  void setFps(int fps) { m_fps = fps; }

  TFilePath getScenePath() const { return m_scenePath; }
  void setScenePath(const TFilePath &path) { m_scenePath = path; }
  TFilePath getSavedPath() const { return m_savedPath; }
  void setSavedPath(const TFilePath &path) { m_savedPath = path; }

  // The last row is raised to the first when it is below it.
  void setPlayRange(int r0, int r1);
  void getPlayRange(int &r0, int &r1) const {
    r0 = m_playR0;
    r1 = m_playR1;
  }
  bool getPlayRangeFlag() const { return m_playRangeFlag; }
  void setPlayRangeFlag(bool on) { m_playRangeFlag = on; }

  // Guide positions of the viewer; the scene file reader appends to them.
  std::vector<double> &getHGuides() { return m_hGuides; }
  const std::vector<double> &getHGuides() const { return m_hGuides; }
  std::vector<double> &getVGuides() { return m_vGuides; }
  const std::vector<double> &getVGuides() const { return m_vGuides; }

private:
  int m_cameraWidth = 1, m_cameraHeight = 1;
  int m_fps = 1;
  TFilePath m_scenePath, m_savedPath;
  int m_playR0 = 0, m_playR1 = 0;
  bool m_playRangeFlag = false;
  std::vector<double> m_hGuides, m_vGuides;
};
