#pragma once
// The one rule by which the values of a result row become text.
#include <vector>

#include "db/fbal_statement.h"
#include "db/text_types.h"

// How a column is rendered, read once per query rather than once per value.
struct ColumnKind {
    int type;
    int scale;
};

std::vector<ColumnKind> columnKinds(FBAL::IStatement& statement);

// A scaled numeric "%f" (NULL 0.000000), an INTEGER "%d" (NULL 0), a DATE y-m-d unpadded
// (NULL empty), anything else as delivered. A scaled numeric is written from its exact
// text where that prints the same.
std::string renderedColumn(FBAL::IStatement& statement, int column, const ColumnKind& kind);

TextList renderedRow(FBAL::IStatement& statement, const std::vector<ColumnKind>& kinds);

TextList columnNames(FBAL::IStatement& statement);
