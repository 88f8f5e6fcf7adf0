// The level viewer's drop target, its loading timer and its context menu.
#include <cmath>

#include "iomanager.h"
#include "onionskinmaskmodifier.h"
#include "stagepicker.h"
#include "tapplication.h"
#include "tcontextmenu.h"
#include "tviewer.h"
#include "viewerdrop.h"
#include "viewermenu.h"

namespace {

// The onion-skin entry's actions.
class SwitchOnionSkin final : public TGenericCommandAction {
public:
  explicit SwitchOnionSkin(bool on) : m_on(on) {}
  void execute() override {
    if (m_on)
      OnionSkinSwitcher::instance()->activate();
    else
      OnionSkinSwitcher::instance()->deactivate();
  }
  TGenericCommandAction *clone() const override { return new SwitchOnionSkin(m_on); }

private:
  bool m_on;
};

}  // namespace

// A new drag leaves the files of an earlier drop queued: they were
// accepted, and dropping them silently would lose them.
bool TViewer::onDragEnter(const Event &event) {
  m_dropAccepted = ViewerDrop::acceptsDrag(event.m_data);
  return m_dropAccepted;
}

bool TViewer::onDragOver(const Event &) { return m_dropAccepted; }

bool TViewer::onDragDrop(const Event &event) {
  if (!ViewerDrop::acceptsDrag(event.m_data)) return false;
  const std::vector<TFilePath> files = ViewerDrop::filesToLoad(event.m_data);
  m_pendingFiles.insert(m_pendingFiles.end(), files.begin(), files.end());
  if (!m_pendingFiles.empty()) startTimer(5);
  return !files.empty();
}

void TViewer::onDragLeave() { m_dropAccepted = false; }

void TViewer::onTimer(int) {
  if (m_pendingFiles.empty()) {
    if (m_settling && std::chrono::steady_clock::now() >= m_settleAt) {
      m_settling = false;
      invalidate();
    }
    // Idle while playing: a slice of a next row's picture a tick.
    if (m_aheadPending && drawAheadSlice()) return;
    m_aheadPending = false;
    if (!m_settling) stopTimer();
    return;
  }
  // While a question box of the scene commands is open the loads wait.
  if (IoManager::isQuestionOpen()) return;
  const TFilePath path = m_pendingFiles.front();
  m_pendingFiles.erase(m_pendingFiles.begin());
  IoManager::instance()->loadLevel(path);
}

int TViewer::pickColumn(const TPoint &p) {
  TApplication *app = TApplication::instance();
  updateViewAffine();
  const TAffine &current = m_view.getCurrentAffine();
  const double d = current.det();
  if (d == 0 || !std::isfinite(d)) return -1;
  const TPointD world = current.inv() * TPointD(p.x - getLx() / 2, p.y - getLy() / 2);
  Stage::Picker picker(TAffine(), world);
  visitStage(picker, app->getXsheet(), app->getCurrentRow(), app->getCurrentColumn(),
             app->getOnionSkinMask(false), false);
  return picker.getColumnIndex();
}

void TViewer::openContextMenu(const TPoint &p) {
  TApplication *app = TApplication::instance();
  const bool levelMode = app->isLevelMode();
  const int picked = levelMode ? -1 : pickColumn(p);
  const bool onion = OnionSkinSwitcher::instance()->isActive();
  auto *menu = new TContextMenu(this);
  for (const std::string &name :
       ViewerMenu::entries(levelMode, picked, app->getCurrentColumn(), onion)) {
    TGenericCommandAction *action;
    if (name == "Reset view")
      action = new TCommandAction<TViewer>(this, &TViewer::resetView);
    else if (name == "ActivateOnionSkin" || name == "DeactivateOnionSkin")
      action = new SwitchOnionSkin(name == "ActivateOnionSkin");
    else
      action = new SelectColumn(picked);
    menu->addCommand(name, action);
  }
  TContextMenu::open(menu, p);
}
