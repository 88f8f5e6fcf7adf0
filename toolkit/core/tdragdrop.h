#pragma once
// Drag and drop: outgoing payloads (TDataObject), the toolkit's own drag
// loop (TDropSource::doDragDrop) and the listener interface of drop targets
// (TWidget::enableDropTarget).
//
// A payload is a set of byte blocks in the standard clipboard formats:
// 8-bit text (UTF-8 here), wide text (UTF-16LE), a file list (a 20-byte
// DROPFILES header followed by zero-ended paths and one more zero) and
// bitmap bytes. A drop target gets it decoded: a file list as a
// TFilePathListData, else text as a TTextData.
#include <string>
#include <vector>

#include "tdata.h"
#include "tgeometry.h"

// Failures of drag and drop, thrown by value.
class TOutOfMemory {};
class TInitFailed {};
class TDragDropExpt {};

class TDataObject {
public:
  // Fixed underlying type: values from outside may name no type, and are refused.
  enum DataType : int { Text = 0, FileList = 1, Bitmap = 2 };
  // Clipboard format numbers of the blocks.
  enum Format : unsigned { CfText = 1, CfBitmap = 2, CfUnicodeText = 13, CfHdrop = 15 };
  class Imp;

  TDataObject();
  explicit TDataObject(const std::string &text);
  explicit TDataObject(const std::wstring &text);
  explicit TDataObject(const std::vector<std::string> &paths);
  explicit TDataObject(const std::vector<std::wstring> &paths);
  // The bytes unchanged, as text, a file list or a bitmap; another kind
  // throws TInitFailed.
  TDataObject(DataType type, const void *bytes, size_t count);
  ~TDataObject();

  // Reading, for a data object that wraps one received from elsewhere
  // (wrapping); on one built by the constructors above they throw
  // TDragDropExpt.
  static TDataObject wrapping(const TDataObject &received);
  // The kinds the received object offers (list cleared first).
  bool getDataTypes(std::vector<DataType> &types) const;
  // Appends every path of its file list; false without one.
  bool getData(std::vector<std::string> &paths) const;
  // Its 8-bit text up to the first zero byte; false without one.
  bool getData(std::string &text) const;
  // A copy of the block of a kind (new[]; the caller deletes it); false
  // when absent or empty.
  bool getData(DataType type, unsigned char *&bytes, size_t &count) const;

  // The offered formats, in the order they were added, and one block.
  std::vector<unsigned> getFormats() const;
  const std::vector<unsigned char> *getBlock(unsigned format) const;
  // Adds a block (replacing one of the same format).
  void setBlock(unsigned format, const std::vector<unsigned char> &bytes);

  // What a drop target receives: the file list (paths of at most 4,095
  // characters; longer ones are skipped), else the 8-bit text, else the wide
  // text, each up to its first zero; null when nothing decodes.
  TDataP decode() const;

  TDataObject(TDataObject &&other) noexcept;
  TDataObject &operator=(TDataObject &&other) noexcept;

private:
  Imp *m_imp;
  TDataObject(const TDataObject &) = delete;
  TDataObject &operator=(const TDataObject &) = delete;
};

class TDropSource {
public:
  // The effect of a finished drag (plus 3 when scrolling was asked, which
  // this loop never does).
  enum DropEffect { None = 0, Copy = 1, Move = 2 };
  class Imp;

  TDropSource();
  virtual ~TDropSource();
  // Called at every step of the drag with the current effect, before the
  // default drag cursor is shown.
  virtual void setCursor(DropEffect effect);

  // Runs the drag until the left button is released over a drop target (its
  // answer is the effect) or the drag is cancelled by Escape or the right
  // button (None). The pointer is grabbed meanwhile: a refused grab throws
  // TInitFailed, a drag started during another TDragDropExpt. The record of
  // held buttons is cleared afterwards.
  DropEffect doDragDrop(const TDataObject &data);

private:
  Imp *m_imp;
};

class TDragDropListener {
public:
  struct Event {
    const TData *m_data = nullptr;  // valid during the call
    TPoint m_pos;                   // in the widget, y up
  };
  virtual ~TDragDropListener() = default;
  // true accepts (a copy).
  virtual bool onDragEnter(const Event &event);
  virtual bool onDragOver(const Event &event);
  virtual bool onDragDrop(const Event &event);
  virtual void onDragLeave();
  // Tells the source of the drop from another program being handled now
  // that it was taken, before the target's long work on it (a copy).
  static void answerDropNow();
};
