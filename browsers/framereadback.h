#pragma once
// Reads the frames drawn in an offscreen buffer back through a ring of
// pixel-buffer objects: a frame's transfer starts as soon as it is drawn and
// its pixels are taken some frames later, so drawing the next frames
// overlaps the transfer. Where OpenGL has no pixel-buffer objects, every
// frame is read at once. Frames come out in the order they went in.
//
// GUI thread only (the thread of the offscreen context).
#include <deque>
#include <functional>
#include <vector>

#include "traster.h"

class TOfflineGL;

class FrameReadback {
public:
  // Told a frame's pixels (a raster of its own, y up, premultiplied).
  using Receiver = std::function<void(const TRaster32P &)>;

  // Frames of `gl`, at most `depth` transfers under way; with
  // usePixelBuffers false (or without support) every frame is read at once.
  FrameReadback(TOfflineGL *gl, int depth, bool usePixelBuffers = true);
  // Drops the transfers under way; never throws.
  ~FrameReadback();
  FrameReadback(const FrameReadback &) = delete;
  FrameReadback &operator=(const FrameReadback &) = delete;

  // Starts the transfer of what the buffer shows now, to be given to
  // `receiver`. When the ring is full the oldest frame is given first.
  // Throws TException when a frame cannot be read.
  void push(Receiver receiver);
  // Gives every frame under way, oldest first.
  void flush();
  // Forgets the frames under way.
  void drop();

  bool usesPixelBuffers() const { return !m_buffers.empty(); }
  int pending() const { return int(m_pending.size()); }

private:
  struct Transfer {
    unsigned buffer;
    Receiver receiver;
  };
  void takeOldest();

  TOfflineGL *m_gl;
  int m_depth;
  std::deque<unsigned> m_free;
  std::vector<unsigned> m_buffers;
  std::deque<Transfer> m_pending;
};
