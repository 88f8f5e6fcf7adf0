#pragma once
// Writes the rows of one or more scenes (clips) into one output: a Flash
// movie ("swf"), a screen saver ("scr": a Flash movie wrapped), a raster
// movie ("avi", "mov", "3gp") or a numbered image sequence (any other type).
// Every picture is the stage of one sheet row; frames run on across clips.
//
// Calling order: construct; askOptions; setOnionSkin, setListener,
// setClipCount; addSoundtrack for every clip; then for every clip
// setBackgroundColor and generate; close.
//
// Raster outputs are drawn on the GUI thread and encoded and written by
// worker threads in frame order; a worker's failure is thrown on the GUI
// thread by the next generate frame or by close. Image files and movie
// containers reach their target names only at a successful close.
#include <memory>
#include <string>

#include "onionskinmask.h"
#include "tfilepath.h"
#include "tflash.h"
#include "tpixel.h"
#include "tproperty.h"

class SceneProperties;
class TSceneModel;
struct FlashMovieOptions;

class MovieGenerator {
public:
  class Listener {
  public:
    virtual ~Listener() = default;
    // Told after each frame with its row; false asks to cancel the run.
    virtual bool onFrameCompleted(int row) = 0;
  };

  class Imp;

  // "swf" and "scr" give the Flash kind, any other type the raster kind.
  // Camera size and frame rate come from the properties.
  MovieGenerator(const TFilePath &path, const SceneProperties &properties,
                 bool soundFollowsRange = false);
  ~MovieGenerator();
  MovieGenerator(const MovieGenerator &) = delete;
  MovieGenerator &operator=(const MovieGenerator &) = delete;

  // Asks (show) or takes without asking the kind's options; false when the
  // user cancelled or the format has no settings.
  bool askOptions(bool show);
  // The output, with the type an options popup chose.
  TFilePath getPath() const;
  bool isFlash() const;
  bool isImageSequence() const;

  void setListener(Listener *listener);
  void setClipCount(int count);
  void setBackgroundColor(const TPixelRGBM32 &color);
  void setOnionSkin(int column, const OnionSkinMask &mask);

  // Collects the clip's sound (rows firstRow .. lastRow) for the output.
  bool addSoundtrack(TSceneModel *scene, int firstRow, int lastRow);
  // Draws rows firstRow .. lastRow of the scene's current sheet into the
  // output; false when a frame could not be written. Throws TException
  // "Execution canceled by user" when the listener cancels, and the
  // failures of writers. TColorStyle::m_currentFrame is the application's
  // current row again on every way out.
  bool generate(TSceneModel *scene, int firstRow, int lastRow);
  // Completes the output (throws TException). Later calls do nothing.
  void close();

private:
  std::unique_ptr<Imp> m_imp;
};

// Pieces of the generators with rules of their own.
namespace moviegenerator {

// The clip frame the last frame of a Flash movie loops back to.
int flashLoopTarget(int clipCount, int firstRow, int lastRow);
// Whether a Flash movie with these flags waits on its first frame.
bool flashPausesAtStart(unsigned char flags);
// "http://" in front of a URL without a scheme; an empty URL stays empty.
std::string normalizeUrl(const std::string &url);
TFlash::Properties flashProperties(const FlashMovieOptions &options);
// The inverse of a placement, exact for axis-aligned and rotated-by-90
// placements.
TAffine invertPlacement(const TAffine &placement);

// True when the writer properties keep an alpha channel: a boolean "Alpha
// Channel", or an enumeration "Resolution" of "32 bits" (the last wins).
class AlphaChecker final : public TProperty::Visitor {
public:
  void visit(TBoolProperty *property) override;
  void visit(TEnumProperty *property) override;
  bool getResult() const { return m_result; }

private:
  bool m_result = false;
};

// The soundtrack of a raster movie built clip by clip: each clip takes
// exactly (lastRow - firstRow + 1) frames of samples at the frame rate, its
// sound cut to them (silence padded), a silent clip the same count of
// silence, so every clip starts in step with its first frame.
class MovieSoundtrack {
public:
  explicit MovieSoundtrack(int frameRate) : m_frameRate(frameRate) {}
  // A clip without sound.
  void addSilence(int frameCount);
  // A clip whose mix (null for none) plays from its row 0.
  void addClip(const TSoundTrackP &mix, int firstRow, int lastRow);
  // The track so far (null while no clip had sound); silence after the last
  // clip with sound is left out.
  TSoundTrackP take();
  int getSamplesPerFrame(int sampleRate) const;

private:
  int m_frameRate;
  TSoundTrackP m_track;
  long long m_pendingSeconds = 0;  // silent frames waiting for a rate
  int m_pendingFrames = 0;
};

}  // namespace moviegenerator
