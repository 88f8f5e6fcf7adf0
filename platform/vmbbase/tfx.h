#pragma once
// Effects: named kinds made by id, each holding named parameters.
//
// Each kind is declared once (a static TFxDeclarationT) under its id; listFxs
// lists the kinds in id order and create makes one. An effect tells its
// observers when a parameter is added or removed and when a parameter's
// value changes. Observers are not owned.
#include <memory>
#include <string>
#include <vector>

#include "tparam.h"
#include "tsmartpointer.h"

class TFx;
class TIStream;

struct TFxInfo {
  std::string m_id;
  bool m_isHidden = false;  // hidden kinds are not offered to the user
};

// Notifications of an effect to its observers.
struct TFxChange {
  TFx *m_fx = nullptr;
  // The parameter change behind this change.
  const TParamChange *m_paramChange = nullptr;
};
struct TFxParamAdded {
  TFx *m_fx = nullptr;
  std::string m_paramName;
};
struct TFxParamRemoved {
  TFx *m_fx = nullptr;
  std::string m_paramName;
};
struct TFxPortAdded {
  TFx *m_fx = nullptr;
  std::string m_portName;
};
struct TFxPortRemoved {
  TFx *m_fx = nullptr;
  std::string m_portName;
};

class TFxObserver {
public:
  virtual ~TFxObserver() = default;
  virtual void onChange(const TFxChange &) {}
  virtual void onChange(const TFxParamAdded &) {}
  virtual void onChange(const TFxParamRemoved &) {}
  virtual void onChange(const TFxPortAdded &) {}
  virtual void onChange(const TFxPortRemoved &) {}
};

class TFx : public TSmartObject {
public:
  ~TFx() override;
  TFx(const TFx &) = delete;
  TFx &operator=(const TFx &) = delete;

  // Every declared kind, ordered by id (replaces the vector's content).
  static void listFxs(std::vector<TFxInfo> &fxs);
  // A new effect of that kind with its default values, or null for an id no
  // kind has. Hold it in a TFxP at once.
  static TFx *create(const std::string &fxId);

  const std::string &getFxId() const;

  int getParamCount() const;
  // Throw TException for a bad index.
  TParamP getParam(int index) const;
  std::string getParamName(int index) const;
  bool isParamHidden(int index) const;
  // Null when no parameter has that name.
  TParamP getParam(const std::string &name) const;

  // Appends a parameter (TException when the name is taken or the parameter
  // is null) and tells TFxParamAdded. Its edits become undo steps
  // (TParamUndoManager) and are told as TFxChange.
  void addParam(const std::string &name, const TParamP &param, bool hidden = false);
  // Removes the named parameter, if any, and tells TFxParamRemoved.
  void removeParam(const std::string &name);

  void addObserver(TFxObserver *observer);
  void removeObserver(TFxObserver *observer);

  // Reads saved parameter values: an element "fxpreset" whose "id"
  // attribute is this effect's id, holding one element per parameter, named
  // after it, with the parameter's stored form (the parameters not named
  // keep their values). Observers are not told. Throws TException for
  // another effect's preset, an unknown parameter or a damaged stream;
  // values read before the failure stay.
  void loadPreset(TIStream &is);

protected:
  // The id is given by the declaration that makes the effect.
  TFx();

private:
  friend class TFxDeclaration;
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};

using TFxP = TSmartPointerT<TFx>;

// The declaration of an effect kind; made as a static object.
class TFxDeclaration {
public:
  TFxDeclaration(const std::string &fxId, bool hidden);
  virtual ~TFxDeclaration();
  // A new effect of this kind, with its id.
  TFx *create() const;
  const std::string &getId() const { return m_id; }
  bool isHidden() const { return m_hidden; }

protected:
  virtual TFx *make() const = 0;

private:
  std::string m_id;
  bool m_hidden;
};

template <class T>
class TFxDeclarationT final : public TFxDeclaration {
public:
  TFxDeclarationT(const std::string &fxId, bool hidden = false) : TFxDeclaration(fxId, hidden) {}

protected:
  TFx *make() const override { return new T(); }
};
