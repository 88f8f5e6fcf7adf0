/*
 * Fills the tool manager at start-up: tools with their icons, the playback and frame commands, and
 * the keyboard shortcuts. Buttons and keys for the frame commands call the same TApplication
 * methods, while the play/stop key goes through the "VCR" button set, so the buttons follow the
 * key. The order matters: tools are registered before one is made current, and the "VCR" buttons
 * before the set is given a value.
 */
#include "toolpalette.h"

#include "appmainshell.h"
#include "tapplication.h"
#include "tcommandsource.h"
#include "toolicons.h"
#include "ttoolmanager.h"

namespace {

struct ToolRow {
  const char *id;
  char key;  // 0: no shortcut
};

// The palette's tools in registration order.
const ToolRow g_tools[] = {
    {"T_Fill", 'f'},       {"T_SelectFiller", 'r'}, {"T_Pen", 'b'},       {"T_Arrow", 0},
    {"T_ModifyThickness", 'u'}, {"T_Text", 'y'},    {"T_ModifyStroke", 'p'}, {"T_Bender", 'n'},
    {"T_Cutter", 'c'},     {"T_Eraser", 'a'},       {"T_Warp", 'm'},      {"T_Smoother", 'i'},
    {"T_StrokeArrow", 's'}, {"T_PickStyle", 'k'},   {"T_Joiner", 't'},    {"T_Primitive", 'g'},
    {"T_LevelArrow", 'l'}, {"T_Pan", ' '},          {"T_Zoom", 'z'},      {"T_Rotate", 'o'},
};

// The order in which the tool keys are made.
const char *const g_shortcutOrder[] = {
    "T_LevelArrow", "T_StrokeArrow", "T_Pen",          "T_Eraser",          "T_Primitive",
    "T_Text",       "T_Fill",        "T_SelectFiller", "T_PickStyle",       "T_ModifyStroke",
    "T_ModifyThickness", "T_Warp",   "T_Bender",       "T_Smoother",        "T_Cutter",
    "T_Joiner",     "T_Zoom",        "T_Rotate",       "T_Pan",
};

using AppKey = TCommandKey<TApplication>;

}  // namespace

// The button set's value is the only state consulted; the key keeps none of its own. Any value
// other than Play, Loop included, leads to Play.
void PlayStopKey::onKeyDown() {
  TToolManager *tools = TToolManager::instance();
  if (tools->getButtonSetValue("VCR") == "T_VCR_Play")
    tools->setButtonSetValue("VCR", "T_VCR_Pause");
  else
    tools->setButtonSetValue("VCR", "T_VCR_Play");
}

// A plain function without arguments, so that it can be handed over as the playback hook.
void setVcrPaused() { TToolManager::instance()->setButtonSetValue("VCR", "T_VCR_Pause"); }

void TToolManager::initToolPalette() {
  TToolManager *tools = instance();
  // Tools without an options icon, such as T_Arrow, are registered with an empty raster in that
  // place.
  for (const ToolRow &row : g_tools)
    tools->addToolIcons(row.id, ToolIcons::toolIcon(row.id), ToolIcons::optionsIcon(row.id));
  tools->setCurrentTool("T_Pen");

  TAppMainshell *shell = TAppMainshell::instance();
  auto vcr = [](const char *id, bool pressed) { return ToolIcons::vcrIcon(id, pressed); };
  // Without a main shell the action is null, but the three buttons are still registered, so the
  // set can hold their values.
  auto shellCommand = [shell](void (TAppMainshell::*method)()) -> TGenericCommandAction * {
    return shell ? new TCommandAction<TAppMainshell>(shell, method) : nullptr;
  };
  tools->addButtonSetCommand("T_VCR_Loop", vcr("T_VCR_Loop", false), vcr("T_VCR_Loop", true), "VCR",
                             shellCommand(&TAppMainshell::playLoop));
  tools->addButtonSetCommand("T_VCR_Play", vcr("T_VCR_Play", false), vcr("T_VCR_Play", true), "VCR",
                             shellCommand(&TAppMainshell::play));
  tools->addButtonSetCommand("T_VCR_Pause", vcr("T_VCR_Pause", false), vcr("T_VCR_Pause", true), "VCR",
                             shellCommand(&TAppMainshell::stop));
  // Comes after all three buttons are in the set; from here on it has a defined value for
  // PlayStopKey to compare.
  tools->setButtonSetValue("VCR", "T_VCR_Pause");

  TApplication *app = TApplication::instance();
  auto appCommand = [app](void (TApplication::*method)()) { return new TCommandAction<TApplication>(app, method); };
  // These act once per press and have no lasting state to show, so they are registered singly
  // rather than in the "VCR" set.
  const std::pair<const char *, void (TApplication::*)()> plain[] = {
      {"T_VCR_End", &TApplication::goToEnd},
      {"T_VCR_Start", &TApplication::goToStart},
      {"T_VCR_NextFrame", &TApplication::goToNextFrame},
      {"T_VCR_PrevFrame", &TApplication::goToPrevFrame},
      {"T_VCR_ToggleKeyframeFrame", &TApplication::toggleKeyFrame},
  };
  for (const auto &entry : plain)
    tools->addCommand(entry.first, vcr(entry.first, false), vcr(entry.first, true), appCommand(entry.second));

  // The outer list gives the order and g_tools gives the key, so a new tool needs an entry in both
  // to get a shortcut. T_LevelArrow comes first, with 'l'; T_Arrow has key 0 and is not in the
  // order list.
  for (const char *id : g_shortcutOrder)
    for (const ToolRow &row : g_tools)
      if (row.key && std::string(row.id) == id) tools->addToolShortcut(id, row.key);

  // The listeners stay in the key table until exit.
  new PlayStopKey("Ctrl+M");
  new AppKey("Ctrl+Shift+F", app, &TApplication::goToStart);
  new AppKey("Ctrl+Shift+L", app, &TApplication::goToEnd);
  new AppKey("Home", app, &TApplication::goToStart);
  new AppKey("End", app, &TApplication::goToEnd);
  // The page keys call the step methods, not the next and previous frame methods that the comma
  // and period keys use.
  new AppKey("PageUp", app, &TApplication::stepBack);
  new AppKey("PageDown", app, &TApplication::stepForward);
  new AppKey(".", app, &TApplication::goToNextFrame);
  new AppKey(",", app, &TApplication::goToPrevFrame);
  new AppKey("Ctrl+K", app, &TApplication::toggleKeyFrame);

  // Installed last, when the "VCR" set that the hook writes to is complete.
  Playback::setVcrPausedHook(setVcrPaused);
}
