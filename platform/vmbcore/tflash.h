#pragma once
// A Flash movie (SWF 8) built frame by frame and written at the end.
//
// World units map to pixels one to one with the world origin at the centre
// of the frame and y up, as a scene is rendered to a raster of the camera's
// size; the file stores twips (20 a pixel) with y down. Drawings are defined
// once per clip (see cleanCachedImages) and placed every frame. The layout
// of what is written is described in docs/formats/swf.md.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tfilepath.h"
#include "tgeometry.h"
#include "timage.h"
#include "tpixel.h"
#include "tsoundtrack.h"

class TColorFunction;

class TFlash {
public:
  struct Properties {
    int curveQuality = 0;  // 0 finest .. 2 coarsest outline approximation
    bool compressed = false;  // "CWS": the body is deflated
    bool noAutoPlay = false;  // starts paused on its first frame
    bool looping = false;
    bool preloader = false;   // leading frames wait until the movie is loaded
    int jpegQuality = 90;     // 100 keeps bitmaps lossless
    std::string url;          // a click anywhere opens it, when not empty
  };

  // The frame is lx x ly pixels; frame rates of 256 or more are clamped to
  // the largest the format holds. `unused` is kept for callers that pass 0.
  TFlash(int lx, int ly, int unused, double frameRate);
  ~TFlash();
  TFlash(const TFlash &) = delete;
  TFlash &operator=(const TFlash &) = delete;

  void setProperties(const Properties &properties);
  const Properties &getProperties() const;

  // Starts a new clip: drawings placed from now on are defined again.
  void cleanCachedImages();
  // The first call sets the movie's background; a later clip with another
  // colour gets a frame-sized rectangle of it under its drawings.
  void setBackgroundColor(const TPixelRGBM32 &color);
  // The sound of the current clip, from the next frame on: mixed to mono,
  // 11025 Hz, 16 bits, streamed with the frames.
  void putSound(const TSoundTrackP &track);
  // The movie stops on its first frame until played.
  void addPauseAtStart();

  // The placement of what is drawn next (a stack, identity at the start).
  void pushMatrix();
  void multMatrix(const TAffine &aff);
  void popMatrix();

  void beginFrame(int frame);
  // Places an image (vector or raster) under the current matrix; a colour
  // function (onion skin) is applied as a colour transform of the placement.
  void draw(const TImageP &image, const TColorFunction *colorFunction = nullptr);
  // Images drawn between beginMask and endMask form a mask; those drawn
  // between enableMask and disableMask show only inside it.
  void beginMask();
  void endMask();
  void enableMask();
  void disableMask();
  // Ends the frame and returns the number of frames of the movie so far.
  // The last frame of the last clip stops the movie, or with looping goes
  // back to the clip frame `loopTarget` (0-based, counted without the
  // preloader's frames) and plays on.
  int endFrame(bool isLast, int loopTarget, bool isLastClip);

  // The whole movie as bytes. Throws TException when it does not fit the
  // format (more than 65,535 frames or definitions).
  std::vector<unsigned char> getMovie() const;
  // Writes getMovie to an open file; throws TException.
  void writeMovie(std::FILE *file) const;
  // Writes the movie to a temporary file beside `path` and renames it in;
  // throws TImageException naming the path.
  void writeMovie(const TFilePath &path) const;

  class Imp;

private:
  std::unique_ptr<Imp> m_imp;
};
