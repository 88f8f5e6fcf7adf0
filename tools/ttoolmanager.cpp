#include "ttoolmanager.h"

#include <map>
#include <utility>

#include "ticonbutton.h"
#include "tobserverregistry.h"
#include "tstringtable.h"
#include "ttool.h"

struct TToolManager::Imp {
  std::map<std::pair<std::string, int>, TTool *> m_tools;
  TTool *m_currentTool = nullptr;
  std::string m_currentToolName;
  int m_targetType = 0;
  bool m_locked = false;
};



TToolManager::TToolManager() : m_imp(std::make_unique<Imp>()) {}
TToolManager::~TToolManager() = default;

TToolManager *TToolManager::instance() {
  static TToolManager manager;
  return &manager;
}

void TToolManager::addTool(const std::string &name, int targetType, TTool *tool) {
  auto key = std::make_pair(name, targetType);
  if (tool)
    m_imp->m_tools[key] = tool;
  else
    m_imp->m_tools.erase(key);
}

TTool *TToolManager::getCurrentTool() const { return m_imp->m_currentTool; }
std::string TToolManager::getCurrentToolName() const { return m_imp->m_currentToolName; }

void TToolManager::setCurrentTool(const std::string &name) {
  if (m_imp->m_locked) return;
  auto it = m_imp->m_tools.find({name, m_imp->m_targetType});
  if (it == m_imp->m_tools.end()) it = m_imp->m_tools.find({name, -1});
  if (it == m_imp->m_tools.end()) return;
  TTool *tool = it->second;
  if (!tool || tool == m_imp->m_currentTool) return;
  if (m_imp->m_currentTool) m_imp->m_currentTool->onDeactivate();
  m_imp->m_currentTool = tool;
  m_imp->m_currentToolName = name;
  tool->onActivate();
  TObserverRegistry::instance()->notify(TStageChange());
  TObserverRegistry::instance()->notify(TToolChange());
}

int TToolManager::getTargetType() const { return m_imp->m_targetType; }

void TToolManager::setTargetType(int type) {
  if (m_imp->m_locked || type == m_imp->m_targetType) return;
  m_imp->m_targetType = type;
  if (m_imp->m_currentToolName.empty()) return;
  std::string name = m_imp->m_currentToolName;
  setCurrentTool(name);
}

void TToolManager::lockCurrentTool() { m_imp->m_locked = true; }
void TToolManager::unlockCurrentTool() { m_imp->m_locked = false; }
bool TToolManager::isLocked() const { return m_imp->m_locked; }

TIconButton *TToolManager::createButton(TWidget *parent, const std::string &name) {
  TRaster32P raster(42, 42);
  raster->fill(TPixelRGBM32::Magenta);
  auto *button = new TIconButton(parent, raster, "tools/" + name);
  if (const StringTableItem *item = TStringTable::instance()->getItem(name))
    button->setHelp(item->m_secondText, item->m_text);
  return button;
}
