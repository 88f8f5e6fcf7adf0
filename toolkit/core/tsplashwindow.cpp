#include "tsplashwindow.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "texception.h"
#include "tfilepath.h"
#include "timagereader.h"
#include "tthread.h"
#include "twidgetimp.h"
#include "wssplash.h"

namespace {

// Trace lines of the splash go to standard error when the environment
// variable KOVSTUDIO_SPLASH_TRACE is set (and not "0").
void trace(const std::string &line) {
  static const bool on = [] {
    const char *value = std::getenv("KOVSTUDIO_SPLASH_TRACE");
    return value && *value && std::strcmp(value, "0") != 0;
  }();
  if (!on) return;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

class TSplashWindow::TSpashWindowImp final : public TThread::Runnable {
public:
  TRaster32P m_raster;
  int m_milliseconds = 0;
  std::atomic<bool> m_quit{false};
  // From the start of the thread's task to its end.
  std::mutex m_mutex;
  std::condition_variable m_ended;
  bool m_running = false;

  // Ends the splash and waits for its thread to leave the window system
  // (a few seconds at most: a thread stuck there must not hold the exit).
  void end() {
    m_quit = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait_for(lock, std::chrono::seconds(5), [this] { return !m_running; });
  }

  void run() override {
    struct Ending {
      TSpashWindowImp &imp;
      ~Ending() {
        std::lock_guard<std::mutex> lock(imp.m_mutex);
        imp.m_running = false;
        imp.m_ended.notify_all();
      }
    } ending{*this};
    trace("TSpashWindowImp:run 1\n");
    ws::SplashPicture picture;
    if (m_raster) {
      picture.width = m_raster->getLx();
      picture.height = m_raster->getLy();
      picture.bottomRow = m_raster->getRawData();
      picture.bytesPerRow = m_raster->getWrap() * int(sizeof(TPixelRGBM32));
    }
    ws::runSplash(picture, m_milliseconds, m_quit, [] { return TWidgetImp::getMainWindow(); },
                  [](unsigned message) {
                    trace("uMsg=" + std::to_string(message) + "\n");
                    if (message == 15) trace("miaooo\n");
                  });
    trace("TSpashWindowImp:run 2\n");
  }
};

TSplashWindow *TSplashWindow::create(const TFilePath &path, int milliseconds) {
  return new TSplashWindow(path, milliseconds);
}

TSplashWindow *TSplashWindow::create(const TRaster32P &raster, int milliseconds) {
  return new TSplashWindow(raster, milliseconds);
}

TSplashWindow::TSplashWindow(const TFilePath &path, int milliseconds) {
  createWindow(path, milliseconds);
  start();
}

TSplashWindow::TSplashWindow(const TRaster32P &raster, int milliseconds) {
  createWindow(raster, milliseconds);
  start();
}

// A process that ends while the splash thread is in Xlib may crash in it:
// the splash ends first (as the start-up keeps it to the end of the process).
TSplashWindow::~TSplashWindow() {
  if (m_imp) m_imp->end();
}

void TSplashWindow::createWindow(const TFilePath &path, int milliseconds) {
  TRaster32P raster;
  try {
    TRasterP loaded;
    TImageReader::load(path, loaded);
    raster = loaded;
  } catch (const TException &) {
    // A picture that cannot be loaded shows nothing.
  }
  createWindow(raster, milliseconds);
}

void TSplashWindow::createWindow(const TRaster32P &raster, int milliseconds) {
  m_imp = new TSpashWindowImp();
  m_imp->m_raster = raster;
  m_imp->m_milliseconds = milliseconds;
}

void TSplashWindow::start() {
  {
    std::lock_guard<std::mutex> lock(m_imp->m_mutex);
    m_imp->m_running = true;
  }
  TThread::Executor executor(1, false);
  executor.addTask(TThread::RunnableP(m_imp.getPointer()));
}

void TSplashWindow::close() {
  trace("TSpashWindowImp::postQuit\n");
  if (m_imp) m_imp->m_quit = true;
}
