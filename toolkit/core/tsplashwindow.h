#pragma once
// The splash window: a picture shown centred on the screen for a while, on
// a thread of its own, while the program starts. When its time is up it
// hides and brings the main window to the top.
#include <memory>

#include "traster.h"

class TFilePath;

class TSplashWindow {
public:
  class TSpashWindowImp;

  // Shows the picture of a bitmap file (a picture that cannot be loaded
  // shows nothing) or a raster for `milliseconds`. The caller owns the
  // object, which may outlive the display.
  static TSplashWindow *create(const TFilePath &path, int milliseconds);
  static TSplashWindow *create(const TRaster32P &raster, int milliseconds);

  // Hides the splash at once (the main window is then not raised by it).
  void close();
  // Hides the splash at once and waits for its thread to end.
  virtual ~TSplashWindow();

protected:
  TSplashWindow(const TFilePath &path, int milliseconds);
  TSplashWindow(const TRaster32P &raster, int milliseconds);
  TSplashWindow() = default;
  // Prepares the body without starting its thread.
  void createWindow(const TFilePath &path, int milliseconds);
  void createWindow(const TRaster32P &raster, int milliseconds);

private:
  void start();
  TSmartPointerT<TSpashWindowImp> m_imp;
};
