/*
 * Runs one export of a clip list, from the menu text to the finished output. exportClips works out
 * the path and the movie settings, then walks the clips twice with one MovieGenerator: first for
 * the sound, then for the frames, as the generator wants all sound before the first frame. After
 * that it closes the generator and the popup, reports the path and opens the result. A counter
 * shared with isRunning turns away a second run started while the first lets messages through.
 */
#include "movieexport.h"

#include <algorithm>
#include <memory>

#include "directorybrowser.h"
#include "moviegenerator.h"
#include "moviegeneratorprogressbar.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tenv.h"
#include "texception.h"
#include "tlevelwriter.h"
#include "tmessage.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tsystem.h"

namespace movieexport {

std::vector<std::pair<std::string, std::string>> formats() {
  std::vector<std::string> writable;
  TLevelWriter::getSupportedFormats(writable);
  auto has = [&](const char *type) { return std::find(writable.begin(), writable.end(), type) != writable.end(); };
  std::vector<std::pair<std::string, std::string>> list{{"W_flash", "swf"}};
  for (const char *type : {"mov", "avi", "3gp"})
    if (has(type)) list.push_back({std::string("W_") + type, type});
  list.push_back({"W_images", "tif"});
  list.push_back({"W_scr", "scr"});
  return list;
}

std::string outputType(const std::string &formatText) {
  for (const auto &f : formats())
    if (f.first == formatText) return f.second;
  return "";
}

TFilePath outputPath(const TFilePath &folder, const std::wstring &name, const std::string &formatText) {
  // The name must stay one component below the folder, so separators, "." and ".." are refused.
  bool plain = !name.empty() && name != L"." && name != L".." &&
               name.find_first_of(L"/\\") == std::wstring::npos && name.find(L'\0') == std::wstring::npos;
  std::wstring stem = plain ? name : L"noname";
  std::string type = outputType(formatText);
  // The name walk gives walk..tif for "W_images", whose empty frame part is what isSequence looks
  // for, and walk.mov for "W_mov".
  std::wstring dots = formatText == "W_images" ? L".." : L".";
  return folder + (stem + dots + std::wstring(type.begin(), type.end()));
}

namespace {

int g_running = 0;

// Counts a run for the length of a scope, so every return or exception of exportClips lowers the
// counter again.
struct RunGuard {
  RunGuard() { ++g_running; }
  ~RunGuard() { --g_running; }
};

std::wstring nameOf(const TFilePath &path) { return path.getWideString(); }

// A scene file's scene; its load failure names the file.
std::unique_ptr<TSceneModel> loadClip(const TFilePath &path) {
  auto scene = std::make_unique<TSceneModel>();
  try {
    scene->load(path);
  } catch (const TException &e) {
    std::wstring text = e.getMessage();
    // A message that already holds the path is kept as it is, so the path is not shown twice.
    if (text.find(path.getWideString()) == std::wstring::npos) text = nameOf(path) + L": " + text;
    throw TException(text);
  }
  return scene;
}

// Both limits are included: 8192 x 1 at 255 frames a second passes, a side of 8193 or a rate of 0
// does not.
bool inRange(const SceneProperties &p) {
  auto size = p.getCameraSize();
  return size.lx >= 1 && size.ly >= 1 && size.lx <= MaxCameraSide && size.ly <= MaxCameraSide &&
         p.getFps() >= 1 && p.getFps() <= MaxFrameRate;
}

// A numbered sequence: the path's frame part is empty.
bool isSequence(const TFilePath &path) { return path.getDots() == ".."; }

}  // namespace

bool isRunning() { return g_running > 0; }

bool exportClips(const std::vector<ExportClip> &clips, const std::wstring &firstName,
                 const std::string &formatText, bool ask, TWidget *progressParent,
                 const std::function<void(const TFilePath &)> &onResult) {
  // Must come before the guard, which raises the counter and would make the run refuse itself.
  if (g_running > 0) return false;
  RunGuard guard;
  if (clips.empty()) {
    TMessage::error("E_EmptyClipList");
    return false;
  }
  if (outputType(formatText).empty()) {
    TMessage::error("E_UnexpectedOutputFormat_%1", TMessage::Arg(formatText));
    return false;
  }
  TFilePath path = outputPath(TEnv::getRootDir() + "output", firstName, formatText);
  TSceneModel &current = TApplication::instance()->getScene();
  // A copy, so the first clip's settings can replace it without touching the open scene. Camera
  // size and frame rate then hold for all clips.
  SceneProperties properties = *current.getProperties();
  if (!clips.front().isCurrentScene()) {
    try {
      // The loaded scene lives until the end of this statement, long enough for its properties to
      // be copied.
      properties = *loadClip(clips.front().scenePath)->getProperties();
    } catch (const TException &) {
      // the current scene's properties stay
    }
  }
  if (!inRange(properties)) {
    TMessage::error("E_MovieSettingsOutOfRange");
    return false;
  }

  std::unique_ptr<MovieGenerator> generator;
  std::unique_ptr<MovieGeneratorProgressBar> progress;
  try {
    TSystem::mkDir(path.getParentDir());
  } catch (const TException &) {
    // the writer says what is wrong with the folder
  }
  try {
    generator = std::make_unique<MovieGenerator>(path, properties);
    if (!generator->askOptions(ask)) return false;
    // The options may have changed the type, so the caption, the result and the opening below use
    // the generator's path.
    path = generator->getPath();
    progress = std::make_unique<MovieGeneratorProgressBar>(progressParent, "progressBar",
                                                           L"Generating " + path.getWideString());
    progress->popup();
    TWidget::processAllPendingMessages();
    const OnionSkinMask &mask = TApplication::instance()->getOnionSkinMask(false);
    if (mask.isEnabled() && !mask.isEmpty())
      generator->setOnionSkin(TApplication::instance()->getCurrentColumn(), mask);
    generator->setListener(progress.get());
    generator->setClipCount(int(clips.size()));
    // The sound of every clip; a clip that cannot be read ends the pass.
    for (const ExportClip &clip : clips) {
      if (clip.isCurrentScene()) {
        // Brought up to date for its frame count: a rebuild, no edit.
        TObserverRegistry *registry = TObserverRegistry::instance();
        // The modified flag is saved around the rebuild and put back, so an export leaves it as it
        // was.
        bool modified = registry->isSceneModified();
        current.updateLayout();
        registry->setSceneModified(modified);
        int fc = current.getFrameCount();
        if (fc >= 1) generator->addSoundtrack(&current, 0, fc - 1);
      } else {
        try {
          std::unique_ptr<TSceneModel> scene = loadClip(clip.scenePath);
          int fc = scene->getFrameCount();
          // Rows count from 0, so 24 frames are rows 0 to 23. A clip without frames is skipped
          // here and in the frame pass, which keeps sound and pictures in step.
          if (fc >= 1) generator->addSoundtrack(scene.get(), 0, fc - 1);
        } catch (const TException &) {
          // No message here: the frame pass loads the same clip again and reports a load failure
          // then.
          break;
        }
      }
    }
  } catch (const TException &) {
    // Still null when the generator or its options threw.
    if (progress) progress->close();
    TMessage::error("E_UnableToGenerateMovie");
    return false;
  }

  auto closeQuietly = [&] {
    try {
      generator->close();
    } catch (...) {
      // the run already failed: its own message is the one shown
    }
    progress->close();
    TWidget::processAllPendingMessages();
  };
  bool anyFrame = false;
  try {
    for (const ExportClip &clip : clips) {
      // Owns a loaded scene for one turn of the loop, so the clips are not all held at once.
      std::unique_ptr<TSceneModel> loaded;
      TSceneModel *scene = &current;
      if (!clip.isCurrentScene()) {
        loaded = loadClip(clip.scenePath);
        scene = loaded.get();
      }
      int fc = scene->getFrameCount();
      if (fc < 1) continue;
      generator->setBackgroundColor(scene->getBackgroundColor());
      // Must precede generate, whose frame reports are measured against this count.
      progress->startClip(fc);
      if (!generator->generate(scene, 0, fc - 1))
        throw TException(L"Can't write the frames of " +
                         (clip.isCurrentScene() ? current.getPath().getWideString() : nameOf(clip.scenePath)));
      anyFrame = true;
    }
  } catch (const TException &e) {
    // A cancel arrives here too, as the TException that generate throws when the listener returns
    // false.
    closeQuietly();
    TMessage::error("E_GeneratingMovie_%1", TMessage::Arg(e.getMessage()));
    return false;
  }
  try {
    // Closing completes the output and can still throw, so success is reported only after it.
    generator->close();
  } catch (const TException &e) {
    progress->close();
    TWidget::processAllPendingMessages();
    TMessage::error("E_ClosingMovie_%1", TMessage::Arg(e.getMessage()));
    return false;
  } catch (...) {
    progress->close();
    TWidget::processAllPendingMessages();
    TMessage::error("E_ClosingMovie");
    return false;
  }
  progress->close();
  TWidget::processAllPendingMessages();
  // Every clip was empty, so there is no result to report or open.
  if (!anyFrame) return false;
  if (onResult) onResult(path);
  TWidget::processAllPendingMessages();
  if (!isSequence(path)) DirectoryBrowser::showDocument(path);
  return true;
}

}  // namespace movieexport
