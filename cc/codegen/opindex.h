// Rows of a constant table of grist operators, found by operator without a scan.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

// KEYS gives the operators a row stands for; where two rows share one, the first is found.
template <typename Row>
class OpIndex {
public:
    template <std::size_t N, typename Keys>
    OpIndex(const Row (&rows)[N], Keys keys)
    {
        for (const Row &row : rows)
            for (unsigned op : keys(row)) {
                if (op >= rows_.size())
                    rows_.resize(op + 1, nullptr);
                if (!rows_[op])
                    rows_[op] = &row;
            }
    }
    template <std::size_t N>
    OpIndex(const Row (&rows)[N], unsigned Row::*key)
        : OpIndex(rows, [key](const Row &row) { return std::array<unsigned, 1>{row.*key}; })
    {
    }
    const Row *find(unsigned op) const { return op < rows_.size() ? rows_[op] : nullptr; }

private:
    std::vector<const Row *> rows_;
};
