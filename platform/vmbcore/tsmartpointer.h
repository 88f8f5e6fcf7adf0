#pragma once
// Intrusive reference counting: objects derive from TSmartObject and are held
// by TSmartPointerT handles. Counts are atomic, so handles may be copied on
// any thread; the object is deleted when the last handle lets go.
#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

class TSmartObject {
public:
  TSmartObject() = default;
  // A copy is a new object with no handles.
  TSmartObject(const TSmartObject &) : m_refCount(0) {}
  TSmartObject &operator=(const TSmartObject &) { return *this; }
  virtual ~TSmartObject() = default;

  void addRef() const { m_refCount.fetch_add(1, std::memory_order_relaxed); }
  void release() const {
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int getRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

private:
  mutable std::atomic<int> m_refCount{0};
};

template <class T>
class TSmartPointerT {
public:
  TSmartPointerT() = default;
  TSmartPointerT(std::nullptr_t) {}
  TSmartPointerT(T *pointer) : m_pointer(pointer) {
    if (m_pointer) m_pointer->addRef();
  }
  TSmartPointerT(const TSmartPointerT &other) : TSmartPointerT(other.m_pointer) {}
  TSmartPointerT(TSmartPointerT &&other) noexcept : m_pointer(other.m_pointer) {
    other.m_pointer = nullptr;
  }
  // Conversion from a handle of a derived class.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
  TSmartPointerT(const TSmartPointerT<U> &other) : TSmartPointerT(other.getPointer()) {}
  ~TSmartPointerT() {
    if (m_pointer) m_pointer->release();
  }

  TSmartPointerT &operator=(TSmartPointerT other) noexcept {
    std::swap(m_pointer, other.m_pointer);
    return *this;
  }

  T *getPointer() const { return m_pointer; }
  T *operator->() const { return m_pointer; }
  T &operator*() const { return *m_pointer; }
  explicit operator bool() const { return m_pointer != nullptr; }
  bool operator!() const { return m_pointer == nullptr; }

  friend bool operator==(const TSmartPointerT &a, const TSmartPointerT &b) {
    return a.m_pointer == b.m_pointer;
  }
  friend bool operator<(const TSmartPointerT &a, const TSmartPointerT &b) {
    return a.m_pointer < b.m_pointer;
  }

protected:
  T *m_pointer = nullptr;
};

// A handle of a derived class made from a handle of its base: empty when the
// object is not of the derived class (like dynamic_cast).
template <class Derived, class Base>
class TDerivedSmartPointerT : public TSmartPointerT<Derived> {
public:
  TDerivedSmartPointerT() = default;
  TDerivedSmartPointerT(std::nullptr_t) {}
  TDerivedSmartPointerT(Derived *pointer) : TSmartPointerT<Derived>(pointer) {}
  TDerivedSmartPointerT(const TSmartPointerT<Base> &base)
      : TSmartPointerT<Derived>(dynamic_cast<Derived *>(base.getPointer())) {}
};
