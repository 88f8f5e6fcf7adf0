#pragma once
// Clipboard and drag payloads: reference counted, copied with clone().
#include <cstddef>
#include <string>
#include <vector>

#include "texception.h"
#include "tfilepath.h"
#include "tsmartpointer.h"

class TData : public TSmartObject {
public:
  // A new payload holding the same content.
  virtual TData *clone() const = 0;
  // The heap an undo record keeping the payload holds through it: the
  // copies it made, and what it keeps of the scene as it was before its
  // command that the scene after does not reach. None by default.
  virtual std::size_t getMemorySize() const { return 0; }
};

using TDataP = TSmartPointerT<TData>;

// A text payload (wide text; 8-bit text is taken as UTF-8).
class TTextData final : public TData {
public:
  explicit TTextData(const std::wstring &text) : m_text(text) {}
  explicit TTextData(const std::string &text) : m_text(toWideString(text)) {}
  TData *clone() const override { return new TTextData(m_text); }
  const std::wstring &getText() const { return m_text; }

private:
  std::wstring m_text;
};

// A list of file paths, in order.
class TFilePathListData final : public TData {
public:
  explicit TFilePathListData(const std::vector<TFilePath> &paths) : m_paths(paths) {}
  TData *clone() const override { return new TFilePathListData(m_paths); }
  const std::vector<TFilePath> &getFilePaths() const { return m_paths; }
  int getFilePathCount() const { return (int)m_paths.size(); }
  // The path at `index`; an empty path outside 0 .. count - 1.
  TFilePath getFilePath(int index) const {
    return index >= 0 && index < (int)m_paths.size() ? m_paths[index] : TFilePath();
  }

private:
  std::vector<TFilePath> m_paths;
};
