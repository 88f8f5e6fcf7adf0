#pragma once
// Stored objects. Each stored class has one static TPersistDeclarationT that
// names it with a tag and makes empty instances, so a reader can recreate an
// object from the tag it finds in a stream:
//
//   class TXshLevel : public TSmartObject, public TPersist {
//     ...
//     const TPersistDeclaration *getDeclaration() const override { return &declaration; }
//     static TPersistDeclarationT<TXshLevel> declaration;
//   };
//   TPersistDeclarationT<TXshLevel> TXshLevel::declaration("level");
#include <string>
#include <vector>

class TIStream;
class TOStream;
class TPersistDeclaration;

class TPersist {
public:
  virtual ~TPersist() = default;
  // Reads what saveData wrote, in the same order; throws TException.
  virtual void loadData(TIStream &is) = 0;
  virtual void saveData(TOStream &os) = 0;
  virtual const TPersistDeclaration *getDeclaration() const = 0;

  // The tag of the object's declaration ("" without one).
  std::string getStreamTag() const;
  // A new empty object of the class declared under the tag; null when no
  // class is. The caller owns it.
  static TPersist *create(const std::string &tag);
};

// Registers itself under its tag for as long as it lives. Tags are unique: a
// second declaration of a tag is ignored (the first one stays).
class TPersistDeclaration {
public:
  explicit TPersistDeclaration(const std::string &tag);
  virtual ~TPersistDeclaration();
  TPersistDeclaration(const TPersistDeclaration &) = delete;
  TPersistDeclaration &operator=(const TPersistDeclaration &) = delete;

  const std::string &getId() const { return m_id; }
  // A new empty object; the caller owns it.
  virtual TPersist *create() const = 0;

  // The declaration registered under the tag, or null.
  static const TPersistDeclaration *find(const std::string &tag);
  // Every registered tag, sorted.
  static std::vector<std::string> getTags();

private:
  std::string m_id;
};

template <class T>
class TPersistDeclarationT final : public TPersistDeclaration {
public:
  explicit TPersistDeclarationT(const std::string &tag) : TPersistDeclaration(tag) {}
  TPersist *create() const override { return new T; }
};
