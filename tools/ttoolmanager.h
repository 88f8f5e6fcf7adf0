#pragma once
// The registry of tools and the current tool. The current-state object sets
// the target type (the kind of the current image: 1 a vector image or none,
// 2 a colour-mapped raster image) and the tool registered for the current
// tool name and that kind becomes current. While a viewer runs a mouse drag
// the manager is locked and neither the tool nor the target type changes.
// GUI thread only.
//
// It also keeps the button records (icons, sets, actions) that the layout
// loader builds toolbars from, and the tool shortcut keys.
#include <memory>
#include <string>

#include "traster.h"

class TButtonSet;
class TGenericCommandAction;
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

  // Button records, by tool or command id. Registering a name again
  // replaces its record. A tool button belongs to the tool button set,
  // whose value is the current tool's id.
  void addToolIcons(const std::string &name, const TRaster32P &icon,
                    const TRaster32P &optionsIcon = TRaster32P());
  // A button of the named set (made when missing); pressing it makes its
  // name the set's value, and the set runs the action (the manager owns it).
  void addButtonSetCommand(const std::string &name, const TRaster32P &icon, const TRaster32P &pressedIcon,
                           const std::string &setName, TGenericCommandAction *action);
  // A plain button; each button made from the record runs a copy of the
  // action (owned by the manager) when pressed.
  void addCommand(const std::string &name, const TRaster32P &icon, const TRaster32P &pressedIcon,
                  TGenericCommandAction *action);
  // Finds or makes the named set; setting runs the set's command.
  void setButtonSetValue(const std::string &setName, const std::string &value);
  std::string getButtonSetValue(const std::string &setName);
  // The set of the tool buttons; its value is the selected tool's id.
  TButtonSet *getToolButtonSet();
  // The options-panel icon of a tool (empty when there is none).
  TRaster32P getToolIcon(const std::string &name) const;
  // A key listener for the key c (and its upper case when different): a
  // tap selects the tool for good, holding the key while using the mouse
  // selects it until the key is released.
  void addToolShortcut(const std::string &toolName, char c);

  // The palette button of a tool or command id, a new son of parent named
  // "tools/" + name; a name nobody registered gives a magenta 42 x 42
  // button without action.
  TIconButton *createButton(TWidget *parent, const std::string &name);

  // Registers the tool and VCR buttons and the tool and playback keys, and
  // selects "T_Pen". Called once by the main shell's init.
  static void initToolPalette();

  TToolManager(const TToolManager &) = delete;
  TToolManager &operator=(const TToolManager &) = delete;

private:
  // The tool button set's action: selects the tool, then shows the current
  // tool's button pressed again when the selection was refused.
  void selectFromButtonSet(const std::string &name);

  TToolManager();
  ~TToolManager();
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};
