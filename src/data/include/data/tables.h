#pragma once
// The fest's fixed grade and rank tables: (label shown to the user, value stored in participation
// records and sent to the server), in the order every consumer walks them.

#include <array>
#include <string_view>

struct TableEntry {
    std::string_view label;
    std::string_view value;
};

inline constexpr std::array<TableEntry, 7> grades{{
    {"A+", "aplus"},
    {"A", "a"},
    {"B+", "bplus"},
    {"B", "b"},
    {"C+", "cplus"},
    {"C", "c"},
    {"No Grade", "nograde"},
}};

inline constexpr std::array<TableEntry, 4> ranks{{
    {"1", "1"},
    {"2", "2"},
    {"3", "3"},
    {"No Rank", "0"},
}};
