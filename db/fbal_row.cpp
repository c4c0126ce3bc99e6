/*
 * Owns an XSQLDA sized for a given number of variables, plus the buffers its variables point into.
 * After the engine describes a statement, needsMore and grow enlarge the descriptor. bind then
 * lays out one value and one null indicator per variable in data_ and nulls_.
 */
#include "db/fbal_row.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace FBAL {
namespace {
constexpr size_t kAlignment = 8;
}

SqlRow::SqlRow(int capacity) : descriptor_(allocate(capacity), std::free) {}

XSQLDA* SqlRow::allocate(int capacity) {
    // calloc zeroes every variable, so unset fields start as 0. The unique_ptr releases the
    // descriptor with std::free.
    auto* descriptor = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(capacity)));
    if (!descriptor) throw std::bad_alloc();
    descriptor->version = SQLDA_VERSION1;
    descriptor->sqln = static_cast<ISC_SHORT>(capacity);
    return descriptor;
}

void SqlRow::grow() {
    // Replacing the descriptor drops every earlier sqldata pointer, so bind must follow the new
    // describe.
    descriptor_.reset(allocate(descriptor_->sqld));
}

size_t valueSize(const XSQLVAR& var) {
    const int type = var.sqltype & ~1;
    if (type == SQL_VARYING) return static_cast<size_t>(var.sqllen) + sizeof(short);
    return static_cast<size_t>(var.sqllen);
}

void SqlRow::bind() {
    const int n = count();
    size_t total = 0;
    for (int i = 0; i < n; ++i)
        total += (valueSize(var(i)) + kAlignment - 1) / kAlignment * kAlignment;
    data_.assign(total, 0);
    nulls_.assign(static_cast<size_t>(n), 0);
    size_t offset = 0;
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = var(i);
        v.sqldata = data_.data() + offset;
        v.sqlind = &nulls_[static_cast<size_t>(i)];
        offset += (valueSize(v) + kAlignment - 1) / kAlignment * kAlignment;
        setDefault(v);
    }
}

// NULL for a nullable column; otherwise zero, blanks for fixed text, empty varying text.
void SqlRow::setDefault(XSQLVAR& v) {
    *v.sqlind = (v.sqltype & 1) ? -1 : 0;
    // data_ is already zeroed, which gives numbers 0 and varying text a zero length; only fixed
    // text needs blanks.
    if ((v.sqltype & ~1) == SQL_TEXT) std::memset(v.sqldata, ' ', static_cast<size_t>(v.sqllen));
}

}  // namespace FBAL
