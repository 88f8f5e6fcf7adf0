#pragma once
// Copy, Cut, Paste and Delete ("MI_Copy", "MI_Cut", "MI_Paste",
// "MI_Clear"): each view makes its own command objects and hands them to
// its selections; a command has an action only while a selection holding it
// is current. Every execution that changes something adds one undo record.
#include <functional>

#include "tdata.h"
#include "tguicommandtarget.h"

class SelectionCommand : public TGuiCommandGenericTarget {
public:
  explicit SelectionCommand(const std::string &commandId) : TGuiCommandGenericTarget(commandId) {}
  void enable() override;
  virtual void execute() = 0;
};

class CopyCommand final : public SelectionCommand {
public:
  CopyCommand() : SelectionCommand("MI_Copy") {}
  void execute() override;
};
// A cut that answers no payload (nothing selected, or refused) leaves the
// clipboard and the undo list as they were.
class CutCommand final : public SelectionCommand {
public:
  CutCommand() : SelectionCommand("MI_Cut") {}
  void execute() override;
};
class PasteCommand final : public SelectionCommand {
public:
  PasteCommand() : SelectionCommand("MI_Paste") {}
  void execute() override;
};
class DeleteCommand final : public SelectionCommand {
public:
  DeleteCommand() : SelectionCommand("MI_Clear") {}
  void execute() override;
};

// The payload the clipboard holds.
TDataP getClipboardData();
void setClipboardData(const TDataP &data);
// Where the payload is kept: the toolkit's clipboard by default.
struct ClipboardAccess {
  std::function<TDataP()> get;
  std::function<void(const TDataP &)> set;
};
void setClipboardAccess(const ClipboardAccess &access);
