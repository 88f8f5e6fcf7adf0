/*
 * Keeps a mutex-guarded map from tags to declarations, which declarations enter and leave as they
 * are built and destroyed, and through which create() turns a tag into a new object.
 */
#include "tpersist.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, const TPersistDeclaration *> byTag;
};

Registry &registry() {
  // Built on first use, so static declarations in other files can register in whatever order they
  // are initialized, and it outlives them at exit.
  static Registry instance;
  return instance;
}

}  // namespace

TPersistDeclaration::TPersistDeclaration(const std::string &tag) : m_id(tag) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.byTag.emplace(tag, this);
}

TPersistDeclaration::~TPersistDeclaration() {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byTag.find(m_id);
  // A declaration whose tag was already taken was never entered, so its end must not remove the
  // first one.
  if (it != r.byTag.end() && it->second == this) r.byTag.erase(it);
}

const TPersistDeclaration *TPersistDeclaration::find(const std::string &tag) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byTag.find(tag);
  return it == r.byTag.end() ? nullptr : it->second;
}

std::vector<std::string> TPersistDeclaration::getTags() {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::string> tags;
  for (auto &entry : r.byTag) tags.push_back(entry.first);
  return tags;
}

std::string TPersist::getStreamTag() const {
  const TPersistDeclaration *declaration = getDeclaration();
  return declaration ? declaration->getId() : std::string();
}

TPersist *TPersist::create(const std::string &tag) {
  const TPersistDeclaration *declaration = TPersistDeclaration::find(tag);
  return declaration ? declaration->create() : nullptr;
}
