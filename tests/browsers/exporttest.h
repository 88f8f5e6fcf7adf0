#pragma once
// Scenes and checks shared by the export tests: a scene of numbered
// drawings in the application, a sound column of clicks at the start of
// every frame, and where those clicks are heard in a decoded soundtrack.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../model/scenetestutil.h"
#include "tapplication.h"
#include "tsoundtrackwriter.h"

namespace exporttest {

// `frames` drawings in rows 0 .. frames - 1 of the application's scene, at
// `fps`, camera 160 x 120.
inline TSceneModel &makeScene(int frames, int fps) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TSceneModel &scene = app->getScene();
  scene.getProperties()->setFps(fps);
  scene.getProperties()->setCameraSize({160, 120});
  TXshLevel *level = scene.getLevelSet()->createLevelNamed(L"main", scenetest::makeVectorLevel(frames));
  scene.setSpecialLevel(0, 1, level);
  scene.updateLayout();
  return scene;
}

// A wav of the program's format with a short click at the start of each of
// `frames` frames at `fps` (frame k starts at k / fps seconds).
inline void writeClicks(const TFilePath &path, int frames, int fps) {
  const int rate = TXshSoundColumn::getSoundFormat().m_sampleRate;
  int count = frames * (rate / fps);  // the sound column's rows: no row more than the drawings
  TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), count);
  for (int k = 0; k < frames; ++k) {
    int at = int(std::lround(double(k) * rate / fps));
    for (int i = 0; i < 8 && at + i < count; ++i) track->setSample(at + i, 0, i % 2 ? -30000 : 30000);
  }
  TSoundTrackWriter::save(path, track);
}

// The starts of the clicks in mono samples: the first sample of each run of
// loud samples after at least `gap` quiet ones.
inline std::vector<double> clickTimes(const std::vector<int> &samples, int rate, int threshold,
                                      int gap) {
  std::vector<double> times;
  int quiet = gap;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) >= threshold) {
      if (quiet >= gap) times.push_back(double(i) / rate);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return times;
}

inline std::string run(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The movie's sound decoded by ffmpeg to mono 16-bit at `rate`.
inline std::vector<int> decodeSound(const std::string &movie, int rate) {
  std::string pcm = run("ffmpeg -v error -i '" + movie + "' -vn -f s16le -ac 1 -ar " + std::to_string(rate) +
                        " -");
  std::vector<int> samples(pcm.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t(uint16_t(uint8_t(pcm[2 * i])) | uint16_t(uint8_t(pcm[2 * i + 1])) << 8);
  return samples;
}

}  // namespace exporttest
