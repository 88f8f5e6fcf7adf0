/*
 * Runs the scene commands, which share one flag that turns a command away while a question is
 * open. Quit, new and load first settle unsaved changes through saveCurrentScene and stop if the
 * user cancels or the save does not happen. Load and save then work under a busy cursor, turn
 * exceptions into messages, and update the history, the views and the modified flag only on
 * success.
 */
#include "iomanager.h"

#include "appquestions.h"
#include "directorybrowser.h"
#include "iconcache.h"
#include "scenehistory.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tcursor.h"
#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tmainshell.h"
#include "tmessage.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "ttoolmanager.h"
#include "tundo.h"
#include "twidget.h"

namespace {

bool g_questionOpen = false;

void defaultCloser() {
  // The qualified call skips the virtual override. TAppMainshell::close would only call quit
  // again, and the window would never close.
  if (TMainshell *shell = TMainshell::instance()) shell->TMainshell::close();
}
void (*g_closer)() = defaultCloser;

// Sets the flag while a box is open.
int ask(const std::string &key, const TMessage::ArgList &args, bool threeWay) {
  // An open box still handles events, so a command could arrive while it waits. The flag is
  // cleared on a throw too, or every later command would be refused.
  g_questionOpen = true;
  int answer = TMessage::No;
  try {
    answer = threeWay ? AppQuestions::yesNoCancel(key, args) : AppQuestions::question(key, args);
  } catch (...) {
    g_questionOpen = false;
    throw;
  }
  g_questionOpen = false;
  return answer;
}

class BusyCursor {
public:
  BusyCursor() {
    TMouse::theMouse.setCursorMode(TMouse::Busy);
    TWidget::processAllPendingMessages();
  }
  // Being a destructor, this also runs when an exception leaves the block. It sets the normal
  // cursor rather than the previous one, so nested uses would end the busy state early.
  ~BusyCursor() { TMouse::theMouse.setCursorMode(TMouse::Normal); }
};

TObserverRegistry *registry() { return TObserverRegistry::instance(); }
TSceneModel &scene() { return TApplication::instance()->getScene(); }

}  // namespace

IoManager *IoManager::instance() {
  static IoManager manager;
  return &manager;
}

bool IoManager::isQuestionOpen() { return g_questionOpen; }
void IoManager::setQuestionOpen(bool open) { g_questionOpen = open; }
void IoManager::setCloser(void (*closer)()) { g_closer = closer ? closer : defaultCloser; }

TFilePath IoManager::getDefaultScenePath() {
  TFilePath p = scene().getProperties()->getScenePath();
  // A path without a parent folder belongs to a scene that has no place on disk yet, so it is put
  // into the work folder.
  if (p.getParentDir() == TFilePath()) {
    p = p.withParentDir(TEnv::getRootDir() + "work");
    std::string name = p.getName();
    // Numbers are added to the original name, not to the last attempt: if "a" is taken it tries
    // "a2", then "a3", and never "a23".
    for (int k = 2; TFileStatus(p).doesExist(); ++k) p = p.withName(name + std::to_string(k));
  }
  return p;
}

void IoManager::quit() {
  if (g_questionOpen) return;
  if (registry()->isSceneModified()) {
    int answer = ask("Q_SaveBeforeQuit_%1", TMessage::ArgList(getDefaultScenePath()), true);
    if (answer == TMessage::Cancel) return;
    // A failed save or a refused overwrite keeps the program open, while No goes on without
    // saving. ask has already cleared the flag here, otherwise saveScene would turn this call
    // away.
    if (answer == TMessage::Yes && !saveCurrentScene()) return;
  } else if (ask("Q_AreYouSure", TMessage::ArgList(), false) != TMessage::Yes) {
    return;
  }
  g_closer();
}

void IoManager::newScene() {
  if (g_questionOpen) return;
  if (registry()->isSceneModified()) {
    int answer = ask("Q_SaveBeforeNew_%1", TMessage::ArgList(getDefaultScenePath()), true);
    if (answer == TMessage::Cancel) return;
    if (answer == TMessage::Yes && !saveCurrentScene()) return;
  } else if (ask("Q_NewConfirm", TMessage::ArgList(), false) != TMessage::Yes) {
    return;
  }
  TToolManager::instance()->setCurrentTool("T_Pen");
  TApplication::instance()->resetScene();
}

bool IoManager::loadScene(const TFilePath &path) {
  if (g_questionOpen) return false;
  // The flag is up while queued messages are handled, so a command waiting among them cannot start
  // in the middle of this load.
  g_questionOpen = true;
  TWidget::processAllPendingMessages();
  g_questionOpen = false;
  if (registry()->isSceneModified()) {
    int answer = ask("Q_SaveBeforeLoad_%1", TMessage::ArgList(getDefaultScenePath()), true);
    if (answer == TMessage::Cancel) return false;
    if (answer == TMessage::Yes && !saveCurrentScene()) return false;
  }
  TApplication *app = TApplication::instance();
  bool ok = false;
  {
    BusyCursor busy;
    // The old scene is dropped before reading starts, so a failed load cannot bring it back. That
    // is why the question about saving comes first.
    app->resetScene();
    try {
      scene().load(path);
      ok = true;
    } catch (const TException &e) {
      TMessage::error("E_LoadingScene_%1_%2", TMessage::ArgList(path, e.getMessage()));
    } catch (...) {
      TMessage::error("E_LoadingScene_%1", TMessage::ArgList(path));
    }
  }
  if (!ok) {
    // Whatever the reader left goes: the views show a clean new scene.
    app->resetScene();
    return false;
  }
  app->setCurrentCellNoFrameNotify(0, 0);
  app->updateCurrentImage();
  SceneHistory::instance().addScene(path);
  IconCache::invalidateAll();
  registry()->notifyGlobal(TGlobalChange(true));
  // Comes after the notifications, so nothing done in response to them leaves the freshly loaded
  // scene marked as modified.
  registry()->setSceneModified(false);
  return true;
}

bool IoManager::saveScene(TFilePath path, bool askOverwrite) {
  if (g_questionOpen) return false;
  // The extension is added before the existence test, so the file asked about is the one written.
  if (path.getType().empty()) path = path.withType("kov");
  if (askOverwrite && TFileStatus(path).doesExist() &&
      ask("Q_Overwrite_%1", TMessage::ArgList(path), false) != TMessage::Yes)
    return false;
  bool ok = false;
  {
    BusyCursor busy;
    try {
      scene().save(path);
      ok = true;
    } catch (const TException &e) {
      TMessage::error("E_SavingScene_%1_%2", TMessage::ArgList(path, e.getMessage()));
    } catch (...) {
      TMessage::error("E_SavingScene_%1", TMessage::ArgList(path));
    }
  }
  // After a failure the scene stays marked as modified and the undo list is kept.
  if (!ok) return false;
  SceneHistory::instance().addScene(path);
  DirectoryBrowser::notifyFileChanged(path);
  registry()->setSceneModified(false);
  registry()->notify(TSceneNameChange());
  // Undo does not reach back past a save.
  TUndoManager::manager()->reset();
  return true;
}

bool IoManager::saveCurrentScene() {
  TFilePath p = getDefaultScenePath();
  // Writing to the file the scene was last saved to needs no question; any other path asks before
  // it replaces an existing file.
  bool askOverwrite = p.getString() != scene().getProperties()->getSavedPath().getString();
  return saveScene(p, askOverwrite);
}
