#pragma once
// How the application's process ends once its window has closed and its work is done.

// Waits for the jobs still running on Qt's thread pool (a document being drawn, a printing that
// records its certificates when it ends), flushes standard output and error, and on Windows ends
// the process at once with `status`, without unloading its libraries one by one: that unloading
// could wait forever in MinGW's C++ runtime once the certificates had been drawn, leaving a
// windowless process that kept the data folder's boxes locked, so that the next start could not
// open them. Nothing is lost by it: every box write is on disk when its call returns and the
// boxes are never closed. Elsewhere it returns `status` for main() to return.
//
// Call it from main() after the event loop has returned and the last work of the run is done.
int endProcess(int status);
