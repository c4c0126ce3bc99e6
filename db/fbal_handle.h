#pragma once
// Smart handle over the layer's reference-counted objects.
#include <utility>

namespace FBAL {

template <class T>
class Ref {
  public:
    Ref() = default;
    // Adopts the one reference a creation function hands out.
    explicit Ref(T* object) : object_(object) {}
    Ref(const Ref& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() { clear(); }

    void clear() {
        if (T* old = std::exchange(object_, nullptr)) old->Release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

// AddRef/Release for an implementation of interface I; deleted at the last Release.
template <class I>
class Counted : public I {
  public:
    void AddRef() override { ++count_; }
    void Release() override {
        if (--count_ == 0) delete this;
    }

  private:
    int count_ = 1;
};

}  // namespace FBAL
