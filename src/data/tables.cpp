#include "data/tables.h"

// The tables are compile-time constants; this unit gives the library a body and checks them.
static_assert(grades.front().value == "aplus" && grades.back().value == "nograde");
static_assert(ranks.back().label == "No Rank" && ranks.back().value == "0");
