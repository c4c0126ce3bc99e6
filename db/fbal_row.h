#pragma once
// A described row (result columns or input parameters) with its value buffers.
#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

namespace FBAL {

class SqlRow {
  public:
    explicit SqlRow(int capacity);

    XSQLDA* descriptor() { return descriptor_.get(); }
    // True when the engine described more variables than the descriptor holds.
    bool needsMore() const { return descriptor_->sqld > descriptor_->sqln; }
    // Enlarges the descriptor to the described count; describe again afterwards.
    void grow();
    void clear() { descriptor_->sqld = 0; }
    // Points every variable at a buffer of its own holding the default value.
    void bind();
    int count() const { return descriptor_->sqld; }
    XSQLVAR& var(int index) { return descriptor_->sqlvar[index]; }

  private:
    static XSQLDA* allocate(int capacity);
    void setDefault(XSQLVAR& var);

    std::unique_ptr<XSQLDA, void (*)(void*)> descriptor_;
    std::vector<char> data_;
    std::vector<short> nulls_;
};

// Storage size of a variable's value (varying texts carry a two-byte length first).
size_t valueSize(const XSQLVAR& var);

}  // namespace FBAL
