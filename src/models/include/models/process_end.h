#pragma once
// The end of every executable's main(): called once main's own objects (the application object,
// the screens, the outbox) are gone, with the status the process ends with.
//
// On Windows the process then ends without the libraries' own teardown. ExitProcess, which a
// return from main() reaches, first stops every other thread wherever it is (Qt's, glib's and
// Pango's workers among them) and only then runs each library's teardown; a thread stopped while
// it held a lock of MinGW's thread library (winpthreads takes one whenever a thread reads or
// drops its thread-local data) leaves libstdc++'s teardown waiting for that lock forever, and
// the process never ends (a data folder's next start then finds its boxes held). Nothing of the
// application's is lost: the C streams are flushed first, and the box files are written as they
// change and never closed at exit anyway.
//
// Elsewhere it is std::exit(status), the same as returning from main().

[[noreturn]] void endProcess(int status);
