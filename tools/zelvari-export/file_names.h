#pragma once
// File names made from ids that come from the fest's server. An id may hold anything: a path
// separator, "..", a name Windows keeps for a device, letters that differ only in case. The name
// made from it is always a plain file name, never the same for two ids, not even on a file system
// that ignores case.

#include <QString>

// The file name for `id` followed by `suffix` (such as ".pdf"). Lower-case ASCII letters, digits,
// '-' and '_' stand for themselves; every other character, upper-case letters included, is
// written as the percent-encoded bytes of its UTF-8 form with upper-case hexadecimal digits
// ("P1" gives "%501", "../x" gives "%2E%2E%2Fx"). An empty id gives "%", a name Windows keeps
// for a device ("con", "lpt1") has its first letter encoded, and an encoding longer than 120
// characters is cut to 100 and ends in '~' and 16 hexadecimal digits of the id's SHA-256.
QString safeFileName(const QString& id, const QString& suffix);
