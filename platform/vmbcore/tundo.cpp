/*
 * Keeps done and undone edits in one deque, split by a position: undo runs the step before it,
 * redo the step at it. A new record goes to the innermost open block, or becomes a step at once. A
 * closing block hands its records to the block around it, or pushes them as one step. The list
 * owns a record from add onwards.
 */
#include "tundo.h"

#include <deque>
#include <vector>

namespace {

// The records of one block, as one step.
class TUndoBlock final : public TUndo {
public:
  std::vector<std::unique_ptr<TUndo>> records;

  int getSize() const override {
    // Summed in 64 bits and capped, as the interface returns an int.
    long long size = sizeof(*this);
    for (auto &record : records) size += record->getSize();
    return size > 0x7fffffff ? 0x7fffffff : (int)size;
  }
  void undo() const override {
    for (auto it = records.rbegin(); it != records.rend(); ++it) (*it)->undo();
  }
  void redo() const override {
    for (auto &record : records) record->redo();
  }
};

// Clears a flag on every way out.
struct FlagGuard {
  bool &flag;
  explicit FlagGuard(bool &f) : flag(f) { flag = true; }
  ~FlagGuard() { flag = false; }
};

}  // namespace

struct TUndoManager::Imp {
  std::deque<std::unique_ptr<TUndo>> steps;
  size_t current = 0;  // steps before it can be undone, from it on redone
  std::vector<std::unique_ptr<TUndoBlock>> blocks;  // open blocks, innermost last
  bool moving = false;                              // inside undo or redo
  long long memoryLimit = 256ll << 20;

  void push(std::unique_ptr<TUndo> step) {
    while (steps.size() > current) steps.pop_back();
    steps.push_back(std::move(step));
    current = steps.size();
    trim();
  }

  void trim() {
    long long total = 0;
    for (auto &step : steps) total += step->getSize();
    // Each drop moves the position back by one, and current > 1 keeps one undoable step: with 5
    // steps and current 2, at most one goes, whatever the total.
    while (steps.size() > 1 && current > 1 && total > memoryLimit) {
      total -= steps.front()->getSize();
      steps.pop_front();
      --current;
    }
  }

  void endBlock() {
    if (blocks.empty()) return;
    std::unique_ptr<TUndoBlock> block = std::move(blocks.back());
    blocks.pop_back();
    if (block->records.empty()) return;
    std::unique_ptr<TUndo> step;
    // A single record goes on bare, without the block around it.
    if (block->records.size() == 1)
      step = std::move(block->records.front());
    else
      step = std::move(block);
    if (blocks.empty())
      push(std::move(step));
    else
      blocks.back()->records.push_back(std::move(step));
  }
};

TUndoManager::TUndoManager() : m_imp(std::make_unique<Imp>()) {}
TUndoManager::~TUndoManager() = default;

TUndoManager *TUndoManager::manager() {
  static TUndoManager instance;
  return &instance;
}

void TUndoManager::add(TUndo *undo) {
  std::unique_ptr<TUndo> record(undo);
  // The unique_ptr already owns the record, so a refused one is deleted on return.
  if (!record || m_imp->moving) return;
  record->onAdd();
  if (!m_imp->blocks.empty())
    m_imp->blocks.back()->records.push_back(std::move(record));
  else
    m_imp->push(std::move(record));
}

void TUndoManager::beginBlock() { m_imp->blocks.push_back(std::make_unique<TUndoBlock>()); }

void TUndoManager::endBlock() { m_imp->endBlock(); }

bool TUndoManager::undo() {
  if (m_imp->moving) return false;
  while (!m_imp->blocks.empty()) m_imp->endBlock();
  if (m_imp->current == 0) return false;
  // Set during the call so that records added by the step are refused. It is cleared also when the
  // step throws, and current then stays as it was.
  FlagGuard guard(m_imp->moving);
  m_imp->steps[m_imp->current - 1]->undo();
  --m_imp->current;
  return true;
}

bool TUndoManager::redo() {
  if (m_imp->moving) return false;
  while (!m_imp->blocks.empty()) m_imp->endBlock();
  if (m_imp->current >= m_imp->steps.size()) return false;
  FlagGuard guard(m_imp->moving);
  m_imp->steps[m_imp->current]->redo();
  ++m_imp->current;
  return true;
}

void TUndoManager::reset() {
  m_imp->steps.clear();
  m_imp->current = 0;
  // Open blocks are emptied but stay open, so the endBlock calls still to come find their match.
  for (auto &block : m_imp->blocks) block->records.clear();
}

void TUndoManager::setMemoryLimit(long long bytes) {
  m_imp->memoryLimit = bytes;
  m_imp->trim();
}
