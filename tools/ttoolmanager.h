#pragma once
// The registry of tools and the current tool. The current-state object sets
// the target type (the kind of the current image: 1 a vector image or none,
// 2 a colour-mapped raster image) and the tool registered for the current
// tool name and that kind becomes current. While a viewer runs a mouse drag
// the manager is locked and neither the tool nor the target type changes.
// GUI thread only.
#include <memory>
#include <string>

class TIconButton;
class TTool;
class TWidget;

class TToolManager {
public:
  // Made on first use, destroyed at exit.
  static TToolManager *instance();

  // Stores the tool under (name, targetType), replacing an entry of the same
  // key; a null tool removes the entry.
  void addTool(const std::string &name, int targetType, TTool *tool);
  TTool *getCurrentTool() const;
  std::string getCurrentToolName() const;
  // Makes the tool of that name for the target type (or for any type)
  // current: the old one is deactivated, the new one activated, then
  // TStageChange and TToolChange are sent. Nothing while locked, for an
  // unknown name or for the tool already current.
  void setCurrentTool(const std::string &name);
  int getTargetType() const;
  // Nothing while locked or for the same type; else stores it and selects
  // the current tool name again for the new type.
  void setTargetType(int type);
  void lockCurrentTool();
  void unlockCurrentTool();
  bool isLocked() const;

  // The palette button of a tool or command id, a new son of parent named
  // "tools/" + name; a name nobody registered gives a magenta 42 x 42
  // button without action.
  TIconButton *createButton(TWidget *parent, const std::string &name);

  TToolManager(const TToolManager &) = delete;
  TToolManager &operator=(const TToolManager &) = delete;

private:
  TToolManager();
  ~TToolManager();
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
